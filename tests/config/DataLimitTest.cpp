// Data longer than one frame carries (248 bytes protected, 255 as P3 counts them): the
// command is refused at once with the limit named, and nothing reaches the reader.
#include <functional>

#include "ConfigFixture.h"
#include "config/ConfigData.h"

namespace {

// One refused command: its name, the expected instruction byte, the data length the refusal must
// quote, whether cbSynchro is on, and the call that tries it.
struct LimitCase {
    const char *name;
    quint8 ins;
    int dataBytes;
    bool protectedFrames;
    std::function<engine::Verdict(TfPrincipale &)> run;
};

QString Centres(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("%1").arg(i, 4, 16, QLatin1Char('0')).toUpper();
    return lines.join(QStringLiteral("\r\n"));
}

engine::Verdict Echo(TfPrincipale &f, int length)
{
    tools::EchoOptions o;
    o.count = 1;
    o.length = length;
    // No delay and no end sound, so the single echo is the only command sent.
    o.delayMs = 0;
    o.endSound = false;
    return f.tools.Echo(o);
}

engine::Verdict WriteCentres(TfPrincipale &f, int count)
{
    return f.config.WriteCentresList(config::ParseCentres(Centres(count)));
}

} // namespace

TEST_F(ConfigFixture, DataLongerThanAFrameCarriesIsRefusedAtOnce)
{
    selectReader(QStringLiteral("127.0.250.10"));
    TfPrincipale &f = *form;
    // The display text: the seconds byte, the text padded to an odd length.
    const LimitCase cases[] = {
        {"texte de 248 caractères", 0xC1, 250, true,
         [](TfPrincipale &w) { return w.tools.ShowText(QString(248, u'a'), 0, 5); }},
        {"texte de 250 caractères", 0xC1, 252, true,
         [](TfPrincipale &w) { return w.tools.ShowText(QString(250, u'a'), 0, 5); }},
        {"chemin distant de 249 caractères", 0xC1, 249, true,
         [](TfPrincipale &w) { return w.tools.DeleteFile(QString(249, u'p')); }},
        {"écho de 249 octets", 0xAC, 249, true, [](TfPrincipale &w) { return Echo(w, 249); }},
        {"écho de 255 octets", 0xAC, 255, true, [](TfPrincipale &w) { return Echo(w, 255); }},
        {"125 centres", 0xA9, 250, true, [](TfPrincipale &w) { return WriteCentres(w, 125); }},
        {"127 centres", 0xA9, 254, true, [](TfPrincipale &w) { return WriteCentres(w, 127); }},
        {"Wi-Fi de 255 caractères", 0xA9, 256, true,
         [](TfPrincipale &w) { return w.config.SetWifi(QString(200, u's'), QString(54, u'm')); }},
        {"Wi-Fi de 255 caractères, sans protection", 0xA9, 256, false,
         [](TfPrincipale &w) { return w.config.SetWifi(QString(200, u's'), QString(54, u'm')); }},
    };
    for (const LimitCase &c : cases) {
        // cbSynchro selects protected frames, and with them the limit named in the refusal: 248
        // bytes protected, 255 otherwise.
        f.links.cbSynchro.setChecked(c.protectedFrames);
        // The recorder and the logs are both cleared so each case's checks see only that case.
        received->clear();
        clearLogs();
        const engine::Verdict v = c.run(f);
        const QString limit = c.protectedFrames ? QStringLiteral("une trame protégée en porte 248 au plus")
                                                : QStringLiteral("une trame en porte 255 au plus");
        // The verdict's reason and the single main-memo line must both name the length and the
        // limit, for example "250 octets de données, une trame protégée en porte 248 au plus".
        const QString why = QStringLiteral("%1 octets de données, %2").arg(c.dataBytes).arg(limit);
        EXPECT_FALSE(v.ok) << c.name;
        EXPECT_TRUE(v.reason.contains(why)) << c.name << ": " << v.reason.toStdString();
        // The instruction byte is printed in upper-case hex without a prefix, for example "C1".
        EXPECT_EQ(
            mainLines(
                QStringLiteral("Commande %1 non envoyée : %2").arg(QString::number(c.ins, 16).toUpper(), why))
                .size(),
            1)
            << c.name << "\n"
            << f.shell.MainMemo.text().toStdString();
        // A refusal sends nothing, so the reader records no command with that byte and no "pas de
        // réponse" line appears.
        EXPECT_TRUE(received->withIns(c.ins).isEmpty()) << c.name;
        EXPECT_TRUE(mainLines(QStringLiteral("pas de réponse")).isEmpty()) << c.name;
    }

    // At the limit the command goes out and reaches the reader whole (what the reader then
    // answers is its own business: it echoes at most 245 bytes protected).
    f.links.cbSynchro.setChecked(true);
    // Synchronises again with protection on before the two sends at the limit.
    ASSERT_TRUE(f.links.Synchronise(1).ok);
    received->clear();
    Echo(f, 248);
    // 124 centres are 248 bytes, exactly the protected limit, like the 248-byte echo.
    WriteCentres(f, 124);
    for (const quint8 ins : {quint8(0xAC), quint8(0xA9)}) {
        const QList<ReceivedCommand> sent = received->withIns(ins);
        ASSERT_EQ(sent.size(), 1) << int(ins);
        // Each command reached the reader once, with all 248 data bytes.
        EXPECT_EQ(sent[0].data.size(), 248) << int(ins);
    }
}
