// The verdicts of the diagnostics jobs come from the reader's answers to their own commands:
// a playlist row that gets the refusal it expects goes on, a UDP echo without a usable MAC
// address fails, "Fast" and the playlist's rows without wait count only the frames that went
// out, and the card read/write test ends on a silent reader's first time-out.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ToolsFixture.h"
#include "engine/LinkKind.h"
#include "sim/core/ReaderUnit.h"
#include "support/Wait.h"

namespace {

// A 256-byte card image, all zeros except its first eight bytes.
QByteArray Blank()
{
    QByteArray image(256, '\0');
    image.replace(0, 8, QByteArray::fromHex("04A1117000005E11"));
    return image;
}

class Verdicts : public ToolsFixture {
protected:
    void presentCard()
    {
        // The blank image is passed as the card's memory, hex-encoded.
        control("card 1 present 0x94 silent memory=" + QString::fromLatin1(Blank().toHex()));
    }
    QString writePlaylist(const QByteArray &content)
    {
        // Each call overwrites liste.csv; the file is closed when `file` goes out of scope.
        QFile file(path("liste.csv"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }
    // readerctl's own last word on stderr.
    static QString Reason(const testsupport::CtlResult &r)
    {
        // The lines are scanned from the last one back, so the last line starting "readerctl : "
        // is returned, or an empty string if there is none.
        const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
        for (auto it = lines.crbegin(); it != lines.crend(); ++it)
            if (it->startsWith(QStringLiteral("readerctl : ")))
                return *it;
        return {};
    }
};

} // namespace

TEST_F(Verdicts, PlaylistRowExpectingTheRefusalItGetsGoesOn)
{
    startReader(QStringLiteral("127.0.118.60"));
    const QString file =
        writePlaylist("Wait;Ins;P1;P2;P3;Data;Expect\r\n;64;00;00;0;;71\r\n;37;00;01;0;\r\n");
    const testsupport::CtlResult r = ctl({"playlist", file, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const QJsonArray rows = o["rows"].toArray();
    ASSERT_EQ(rows.size(), 2) << r.out.toStdString();
    EXPECT_EQ(rows[0].toObject()["status"].toString(), "71");
    EXPECT_TRUE(rows[0].toObject()["ok"].toBool());
    EXPECT_TRUE(rows[1].toObject()["ok"].toBool());
    EXPECT_FALSE(o["stopped"].toBool());
    // The 37 of row 2 went out once, so the run went on after the expected refusal.
    EXPECT_EQ(received->withIns(0x37).size(), 1);

    // A row expecting a status it does not get stops the run: exit 1, the row named.
    const QString wrong = writePlaylist("h\r\n;37;00;01;0;;71\r\n;37;00;02;0;\r\n");
    received->clear();
    const testsupport::CtlResult w = ctl({"playlist", wrong});
    EXPECT_EQ(w.exitCode, 1);
    EXPECT_EQ(Reason(w), "readerctl : playlist : la ligne 1 (37 00 01 0) : statut 90, attendu 71")
        << w.err.toStdString();
    EXPECT_EQ(received->withIns(0x37).size(), 1);
}

TEST_F(Verdicts, UdpEchoWithoutAUsableMacFails)
{
    startReader(QStringLiteral("127.0.118.61"));
    // With no MAC and with one that cannot be read, the echo fails with the same reason, and no
    // INS 0xAC reaches the reader.
    for (const QStringList &args : {QStringList{"test", "echo", "--udp"},
                                    QStringList{"test", "echo", "--udp", "--mac", "pas-une-adresse"}}) {
        const testsupport::CtlResult r = ctl(args);
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString() << "\n" << r.out.toStdString();
        EXPECT_EQ(Reason(r), "readerctl : test echo : adresse MAC non définie") << r.err.toStdString();
    }
    EXPECT_TRUE(received->withIns(0xAC).isEmpty());
}

TEST_F(Verdicts, FastLoopCountsOnlyTheFramesThatWentOut)
{
    selectReader(QStringLiteral("127.0.118.62"));
    tools::ToolsPanel &t = form->tools;
    // No link: nothing can go out.
    form->links.setLinkKind(LINK_NONE);
    tools::CommandLoopOptions o;
    o.command = QStringLiteral("Bip");
    o.count = 5;
    o.delayMs = 0;
    o.fast = true;
    const tools::LoopResult r = t.CommandLoop(o);
    EXPECT_EQ(r.passed, 0);
    // All five frames count as errors, and the reason names the first one with its bytes.
    EXPECT_EQ(r.errors, 5);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.reason.contains(QStringLiteral("la trame n°1 (:37:00:01:00) n'est pas partie")))
        << r.reason.toStdString();
    EXPECT_TRUE(commands().isEmpty());
}

TEST_F(Verdicts, PlaylistRowWithoutWaitThatDidNotGoOutFails)
{
    startReader(QStringLiteral("127.0.118.63"));
    // More data than a protected frame carries: the frame cannot go out.
    QByteArray data;
    for (int i = 0; i < 250; ++i)
        data += ":01";
    // A wait of 0 sends without waiting for the answer, so only the frame failing to go out can
    // fail this row.
    const QString file = writePlaylist("h\r\n0;A9;03;00;250;" + data + "\r\n");
    const testsupport::CtlResult r = ctl({"playlist", file, "--json"});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8()).object()["rows"].toArray();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(rows[0].toObject()["ok"].toBool());
    EXPECT_TRUE(Reason(r).startsWith("readerctl : playlist : la ligne 1 (A9 03 00 250 "))
        << r.err.toStdString();
    EXPECT_TRUE(Reason(r).endsWith(" n'est pas partie")) << r.err.toStdString();
    EXPECT_TRUE(received->withIns(0xA9).isEmpty());
}

TEST_F(Verdicts, ReadWriteTestEndsOnASilentReader)
{
    startReader(QStringLiteral("127.0.118.64"));
    presentCard();
    // The reader never answers INS 0xA1, so the test stops at its first write: one write error and
    // no reads.
    control("fault 1 noanswer on 0xA1");
    testsupport::CtlResult r = ctl({"test", "rw", "--count", "3", "--min", "$30", "--max", "$38"}, {}, 30000);
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "écritures ok 0 erreurs 1 ; lectures ok 0 erreurs 0");
    EXPECT_EQ(Reason(r), "readerctl : test rw : pas de réponse du lecteur à l'écriture en $30")
        << r.err.toStdString();

