// The Listage over USB and the serial ports, against virtual readers on the HID bridge and on
// pseudo-terminals: entries, labels, the order of the ports, the FMI listage only where the
// ordinary one got nothing, the notifications; a Listage with no link box checked.
#include "SimWindow.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

#include "platform/SerialPorts.h"
#include "protocol/Codec.h"
#include "protocol/Conversions.h"
#include "support/Wait.h"

namespace {

using testsupport::waitUntil;

QString Sent(const char *bodyHex)
{
    return QStringLiteral(">> ") + BytesToColonHex(EncodeFrame(QByteArray::fromHex(bodyHex)));
}

// Gives made-up device paths numbers until the next port seen gets `number`.
void ReserveNumbersBelow(int number)
{
    static int made = 0;
    while (SerialPorts::numberFor(QStringLiteral("/nonexistent/readers-test-%1").arg(++made)) < number - 1) {
    }
}

class Listage : public SimWindow {
protected:
    // Readers on pseudo-terminals, numbered from `firstNumber`; their ports become extra ports.
    std::unique_ptr<sim::Fleet> ptyReaders(const QString &address, int count, int firstNumber,
                                           const std::function<void(sim::FleetOptions &)> &more = {})
    {
        return testsupport::StartFleet(address, [&](sim::FleetOptions &o) {
            o.count = count;
            o.firstNumber = firstNumber;
            o.host.ip = false;
            o.host.pty = true;
            if (more)
                more(o);
        });
    }

    QStringList scanOrder() const
    {
        QStringList order;
        for (const QString &l : form->shell.MemoDebug.lines())
            if (l.startsWith(QLatin1String("-scan com")))
                order << l;
        return order;
    }

    // The debug lines of one port's step, from its "-scan comN..." line to the next port's.
    QStringList portLog(int com) const
    {
        const QStringList all = form->shell.MemoDebug.lines();
        const qsizetype from = all.indexOf(QStringLiteral("-scan com%1...").arg(com));
        if (from < 0)
            return {};
        qsizetype to = from + 1;
        while (to < all.size() && !all[to].startsWith(QLatin1String("-scan com")) &&
               !all[to].startsWith(QLatin1String("Recherche")) &&
               !all[to].startsWith(QLatin1String("detection")))
            ++to;
        return all.mid(from, to - from);
    }

