// The "Parc" tab's engine: the table of the readers read, the configuration column against a
// chosen profile, the profile saved from the selected reader, the profile applied to the
// checked readers with a progress cell per reader and a backup per written reader.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "fleet/Inventory.h"
#include "parc/ParcPanel.h"
#include "platform/SerialPorts.h"
#include "support/Wait.h"
#include "support/WindowTest.h"
#include "support/ScriptTimers.h"

namespace {

// Uses the fixture's fleet, dialogs and settings, whose members the tests call through
// startReaders, dialogs.answer and settings.
class Parc : public WindowTest {};

TEST_F(Parc, ComparesWithAProfileAndAppliesItToTheCheckedReaders)
{
    QTemporaryDir dir;
    const QString scenario = dir.filePath("parc.json");
    {
        QFile f(scenario);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Three readers: the first keeps its defaults, and the second and third carry different
        // page-3 texts.
        f.write(R"({ "readers": [ {}, { "pages": { "3": {"text": "RRR"} } }, { "pages": { "3": {"text": "BBB"} } } ] })");
    }
    startReaders("127.0.204.2", [&](sim::FleetOptions &o) { o.scenarioPath = scenario; });
    // Makes the fixture's settings current before the runner and the panel read them.
    ToolSettings::setCurrent(settings);
    QList<fleet::Target> targets;
    // Target i gets address 127.0.204.(i+2) and number i+1, matching the consecutive addresses
    // startReaders gives: i = 2 gives .4 and reader 3.
    for (int i = 0; i < 3; ++i) {
        fleet::Target t;
        t.address = QStringLiteral("127.0.204.%1").arg(i + 2);
        t.number = i + 1;
        targets << t;
    }
    fleet::Runner runner;
    // The readout is done here, outside the panel. SetReaders only receives its results, built
    // into records.
    const auto outcomes = runner.run(targets, fleet::ReadoutJob());

    parc::ParcPanel parc(dialogs, nullptr);
    EXPECT_FALSE(parc.bParcAppliquer.enabled());
    parc.SetReaders(targets, fleet::Records(targets, outcomes));
    // One header row plus one row per reader, so reader n sits in row n.
    ASSERT_EQ(parc.gParc.rowCount(), 4);
    EXPECT_EQ(parc.gParc.row(0), (QStringList{"Lecteur", "Liaison", "Type", "Version", "Configuration", "Progression"}));
    EXPECT_EQ(parc.gParc.row(2).mid(0, 4),
              (QStringList{"lecteur 2", "IP 127.0.204.3", "gros", "Reader V5.74 Mifare"}));
    // One checkbox per reader. Checkbox i belongs to row i+1.
    EXPECT_EQ(parc.cbxgParc.count(), 3);
    EXPECT_TRUE(parc.bParcSauverProfil.enabled());

    // The profile of the first reader: the others differ by their LEDs.
    const QString profile = dir.filePath("profil.json");
    // Each dialogs.answer is consumed by the next dialog. The same path is used to save the
    // profile and then to choose it.
    dialogs.answer(profile);
    parc.cbParcLecteur.setItemIndex(0);
    ASSERT_TRUE(parc.bParcSauverProfilClick());
    dialogs.answer(profile);
    ASSERT_TRUE(parc.bParcChoisirProfilClick());
    EXPECT_EQ(parc.eParcProfil.text(), profile);
    // Row 1 is the reader the profile was saved from, so it must match.
    EXPECT_EQ(parc.gParc.cell(1, parc::ParcPanel::ColConfig), "conforme");
    EXPECT_EQ(parc.gParc.cell(2, parc::ParcPanel::ColConfig), "différent : leds");
    EXPECT_EQ(parc.gParc.cell(3, parc::ParcPanel::ColConfig), "différent : leds");
    EXPECT_TRUE(parc.bParcAppliquer.enabled());

    // Applied to the first two only.
    parc.cbxgParc.setChecked(2, false);
    parc.eParcSauvegardes.setText(dir.filePath("sauvegardes"));
    dialogs.answer(ui::DialogButton::Yes);
    EXPECT_TRUE(parc.bParcAppliquerClick());
    // A reader that already matches is left "inchangé". Only reader 2 is written and becomes
    // "conforme", while unchecked reader 3 keeps its difference.
    EXPECT_EQ(parc.gParc.cell(1, parc::ParcPanel::ColProgress), "inchangé");
    EXPECT_EQ(parc.gParc.cell(2, parc::ParcPanel::ColProgress), "modifié");
    EXPECT_EQ(parc.gParc.cell(2, parc::ParcPanel::ColConfig), "conforme");
    EXPECT_EQ(parc.gParc.cell(3, parc::ParcPanel::ColConfig), "différent : leds");
    EXPECT_EQ(fleet->reader(2)->core().unit(0).pages().read(3).value(), QByteArray("VBR"));
    EXPECT_EQ(fleet->reader(3)->core().unit(0).pages().read(3).value(), QByteArray("BBB"));
    // Only the written reader gets a backup. Its name starts with reader 2's MAC-form identifier.
    const QStringList backups = QDir(dir.filePath("sauvegardes")).entryList({"*.json"}, QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(backups.first().startsWith("02-52-53-00-00-02_"));
    EXPECT_FALSE(parc.mParc.lines().filter("IP 127.0.204.3 - lecteur 2 : sauvegarde ").isEmpty());

    // An inventory file written through its dialog.
    dialogs.answer(dir.filePath("inventaire.csv"));
    // The inventory path also comes from a queued dialog answer.
    EXPECT_TRUE(parc.bParcSauverInventaireClick());
    EXPECT_TRUE(QFile::exists(dir.filePath("inventaire.csv")));
}

} // namespace

namespace {

class FleetParcCampaign : public WindowTest {};

TEST_F(FleetParcCampaign, UpdatesTheCheckedReadersOnlyAfterCheckingThePackage)
{
    QTemporaryDir dir;
    startReaders("127.0.209.2", [&](sim::FleetOptions &o) {
        o.count = 2;
        // A short restart time keeps the firmware update within the test's waits.
        o.host.restartMs = 60;
    });
    // Shortens the script timers; SettingsTest shows the percentage is held between 5 and 100.
    settings.scriptTimerPercent = testsupport::kScriptTimerPercent;
    ToolSettings::setCurrent(settings);
    QList<fleet::Target> targets;
    QList<QJsonObject> records;
    for (int i = 0; i < 2; ++i) {
        fleet::Target t;
        t.address = QStringLiteral("127.0.209.%1").arg(i + 2);
        t.number = i + 1;
        targets << t;
        // Records hold only the link description, with no readout, and that is enough to enable
        // the firmware button.
        records << t.linkJson();
    }
    parc::ParcPanel parc(dialogs, nullptr);
    EXPECT_FALSE(parc.bParcFirmware.enabled());
    parc.SetReaders(targets, records);
    EXPECT_TRUE(parc.bParcFirmware.enabled());
    parc.cbxgParc.setChecked(0, true);
    parc.cbxgParc.setChecked(1, false);

    // A package with a malformed record: refused, the reader is not touched.
    const QString broken = dir.filePath("broken.fGovl");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("L\x03") + "abc" + "Z");
    }
    dialogs.answer(broken);
    dialogs.answer(ui::DialogButton::Yes);
    // The package is checked before any reader is touched: the click fails and the bootloader
    // count below stays 0.
    EXPECT_FALSE(parc.bParcFirmwareClick());
    EXPECT_FALSE(parc.mParc.lines().filter("Campagne refusée : broken.fGovl : enregistrement invalide").isEmpty())
        << parc.mParc.text().toStdString();
    EXPECT_EQ(fleet->reader(1)->core().unit(0).bootloader().recordsReceived(), 0);