    // Silent on a read: the test ends there too, whatever "--continue" says.
    control("fault 1 noanswer on 0x11 after 1");
    received->clear();
    r = ctl({"test", "rw", "--count", "3", "--min", "$30", "--max", "$38", "--continue"}, {}, 30000);
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "écritures ok 2 erreurs 0 ; lectures ok 1 erreurs 1");
    EXPECT_EQ(Reason(r), "readerctl : test rw : pas de réponse du lecteur à la lecture en $30")
        << r.err.toStdString();
    EXPECT_EQ(received->withIns(0xA1).size(), 2);
}

TEST_F(Verdicts, ReadWriteTestInTheWindowEndsOnASilentReader)
{
    selectReader(QStringLiteral("127.0.118.65"));
    tools::ToolsPanel &t = form->tools;
    presentCard();
    // In the window, the first 0xA1 is answered and the second is not. The counters end at 1 write
    // ok, 1 write error and 1 read ok, and the rgGache choice ends on item 1.
    control("fault 1 noanswer on 0xA1 after 1");
    t.eNBRW.setValue(5);
    t.bTestRW.click();
    ASSERT_TRUE(t.rwTestRunning());
    ASSERT_TRUE(testsupport::waitUntil([&t] { return !t.rwTestRunning(); }, 20000));
    EXPECT_FALSE(t.rwTest.result.ok);
    EXPECT_EQ(t.cWOk.caption(), "1");
    EXPECT_EQ(t.cWErr.caption(), "1");
    EXPECT_EQ(t.cROk.caption(), "1");
    EXPECT_EQ(received->withIns(0xA1).size(), 2);
    EXPECT_EQ(form->config.rgGache.itemIndex(), 1);
}
