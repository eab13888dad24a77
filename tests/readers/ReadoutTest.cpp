// Selecting a reader: its link opened, the listage, the synchronisation and the automatic
// readout of pages 0 to 6, over TCP against virtual readers; the linked active antenna of a
// gros/aa reader; a reader in its bootloader.
#include "SimWindow.h"

#include "protocol/Codec.h"
#include "protocol/Conversions.h"
#include "support/Wait.h"

namespace {

// The plain frame of a command as the debug log shows it before any protection.
QString Sent(const char *bodyHex)
{
    // Encodes the hex body into a frame, then writes it as colon-separated hex after ">> ", the
    // exact form the debug lines are compared with.
    return QStringLiteral(">> ") + BytesToColonHex(EncodeFrame(QByteArray::fromHex(bodyHex)));
}

// No members of its own; it only gives the SimWindow tests below their TEST_F name.
class Readout : public SimWindow {};

TEST_F(Readout, SelectionSynchronisesAndReadsPagesZeroToSix)
{
    // One virtual reader answers on 127.0.81.2. The IP entry for it is selected, and selectAndRead
    // waits for the readout that follows selection.
    startReaders(QStringLiteral("127.0.81.2"));
    TfPrincipale &w = start();
    addIpEntry(QStringLiteral("127.0.81.2"));
    ASSERT_TRUE(selectAndRead()) << dump().toStdString();

    EXPECT_GE(mainIndex(QStringLiteral("Récupération des informations de IP - lecteur 1 (127.0.81.2)...")),
              0);
    EXPECT_TRUE(debugHas(QStringLiteral("<test/version True")));
    EXPECT_TRUE(debugHas(QStringLiteral("-Listage OK, synchro...")));
    EXPECT_TRUE(debugHas(QStringLiteral("-Synchro OK")));
    for (int page = 0; page <= 6; ++page) {
        // Each page request body is 01 15, the page byte, then 00 00. All seven, pages 0 to 6,
        // must appear in the debug log.
        const QByteArray body = QByteArray::fromHex("0115") + char(page) + QByteArray::fromHex("0000");
        EXPECT_TRUE(debugHas(QStringLiteral(">> ") + BytesToColonHex(EncodeFrame(body)))) << page;
    }
    const QStringList expected = {
        QStringLiteral("Info lecteur, version : Reader V5.74 Mifare"),
        QStringLiteral("Info lecteur, gache1 = 0s, gache2 = 3s"),
        QStringLiteral("Info lecteur, led : VBR"),
        QStringLiteral("Info lecteur, adresse MAC : :02:52:53:00:00:01"),
    };
    // last holds the previous line's index. A missing line (-1) or two lines out of order fails
    // the GT check.
    int last = -1;
    for (const QString &line : expected) {
        const int at = mainIndex(line);
        EXPECT_GT(at, last) << line.toStdString() << "\n" << dump().toStdString();
        last = at;
    }
    // The network line must appear exactly once in MainMemo.
    EXPECT_TRUE(
        w.shell.MainMemo.lines()
            .filter(QStringLiteral("Info lecteur, reseau : ip fixe, mac=:02:52:53:00:00:01, ip=127.0.81.2"))
            .size() == 1)
        << dump().toStdString();

    // "Reader V5.74 Mifare" gives build 574 and KIND_GROS. The caption joins the version, the kind
    // name and the build.
    EXPECT_EQ(w.readers.state.identity.kind, KIND_GROS);
    EXPECT_EQ(w.readers.state.identity.build, 574);
    EXPECT_EQ(w.readers.state.identity.version, QStringLiteral("Reader V5.74 Mifare"));
    // Page 1 of the virtual reader: configuration word 0x0009 (bits 0 and 3).
    EXPECT_TRUE(w.config.cbCfg(1)->checked());
    // cbCfg numbering starts at 1: bit 0 is cbCfg(1), bit 3 is cbCfg(4), and cbCfg(2), bit 1,
    // stays clear.
    EXPECT_TRUE(w.config.cbCfg(4)->checked());
    EXPECT_FALSE(w.config.cbCfg(2)->checked());
    EXPECT_EQ(w.config.cbCfg(3)->caption(), QStringLiteral("Btn manuel"));
    EXPECT_EQ(w.readers.eMac.text(), QStringLiteral(":02:52:53:00:00:01"));
    EXPECT_TRUE(w.readers.bVersion.enabled());
    // After the readout the progress bar is back at 0 and the splash is closed.
    EXPECT_EQ(w.shell.readProgress.position(), 0);
    EXPECT_FALSE(dialogs.splashVisible());
    // A reader with a V version shows no linked-antenna line.
    EXPECT_FALSE(debugHas(QStringLiteral(" Antenne Active liée, version : ")));
    EXPECT_EQ(w.readers.lblReaderVersion.caption(), QStringLiteral("Reader V5.74 Mifare - gros - build 574"));
}

TEST_F(Readout, GrosAaBuild575SynchronisesWithItsAntennaAndBack)
{
    // Reader "Reader A5.75" with a linked antenna "Mini A 5.80". The antenna's version line must
    // follow the search line in MainMemo.
    startReaders(QStringLiteral("127.0.81.10"), [](sim::FleetOptions &o) {
        o.version = QStringLiteral("Reader A5.75");
        o.antennaVersion = QStringLiteral("Mini A 5.80");
    });
    TfPrincipale &w = start();
    addIpEntry(QStringLiteral("127.0.81.10"));
    ASSERT_TRUE(selectAndRead()) << dump().toStdString();

    const int antenna = mainIndex(QStringLiteral(" Antenne Active liée : recherche version...."));
    ASSERT_GE(antenna, 0) << dump().toStdString();
    EXPECT_GT(mainIndex(QStringLiteral("Info lecteur, version : Mini A 5.80")), antenna);
    const QStringList debug = w.shell.MemoDebug.lines();
    // indexOf returns -1 when a frame is absent. The GE check on syncAntenna catches that before
    // the ordering checks can mean anything.
    const int syncAntenna = int(debug.indexOf(Sent("81E0000000")));
    const int pageAntenna = int(debug.indexOf(Sent("8115000000")));
    // lastIndexOf takes the final occurrence, so an earlier send of the same frame cannot satisfy
    // the ordering.
    const int syncBack = int(debug.lastIndexOf(Sent("01E0000000")));
    EXPECT_GE(syncAntenna, 0) << dump().toStdString();
    EXPECT_GT(pageAntenna, syncAntenna);
    EXPECT_GT(syncBack, pageAntenna);
    // The frame that the build 581 test expects must not be sent for build 575.
    EXPECT_FALSE(debugHas(Sent("01A600000415000000")));

    // The reader's own identity is kept; the antenna's build is remembered.
    EXPECT_EQ(w.readers.state.identity.kind, KIND_GROS_AA);
    // Build 575 comes from the reader, and antennaBuild 580 from "Mini A 5.80".
    EXPECT_EQ(w.readers.state.identity.build, 575);
    EXPECT_EQ(w.readers.state.identity.version, QStringLiteral("Reader A5.75"));
    EXPECT_EQ(w.readers.state.identity.antennaBuild, 580);
    EXPECT_EQ(w.links.eNumLect.text(), QStringLiteral("1"));
    EXPECT_TRUE(w.readers.cbVersionAuto.checked());
    // The entry is the reader's, whatever its antenna calls itself.
    EXPECT_EQ(w.readers.state.Lecteurs[0].Nom, QStringLiteral("V4/5 IP"));
    EXPECT_GE(mainIndex(QStringLiteral(" ! ANTENNE ACTIVE LIEE -> Configuration indépendante ")), 0);
    EXPECT_EQ(readouts, 1); // no second readout from the synchronisations with the antenna
}

TEST_F(Readout, GrosAaBuild581AsksTheReaderToRelay)
{
    // From build 581 the 01A6 frame is sent instead of the direct 81E0 sync. The antenna's version
    // still reaches MainMemo, and the captions below are the ones this kind shows.
    startReaders(QStringLiteral("127.0.81.20"), [](sim::FleetOptions &o) {
        o.version = QStringLiteral("Reader A5.81");
        o.antennaVersion = QStringLiteral("Mini A 5.80");
    });
    TfPrincipale &w = start();
    addIpEntry(QStringLiteral("127.0.81.20"));
    ASSERT_TRUE(selectAndRead()) << dump().toStdString();

    EXPECT_TRUE(debugHas(Sent("01A600000415000000"))) << dump().toStdString();
    EXPECT_FALSE(debugHas(Sent("81E0000000")));
    EXPECT_GE(mainIndex(QStringLiteral("Info lecteur, version : Mini A 5.80")), 0) << dump().toStdString();
    EXPECT_EQ(w.readers.state.identity.build, 581);
    EXPECT_EQ(w.readers.state.identity.antennaBuild, 580);
    // The window shows the reader again after its antenna's part of the readout.
    EXPECT_EQ(w.readers.lblReaderVersion.caption(), QStringLiteral("Reader A5.81 - gros/aa - build 581"));
    EXPECT_EQ(w.config.cbLocation.caption(), QStringLiteral("Encodage mifare"));
    EXPECT_EQ(w.config.cbCfg(3)->caption(), QStringLiteral("Bluetooth"));
    EXPECT_EQ(w.config.cbCfg(6)->caption(), QStringLiteral("Eyes"));
    EXPECT_EQ(w.config.cbCfg(14)->caption(), QStringLiteral("Mode squash"));
    // Bluetooth power: gros/aa from 581 with an antenna from 563.
    EXPECT_TRUE(w.config.mmoBle.lines().contains(QStringLiteral(">> get values...")));
    // This request differs from the one checked above only in its next-to-last byte, 08 instead of
    // 00.
    EXPECT_TRUE(debugHas(Sent("01A600000415080000"))) << dump().toStdString();
}

TEST_F(Readout, ReaderInItsBootloaderIsReadForPageZeroOnly)
{
    startReaders(QStringLiteral("127.0.81.30"));
    TfPrincipale &w = start();
    // Automatic synchro is off so selection does not start a readout by itself.
    w.links.cbSynchro.setChecked(false);
    addIpEntry(QStringLiteral("127.0.81.30"));
    ASSERT_EQ(fleet->execute(QStringLiteral("reboot 1 bootloader")), QStringLiteral("ok"));
    // Polls until reader 1 has finished restarting and answers over IP again.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !fleet->reader(1)->restarting(0) && fleet->reader(1)->ipOnline(); }));

    w.readers.SelectReader();
    // Selection must get an ok answer before the readout is started by hand with bVersionClick.
    ASSERT_TRUE(w.links.lastAnswer().ok) << dump().toStdString();
    w.readers.bVersionClick();
    EXPECT_EQ(readouts, 1);
    EXPECT_GE(mainIndex(QStringLiteral("Info lecteur, version : Boot 1.2")), 0) << dump().toStdString();
    EXPECT_GE(mainIndex(QStringLiteral("!!! Programmation (firmware) nécessaire !!!")), 0);
    EXPECT_TRUE(debugHas(QStringLiteral("Type: inconnu")));
    EXPECT_FALSE(debugHas(Sent("0115010000")));
    EXPECT_TRUE(w.readers.IsBootloader());
    EXPECT_EQ(w.readers.state.identity.kind, KIND_UNKNOWN);
    // "Boot 1.2" gives build 12 and KIND_UNKNOWN. Page 1 was never requested, so the readout
    // stopped after page 0.
    EXPECT_EQ(w.readers.state.identity.build, 12);

    // Back in its firmware: the first version read is shown in brackets, the kind kept.
    ASSERT_EQ(fleet->execute(QStringLiteral("reboot 1")), QStringLiteral("ok"));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !fleet->reader(1)->restarting(0) && fleet->reader(1)->ipOnline(); }));
    w.readers.SelectReader();
    w.readers.bVersionClick();
    // The first readout after the reboot brackets the version and keeps KIND_UNKNOWN, although
    // page 6 is requested. A second readout gives the plain version and KIND_GROS.
    EXPECT_EQ(w.readers.state.identity.version, QStringLiteral("[Reader V5.74 Mifare]"))
        << dump().toStdString();
    EXPECT_EQ(w.readers.state.identity.kind, KIND_UNKNOWN);
    EXPECT_TRUE(debugHas(Sent("0115060000")));
    w.readers.bVersionClick();
    EXPECT_EQ(w.readers.state.identity.version, QStringLiteral("Reader V5.74 Mifare"));
    EXPECT_EQ(w.readers.state.identity.kind, KIND_GROS);
}

