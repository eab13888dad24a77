// "Ecrire Config" while the IP reader's module restarts in the middle of the write: the send
// path reconnects and synchronises before the next page, and that synchronisation starts no
// readout inside the write. What the reader gets is what the technician set.
#include "ConfigFixture.h"

#include "support/Wait.h"

namespace {

// Index of the first main-log line from `from` on that starts with `prefix` (-1: none).
int IndexStarting(const QStringList &lines, const QString &prefix, int from = 0)
{
    for (int i = from; i < lines.size(); ++i)
        if (lines.at(i).startsWith(prefix))
            return i;
    return -1;
}

} // namespace

TEST_F(ConfigFixture, AReconnectionDuringTheWriteStartsNoReadoutInsideIt)
{
    selectReader(QStringLiteral("127.0.77.40"));
    TfPrincipale &f = *form;
    ASSERT_TRUE(f.readers.cbVersionAuto.checked());
    ASSERT_TRUE(f.links.cbSynchro.checked());

    // The technician's edits: strike times, LED letters, centres (unlike the reader's).
    f.config.cbCfgG.setChecked(true);
    f.config.eGache1.setValue(0);
    f.config.eGache2.setValue(4);
    f.config.cbCfgL.setChecked(true);
    f.config.eLeds.setText(QStringLiteral("RGB"));
    f.config.mCentres.setText(QStringLiteral("0001\r\n0002"));
    f.config.chkReboot.setChecked(false);

    // The module restarts after carrying out page 0: its answer is lost, the socket closes.
    ASSERT_EQ(fleet->execute(QStringLiteral("fault 1 module-reboot 300 on 0xa9")), QStringLiteral("ok"));
    clearLogs();
    received->clear();
    f.config.bWriteCfg.click();

    const QStringList main = f.shell.MainMemo.lines();
    const QString all = main.join(u'\n') + QStringLiteral("\n--- debug\n") + f.shell.MemoDebug.text();
    // The send path did reconnect and synchronise in the middle of the write.
    EXPECT_FALSE(debugLines(QStringLiteral("-Synchro OK")).isEmpty()) << all.toStdString();

    // No readout between the first page and the centres: the only readout is the read-back.
    const int first = IndexStarting(main, QStringLiteral("Ecriture de la configuration du lecteur (0)"));
    const int centres =
        IndexStarting(main, QStringLiteral("Ecriture de la configuration des centres autorisés"));
    ASSERT_GE(first, 0) << all.toStdString();
    ASSERT_GT(centres, first) << all.toStdString();
    for (int i = first; i < centres; ++i)
        EXPECT_FALSE(main.at(i).startsWith(QLatin1String("Info lecteur"))) << main.at(i).toStdString();
    EXPECT_EQ(main.filter(QStringLiteral("Info lecteur, version")).size(), 1) << all.toStdString();
    EXPECT_GT(IndexStarting(main, QStringLiteral("Info lecteur, version")), centres);

    // The reader got the technician's strike times, LEDs and centres.
    const QStringList writes = received->writes();
    EXPECT_TRUE(writes.contains(QStringLiteral("A9 01 00 4 :00:00:00:04")))
        << writes.join(u'\n').toStdString();
    EXPECT_TRUE(writes.contains(QStringLiteral("A9 02 00 4 :52:47:42:00")))
        << writes.join(u'\n').toStdString();
    EXPECT_TRUE(writes.contains(QStringLiteral("A9 04 00 4 :00:01:00:02")))
        << writes.join(u'\n').toStdString();
    // And the read-back shows them.
    EXPECT_EQ(f.config.eGache2.value(), 4);
    EXPECT_EQ(f.config.eLeds.text(), QStringLiteral("RGB"));
    EXPECT_EQ(f.config.mCentres.lines(), QStringList({QStringLiteral("0001"), QStringLiteral("0002")}));
}