    // Each record is a letter, a length byte and that many bytes. Here that is three L records of
    // 50 bytes each (filled with 0, 1, 2), an A record carrying the version text, and an empty R
    // record.
    QByteArray package;
    for (int i = 0; i < 3; ++i)
        package.append('L').append(char(50)).append(QByteArray(50, char(i)));
    const QByteArray version("Reader V5.91 Mifare");
    package.append('A').append(char(version.size())).append(version).append("R\0", 2);
    const QString path = dir.filePath("new.fGovl");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(package);
    }
    dialogs.answer(path);
    dialogs.answer(ui::DialogButton::Yes);
    EXPECT_TRUE(parc.bParcFirmwareClick()) << parc.mParc.text().toStdString();
    // The version column shows the text carried in the package once the update is done.
    EXPECT_EQ(parc.gParc.cell(1, parc::ParcPanel::ColProgress), "mis à jour");
    EXPECT_EQ(parc.gParc.cell(1, parc::ParcPanel::ColVersion), "Reader V5.91 Mifare");
    // The unchecked reader's progress cell stays empty, and its version is unchanged.
    EXPECT_EQ(parc.gParc.cell(2, parc::ParcPanel::ColProgress), "");
    EXPECT_EQ(fleet->reader(1)->core().unit(0).versionText(), QStringLiteral("Reader V5.91 Mifare"));
    EXPECT_EQ(fleet->reader(2)->core().unit(0).versionText(), QStringLiteral("Reader V5.74 Mifare"));
    EXPECT_FALSE(parc.mParc.lines().filter("Campagne terminée : 1 mis à jour, 0 en échec").isEmpty())
        << parc.mParc.text().toStdString();
    // The button is enabled again after the campaign, ready for another one.
    EXPECT_TRUE(parc.bParcFirmware.enabled());
}

} // namespace