    // "-scan comN..." for the ports from the end of the text-sorted list.
    static QStringList ExpectedOrder(const QStringList &names)
    {
        QStringList order;
        for (auto it = names.crbegin(); it != names.crend(); ++it)
            order << QStringLiteral("-scan com%1...").arg(it->mid(3));
        return order;
    }
};

TEST_F(Listage, NoLinkBoxChecked)
{
    TfPrincipale &w = start();
    w.readers.AddReaderEntry(LINK_IP, 3, false, false, QString(), QStringLiteral("V4/5 IP"),
                             QStringLiteral("127.0.82.3"));
    w.shell.MemoDebug.clear();
    dialogs.clearCalls();
    EXPECT_EQ(w.readers.DetectionLecteurs(), 0);
    EXPECT_EQ(w.shell.MemoDebug.lines(), (QStringList{QStringLiteral(">DetectionLecteurs"),
                                                      QStringLiteral("<DetectionLecteurs 1 lecteur(s)")}));
    EXPECT_EQ(w.readers.rgReader.count(), 1);
    EXPECT_EQ(dialogs.count(ui::DialogCall::Type::ShowSplash), 0);
    EXPECT_EQ(dialogs.count(ui::DialogCall::Type::Alert), 0);
}

TEST_F(Listage, SerialPortsFromTheEndOfTheSortedListWithFmiOnlyWhereNeeded)
{
    // COM3 and COM10 carry readers (COM10 an FMI one), COM4 a reader that stays silent.
    auto ordinary = ptyReaders(QStringLiteral("127.0.82.10"), 1, 7);
    auto fmi = ptyReaders(QStringLiteral("127.0.82.11"), 1, 8, [](sim::FleetOptions &o) { o.fmi = true; });
    auto silent = ptyReaders(QStringLiteral("127.0.82.12"), 1, 9);
    ReserveNumbersBelow(3);
    const int comOrdinary = SerialPorts::numberFor(ordinary->reader(1)->ptyPath());
    const int comSilent = SerialPorts::numberFor(silent->reader(1)->ptyPath());
    ReserveNumbersBelow(10);
    const int comFmi = SerialPorts::numberFor(fmi->reader(1)->ptyPath());
    settings.extraSerialPorts = {ordinary->reader(1)->ptyPath(), fmi->reader(1)->ptyPath(),
                                 silent->reader(1)->ptyPath()};
    TfPrincipale &w = start();
    w.links.cbSynchro.setChecked(false);
    w.readers.cbDetectFMI.setChecked(true);
    w.links.cbCom.setChecked(true);
    ASSERT_EQ(silent->execute(QStringLiteral("fault 1 noanswer")), QStringLiteral("ok"));
    ASSERT_EQ(silent->execute(QStringLiteral("fault 1 noanswer")), QStringLiteral("ok"));

    w.readers.bDetectClick();

    const QStringList names = w.dm.serialPortList;
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << names.join(' ').toStdString();
    EXPECT_EQ(scanOrder(), ExpectedOrder(names)) << names.join(' ').toStdString();
    if (comOrdinary == 3 && comSilent == 4 && comFmi == 10) {
        const QStringList mine =
            scanOrder().filter(QRegularExpression(QStringLiteral("^-scan com(3|4|10)\\.\\.\\.$")));
        EXPECT_EQ(mine, (QStringList{QStringLiteral("-scan com4..."), QStringLiteral("-scan com3..."),
                                     QStringLiteral("-scan com10...")}));
    }
    const QString ordinaryLabel = QStringLiteral("com %1 - lecteur 7").arg(comOrdinary);
    const QString fmiLabel = QStringLiteral("com %1 - lecteur 8 (fmi)").arg(comFmi);
    ASSERT_EQ(w.readers.rgReader.count(), 2) << dump().toStdString();
    // Entries in the order the ports were tried.
    EXPECT_EQ(w.readers.rgReader.items(),
              (QString(QStringLiteral("COM%1").arg(comFmi)) > QStringLiteral("COM%1").arg(comOrdinary)
                   ? QStringList{fmiLabel, ordinaryLabel}
                   : QStringList{ordinaryLabel, fmiLabel}));
    EXPECT_TRUE(w.readers.state.Lecteurs[w.readers.rgReader.indexOf(fmiLabel)].Fmi);
    EXPECT_EQ(w.readers.state.Lecteurs[w.readers.rgReader.indexOf(ordinaryLabel)].Nom,
              QStringLiteral("V4/5"));
    // The FMI listage went only to the ports where the ordinary one got nothing.
    EXPECT_FALSE(portLog(comOrdinary).contains(Sent("0055000000"))) << dump().toStdString();
    EXPECT_TRUE(portLog(comOrdinary).contains(Sent("0054000000")));
    EXPECT_TRUE(portLog(comSilent).contains(Sent("0055000000")));
    EXPECT_TRUE(portLog(comFmi).contains(Sent("0055000000")));
    EXPECT_TRUE(debugHas(QStringLiteral("+ com%1").arg(comFmi)));

    const ui::DialogCall *alert = dialogs.last(ui::DialogCall::Type::Alert);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alert.header, QStringLiteral("Détection"));
    EXPECT_EQ(alert->alert.text, QStringLiteral("2 lecteur(s) trouvé(s) ."));
    EXPECT_EQ(alert->alert.color, ui::Color::fromRgb(0x008000));
    EXPECT_TRUE(w.readers.bDetect.enabled());
    EXPECT_TRUE(w.links.connectReader.enabled());
    EXPECT_EQ(w.readers.rgReader.itemIndex(), 0);
}

} // namespace