TEST_F(Readout, ReaderThatDoesNotAnswer)
{
    TfPrincipale &w = start();
    // Shortened so the test spends 200 ms on the missing answer.
    w.dm.TimerTimeOut.setInterval(200);
    addIpEntry(QStringLiteral("127.0.81.40")); // nobody there
    w.readers.SelectReader();
    EXPECT_GE(mainIndex(QStringLiteral(" ...pas de réponse.")), 0) << dump().toStdString();
    EXPECT_TRUE(debugHas(QStringLiteral("<test/version False")));
}

} // namespace

namespace {

TEST_F(Readout, RenumberingAdviceFollowsTheReaderNumber)
{
    // The virtual readers are numbered from 11, and selection copies the answering number 11 into
    // eNumLect. PrepareReaderLink then advises renumbering and opens an IP link.
    startReaders(QStringLiteral("127.0.81.50"), [](sim::FleetOptions &o) { o.firstNumber = 11; });
    TfPrincipale &w = start();
    w.links.cbSynchro.setChecked(false);
    addIpEntry(QStringLiteral("127.0.81.50"), 11);
    w.readers.SelectReader(); // the number field follows the reader that answered
    ASSERT_EQ(w.links.eNumLect.text(), QStringLiteral("11")) << dump().toStdString();
    w.shell.MainMemo.clear();
    ASSERT_TRUE(w.readers.PrepareReaderLink());
    EXPECT_EQ(w.shell.MainMemo.lines(),
              QStringList{QStringLiteral("- il est conseillé de renuméroter le lecteur -")});
    EXPECT_EQ(w.links.send.linkKind, LINK_IP);

    // A USB reader present asks for number 1 (or 129) whatever the link.
    w.dm.usbPresent = true;
    w.links.eNumLect.setText(QStringLiteral("5"));
    w.shell.MainMemo.clear();
    ASSERT_TRUE(w.readers.PrepareReaderLink());
    EXPECT_EQ(w.shell.MainMemo.lines(),
              QStringList{QStringLiteral("!!!! ATTENTION Compatibilité : renuméroter le lecteur en 1")});
    // Once for that reader: not again when its link is opened again (the next Listage).
    w.shell.MainMemo.clear();
    ASSERT_TRUE(w.readers.PrepareReaderLink());
    EXPECT_TRUE(w.shell.MainMemo.isEmpty()) << dump().toStdString();
    w.links.eNumLect.setText(QStringLiteral("129"));
    w.shell.MainMemo.clear();
    ASSERT_TRUE(w.readers.PrepareReaderLink());
    EXPECT_TRUE(w.shell.MainMemo.isEmpty());
    // No advice for a reader in its bootloader.
    w.readers.state.identity.version = QStringLiteral("Boot 1.2");
    w.links.eNumLect.setText(QStringLiteral("20"));
    ASSERT_TRUE(w.readers.PrepareReaderLink());
    EXPECT_TRUE(w.shell.MainMemo.isEmpty());
    w.dm.usbPresent = false;
}

// With no entry, PrepareReaderLink returns false. SelectReader writes no "Récupération" line.
TEST_F(Readout, NoSelectionNoLink)
{
    TfPrincipale &w = start();
    EXPECT_FALSE(w.readers.PrepareReaderLink());
    w.readers.SelectReader(); // nothing to select: nothing happens
    EXPECT_TRUE(w.shell.MainMemo.lines().filter(QStringLiteral("Récupération")).isEmpty());
}

} // namespace

