// The discovery's jobs with their typed results: a reader opened for a job (only its link
// touched), the readout as a verdict on the reader's own answers, the Listage over the links
// asked for.
#include "SimWindow.h"

#include "support/Wait.h"

namespace {

// Adds nothing to SimWindow; the tests use its simulated readers, window and log helpers.
class Operations : public SimWindow {};

// `number` stays -1 unless a test names a reader number, as the third test does with 9.
readers::LinkTarget IpTarget(const QString &address, int number = -1)
{
    readers::LinkTarget t;
    t.link = LINK_IP;
    t.address = address;
    t.number = number;
    return t;
}

TEST_F(Operations, OpenAndReadAReaderOverIp)
{
    // The simulated reader is started before the window, and each test uses its own loopback
    // address.
    startReaders(QStringLiteral("127.0.81.70"));
    TfPrincipale &w = start();
    const readers::OpenResult opened = w.readers.OpenReader(IpTarget(QStringLiteral("127.0.81.70")));
    ASSERT_TRUE(opened.ok) << opened.reason.toStdString() << dump().toStdString();
    EXPECT_EQ(opened.number, 1);
    EXPECT_TRUE(debugHas(QStringLiteral("-Synchro OK"))) << dump().toStdString();
    // The job synchronised the reader itself: no resynchronisation is left pending.
    EXPECT_FALSE(w.dm.TimerReSynch.enabled());
    // Both checks fail if opening left a later resync or rescan to finish the job.
    EXPECT_FALSE(w.readers.rescanPending());

    // The readout reads from the reader opened just above, so it must come after OpenReader.
    const readers::Readout readout = w.readers.ReadConfiguration();
    ASSERT_TRUE(readout.ok) << readout.reason.toStdString();
    EXPECT_EQ(readout.number, 1);
    ASSERT_FALSE(readout.infoLines.isEmpty());
    EXPECT_EQ(readout.infoLines.first(), QStringLiteral("Info lecteur, version : Reader V5.74 Mifare"));
    EXPECT_TRUE(readout.infoLines.contains(QStringLiteral("Info lecteur, led : VBR")));

    w.readers.CloseReader(IpTarget(QStringLiteral("127.0.81.70")));
    // Closing the IP target is expected to drop the IP socket.
    EXPECT_FALSE(w.links.IpSocketConnected());
    // Nothing was said about the links the job did not use.
    for (const QString &line : w.shell.MainMemo.lines() + w.shell.MemoDebug.lines())
        EXPECT_FALSE(line.contains(QLatin1String("usb"), Qt::CaseInsensitive)) << line.toStdString();
}

TEST_F(Operations, TheReadoutFailsOnARefusedVersionPage)
{
    sim::Fleet &f = startReaders(QStringLiteral("127.0.81.71"));
    TfPrincipale &w = start();
    ASSERT_TRUE(w.readers.OpenReader(IpTarget(QStringLiteral("127.0.81.71"))).ok) << dump().toStdString();
    // The fleet is told to make reader 1 answer status 0x53 to the version request. The expected
    // reason ends with StatusText(0x53).
    ASSERT_EQ(f.execute(QStringLiteral("fault 1 status53 on 0x15")), QStringLiteral("ok"));
    const readers::Readout readout = w.readers.ReadConfiguration();
    EXPECT_FALSE(readout.ok);
    EXPECT_FALSE(readout.versionRead);
    EXPECT_EQ(readout.reason,
              QStringLiteral("le lecteur 1 a refusé la lecture de sa version (IP 127.0.81.71) : ") +
                  readers::StatusText(0x53))
        << readout.reason.toStdString();
    EXPECT_FALSE(readout.infoLines.contains(QStringLiteral("Info lecteur, version : Reader V5.74 Mifare")));
}

TEST_F(Operations, OpeningFailsWithTheReasonNamed)
{
    sim::Fleet &f = startReaders(QStringLiteral("127.0.81.72"));
    TfPrincipale &w = start();
    // Shortened timeouts make the unanswered attempts below fail in about 300 ms.
    w.dm.TimerTimeOut.setInterval(300);
    w.links.listageTimeout.setValue(300);
    // Nobody at the address.
    readers::OpenResult opened = w.readers.OpenReader(IpTarget(QStringLiteral("127.0.81.73")));
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.reason, QStringLiteral("le lecteur ne répond pas (IP 127.0.81.73)"));
    // The listage refused.
    ASSERT_EQ(f.execute(QStringLiteral("fault 1 status53 on 0x54")), QStringLiteral("ok"));
    // The listage refusal comes after the unanswered address above, so the fault only affects the
    // reader that exists.
    opened = w.readers.OpenReader(IpTarget(QStringLiteral("127.0.81.72")));
    EXPECT_FALSE(opened.ok);
    EXPECT_TRUE(
        opened.reason.startsWith(QStringLiteral("le lecteur a refusé le listage (IP 127.0.81.72) : $53")))
        << opened.reason.toStdString();
    // Another number than the reader's: the synchronisation goes unanswered.
    opened = w.readers.OpenReader(IpTarget(QStringLiteral("127.0.81.72"), 9));
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.reason,
              QStringLiteral("le lecteur 9 ne répond pas à la synchronisation (IP 127.0.81.72)"));
}

TEST_F(Operations, AListageWithoutALinkFindsNothing)
{
    TfPrincipale &w = start();
    // A default request names no link, so the search fails at once with a reason and no readers.
    const readers::ListageResult found = w.readers.FindReaders(readers::ListageRequest{});
    EXPECT_FALSE(found.ok);
    EXPECT_EQ(found.reason, QStringLiteral("aucune liaison choisie pour le listage"));
    EXPECT_TRUE(found.readers.isEmpty());
}

} // namespace