TEST_F(Listage, ALinkBoxCheckedDuringAListageListsAgainWhenItEnds)
{
    auto reader = ptyReaders(QStringLiteral("127.0.82.20"), 1, 4);
    settings.extraSerialPorts = {reader->reader(1)->ptyPath()};
    TfPrincipale &w = start();
    w.links.cbSynchro.setChecked(false);
    w.links.cbCom.setChecked(true);
    // "IP" is checked while the serial ports are searched.
    bool clicked = false;
    dialogs.onCall = [&](const ui::DialogCall &call) {
        if (!clicked && call.type == ui::DialogCall::Type::ShowSplash &&
            call.text == QLatin1String("Recherche de lecteurs 2/3...")) {
            clicked = true;
            w.links.cbIP.click();
        }
    };
    w.readers.bDetectClick();
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(w.links.cbIP.checked());
    EXPECT_EQ(w.shell.MainMemo.lines().count(QStringLiteral(" - Listage -")), 2) << dump().toStdString();
    EXPECT_EQ(
        w.shell.MainMemo.lines().count(QStringLiteral("Listage relancé à la fin de la recherche en cours")),
        1);
    // The second Listage went over IP too.
    EXPECT_FALSE(
        w.shell.MemoDebug.lines().filter(QStringLiteral("recherche lecteur - broadcast")).isEmpty() &&
        w.shell.MainMemo.lines().filter(QStringLiteral("station : ")).isEmpty())
        << dump().toStdString();
    EXPECT_EQ(w.readers.rgReader.count(), 1);
    EXPECT_TRUE(w.readers.bDetect.enabled());
}

// A Listage asked for while another job has disabled "Listage" (a firmware update) is not
// promised for later, and the next Listage runs once.
TEST_F(Listage, AskedWhileAnotherJobHoldsTheReadersItIsNotRunLater)
{
    auto reader = ptyReaders(QStringLiteral("127.0.82.30"), 1, 4);
    settings.extraSerialPorts = {reader->reader(1)->ptyPath()};
    TfPrincipale &w = start();
    w.links.cbSynchro.setChecked(false);
    w.links.cbCom.setChecked(true);
    emit w.events.updateControlsLocked(true);
    ASSERT_FALSE(w.readers.bDetect.enabled());
    w.readers.RequestListage();
    EXPECT_EQ(w.shell.MainMemo.lines().count(QStringLiteral("Listage relancé à la fin de la recherche en cours")), 0);
    EXPECT_EQ(w.shell.MainMemo.lines().count(
                  QStringLiteral("Listage non lancé : une opération en cours occupe les lecteurs")),
              1);
    emit w.events.updateControlsLocked(false);
    w.readers.bDetectClick();
    EXPECT_EQ(w.shell.MainMemo.lines().count(QStringLiteral(" - Listage -")), 1) << dump().toStdString();
}

// The pass that a link box asked for drops the resynchronisation that the pass before
// started by selecting its first reader.
TEST_F(Listage, TheSecondPassStopsTheResynchronisationOfTheFirst)
{
    auto reader = ptyReaders(QStringLiteral("127.0.82.31"), 1, 4);
    settings.extraSerialPorts = {reader->reader(1)->ptyPath()};
    TfPrincipale &w = start();
    w.links.cbCom.setChecked(true);
    int splashes = 0;
    bool clicked = false;
    bool resyncPendingInSecondPass = false;
    dialogs.onCall = [&](const ui::DialogCall &call) {
        if (call.type != ui::DialogCall::Type::ShowSplash || call.text != QLatin1String("Recherche de lecteurs..."))
            return;
        if (++splashes == 2)
            resyncPendingInSecondPass = w.dm.TimerReSynch.enabled();
    };
    // A Listage asked for once the first pass has selected its reader (and its answer started
    // the resynchronisation).
    QObject::connect(&w.dm.TimerReSynch, &ui::Timer::enabledChanged, &w, [&](bool on) {
        if (on && !clicked && w.readers.state.listagePasses) {
            clicked = true;
            w.readers.RequestListage();
        }
    });
    w.readers.bDetectClick();
    ASSERT_TRUE(clicked) << dump().toStdString();
    EXPECT_EQ(splashes, 2);
    EXPECT_FALSE(resyncPendingInSecondPass);
}