namespace {

TEST_F(Readout, RfInformationAndVersionFromTheMenu)
{
    startReaders(QStringLiteral("127.0.81.60"));
    TfPrincipale &w = start();
    w.links.cbSynchro.setChecked(false);
    addIpEntry(QStringLiteral("127.0.81.60"));
    w.readers.SelectReader();
    // The kind is set after SelectReader, so selection cannot overwrite it before RF1 runs.
    w.readers.state.identity.kind = KIND_MINI;
    // RF1 sends the 0128 frame and logs exactly one "-infos rf : " line, with an ok, non-empty
    // answer.
    w.readers.pmReaderActions.item(QStringLiteral("RF1"))->click();
    EXPECT_TRUE(debugHas(QStringLiteral("infos RF")));
    EXPECT_TRUE(debugHas(Sent("0128000000"))) << dump().toStdString();
    EXPECT_EQ(debugCountStarting(QStringLiteral("-infos rf : ")), 1) << dump().toStdString();
    EXPECT_TRUE(w.links.lastAnswer().ok);
    EXPECT_FALSE(w.links.lastAnswer().data.isEmpty());

    // Version1 from the menu runs exactly one readout.
    w.readers.pmReaderActions.item(QStringLiteral("Version1"))->click();
    EXPECT_EQ(readouts, 1);
    EXPECT_GE(mainIndex(QStringLiteral("Info lecteur, version : Reader V5.74 Mifare")), 0);
}

} // namespace