namespace {

class ParcBesideTheWindow : public WindowTest {};

// The window holds a serial reader (selected, synchronised) and the USB link; the inventory
// reads both readers on handles of its own, the window hears none of its answers, and the
// window's reader answers the window again afterwards.
TEST_F(ParcBesideTheWindow, InventoryBorrowsTheWindowsLinksAndGivesThemBack)
{
    QTemporaryDir dir;
    const QString scenario = dir.filePath("local.json");
    {
        QFile f(scenario);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Reader 2 is reachable only by serial and reader 3 only by USB, so the inventory must use
        // both of the window's links.
        f.write(R"({ "readers": [
            { "number": 2, "version": "Mini N 5.24", "links": ["serial"] },
            { "number": 3, "version": "Reader A 5.85", "links": ["usb"] } ] })");
    }
    // The process id in the bridge name keeps concurrent test processes from sharing one USB
    // bridge.
    const QString bridge = QStringLiteral("parc-window-usb-%1").arg(QCoreApplication::applicationPid());
    startReaders("127.0.206.2", [&](sim::FleetOptions &o) {
        o.usbName = bridge;
        // No IP link, so the only readers found are the serial and USB ones.
        o.host.ip = false;
        o.scenarioPath = scenario;
    });
    const QString pty = fleet->reader(1)->ptyPath();
    ASSERT_FALSE(pty.isEmpty());
    settings.extraSerialPorts = {pty};
    settings.hidBridge = bridge;
    TfPrincipale &w = startWindow();
    w.readers.cbVersionAuto.setChecked(false);
    w.links.cbUSB.setChecked(true);
    w.links.cbUSBClick();
    // Waits for USB detection to log its start before serial detection is asked for.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !debugLines("<DetectionLecteurs").isEmpty(); }, 10000));
    w.links.cbCom.setChecked(true);
    w.readers.bDetectClick();
    const int com = SerialPorts::numberFor(pty);
    const int comEntry = w.readers.rgReader.indexOf(QStringLiteral("com %1 - lecteur 2").arg(com));
    ASSERT_GE(comEntry, 0) << w.readers.rgReader.items().join(" | ").toStdString();
    w.readers.rgReader.setItemIndex(comEntry);
    w.readers.rgReaderClick();
    w.readers.StopRescan();
    ASSERT_EQ(w.links.eNumLect.text(), "2");
    ASSERT_TRUE(w.links.SerialOpenOn(com));
    // Clears the logs, so the main-memo check below sees only what the inventory caused.
    clearLogs();

    // The panel is given the window's links, which it borrows for the inventory and then hands
    // back.
    parc::ParcPanel parc(dialogs, nullptr, &w.links);
    parc.cbParcUsb.setChecked(true);
    parc.cbParcCom.setChecked(true);
    parc.cbParcIp.setChecked(false);
    EXPECT_TRUE(parc.bParcInventaireClick()) << parc.mParc.text().toStdString();
    QStringList read;
    for (const QJsonObject &r : parc.records())
        read << QStringLiteral("%1 %2").arg(r["link"].toString()).arg(r["number"].toInt());
    // Sorted, because the order in which the two links are read is not fixed.
    read.sort();
    EXPECT_EQ(read, (QStringList{"serial 2", "usb 3"})) << parc.mParc.text().toStdString();
    EXPECT_EQ(parc.mParc.lines().filter("Inventaire terminé").value(0), "Inventaire terminé : 2 lu(s) sur 2 trouvé(s)");
    // Without a profile, the configuration column shows the word read.
    for (int row = 1; row <= 2; ++row)
        EXPECT_TRUE(parc.gParc.cell(row, parc::ParcPanel::ColConfig).endsWith(" : aucun profil choisi"))
            << parc.gParc.cell(row, parc::ParcPanel::ColConfig).toStdString();

    // The window heard none of it and still holds its reader.
    EXPECT_EQ(mainLines("lecteur n°"), QStringList()) << w.shell.MainMemo.text().toStdString();
    EXPECT_EQ(w.links.eNumLect.text(), "2");
    EXPECT_EQ(w.readers.rgReader.itemIndex(), comEntry);
    EXPECT_TRUE(w.links.SerialOpenOn(com));
    // A full configuration read on the window's link after the inventory proves the link was
    // handed back working.
    const readers::Readout readout = w.readers.ReadConfiguration();
    EXPECT_TRUE(readout.ok) << readout.reason.toStdString() << w.shell.MemoDebug.text().toStdString();
    EXPECT_EQ(readout.number, 2);
    EXPECT_EQ(w.readers.identity().version, "Mini N 5.24");
}

TEST_F(ParcBesideTheWindow, AWindowCommandWaitsForTheLinksToComeBack)
{
    startReaders("127.0.221.2");
    selectIpReader("127.0.221.2");
    engine::Command page;
    page.ins = 0x15;
    // Lending takes the links away from the window under a label. The label is repeated in the
    // refusal message.
    ASSERT_TRUE(form->links.LendLinks("Parc : Inventaire"));
    EXPECT_FALSE(form->links.IpSocketConnected());
    // While the links are lent, Send refuses without sending and logs one main line naming the
    // borrower.
    const engine::Answer refused = form->links.Send(page);
    EXPECT_FALSE(refused.received);
    EXPECT_EQ(mainLines("commande non envoyée : liaison occupée (Parc : Inventaire)").size(), 1);
    form->links.TakeBackLinks();
    // Once the links are taken back, the same command gets a valid answer.
    EXPECT_TRUE(form->links.Send(page).ok) << form->shell.MemoDebug.text().toStdString();
}

} // namespace
