// The reader table and its list: entries and labels, the layout, the entry dialog, the
// rescan timer, the command availability, the broadcast addresses of the interfaces.
#include <gtest/gtest.h>

#include "WindowFixture.h"
#include "platform/Settings.h"
#include "readers/TfrmReader.h"

using namespace readertest;

namespace {

// Checks one label per link kind. An IP entry shows its address in brackets, link 5 is written
// "com 5", and USB is written "usb". With fmi set, "(fmi)" stands in the brackets instead of the
// name. A USB entry keeps its name, "(mini)".
TEST(ReaderTable, LabelsByLink)
{
    EXPECT_EQ(ReaderLabel(LINK_IP, 3, QStringLiteral("V4/5 IP"), QStringLiteral("10.0.0.7"), false),
              QStringLiteral("IP - lecteur 3 (10.0.0.7)"));
    EXPECT_EQ(ReaderLabel(5, 2, QStringLiteral("V4/5"), QString(), true),
              QStringLiteral("com 5 - lecteur 2 (fmi)"));
    EXPECT_EQ(ReaderLabel(LINK_USB, 1, QStringLiteral("mini"), QString(), false),
              QStringLiteral("usb - lecteur 1 (mini)"));
}

// Re-adding an entry whose label already exists returns true. It adds nothing to the table or to
// state.Lecteurs, and it moves the selection from index 1 back to that existing item at index 0.
TEST(ReaderTable, SameLabelSelectsTheExistingItem)
{
    Window t;
    t.w.readers.AddReaderEntry(4, 1, false, false, QString(), QStringLiteral("V4/5"), QString());
    t.w.readers.AddReaderEntry(4, 2, false, false, QString(), QStringLiteral("V4/5"), QString());
    t.w.readers.rgReader.setItemIndex(1);
    EXPECT_TRUE(t.w.readers.AddReaderEntry(4, 1, false, false, QString(), QStringLiteral("V4/5"), QString()));
    EXPECT_EQ(t.w.readers.rgReader.count(), 2);
    EXPECT_EQ(t.w.readers.state.Lecteurs.size(), 2);
    EXPECT_EQ(t.w.readers.rgReader.itemIndex(), 0);
    // The same number on another link is another reader.
    t.w.readers.AddReaderEntry(LINK_USB, 1, false, false, QString(), QStringLiteral("V4/5"), QString());
    EXPECT_EQ(t.w.readers.rgReader.count(), 3);
    // Names are cut to 15 characters.
    t.w.readers.AddReaderEntry(LINK_USB, 9, false, false, QString(), QStringLiteral("un nom bien trop long"),
                               QString());
    // The 21-character name keeps only its first 15 characters, so "un nom bien trop long" becomes
    // "un nom bien tro".
    EXPECT_EQ(t.w.readers.state.Lecteurs.last().Nom, QStringLiteral("un nom bien tro"));
}

// The column count follows the item count: 8 entries fit in one column and the 9th switches to
// two. After 30 entries the table and state.Lecteurs still have the same size.
TEST(ReaderTable, NineEntriesMakeTwoColumns)
{
    Window t;
    for (int n = 1; n <= 8; ++n)
        t.w.readers.AddReaderEntry(LINK_IP, n, false, false, QString(), QStringLiteral("V4/5 IP"),
                                   QStringLiteral("10.0.0.%1").arg(n));
    EXPECT_EQ(t.w.readers.rgReader.columns(), 1);
    t.w.readers.AddReaderEntry(LINK_IP, 9, false, false, QString(), QStringLiteral("V4/5 IP"),
                               QStringLiteral("10.0.0.9"));
    EXPECT_EQ(t.w.readers.rgReader.columns(), 2);
    for (int n = 10; n <= 30; ++n)
        t.w.readers.AddReaderEntry(LINK_IP, n, false, false, QString(), QStringLiteral("V4/5 IP"),
                                   QStringLiteral("10.0.0.%1").arg(n));
    EXPECT_EQ(t.w.readers.rgReader.count(), 30);
    EXPECT_EQ(t.w.readers.state.Lecteurs.size(), t.w.readers.rgReader.count());
}

// RemoveUsbEntries drops both LINK_USB entries, numbers 1 and 129, and keeps the com 3 entry. That
// entry was selected at index 1 and is still selected at its new index 0.
TEST(ReaderTable, RemovingTheUsbEntriesKeepsTableAndListInStep)
{
    Window t;
    t.w.readers.AddReaderEntry(LINK_USB, 1, false, false, QString(), QStringLiteral("V4/5"), QString());
    t.w.readers.AddReaderEntry(3, 1, false, false, QString(), QStringLiteral("V4/5"), QString());
    t.w.readers.AddReaderEntry(LINK_USB, 129, false, false, QString(), QStringLiteral("V4/5"), QString());
    t.w.readers.rgReader.setItemIndex(1);
    t.w.readers.RemoveUsbEntries();
    // A com entry without fmi gets no bracketed suffix, although its name is "V4/5".
    EXPECT_EQ(t.w.readers.rgReader.items(), QStringList{QStringLiteral("com 3 - lecteur 1")});
    EXPECT_EQ(t.w.readers.state.Lecteurs.size(), 1);
    EXPECT_EQ(t.w.readers.rgReader.itemIndex(), 0);
}

// The dialog: what it shows for an entry and what "OK" stores.
struct DialogWindow : Window {
    // Optional hook run on the form while it is "open", to play what the user types or clicks.
    std::function<void(TfrmReader &)> edit;
    // Value the stubbed dialog returns; false acts as Cancel.
    bool accept = true;
    QStringList shown; // "radio/port/ipVisible/portVisible" at opening
    // Checks cbCom so the dialog may open at all. It also stubs the host name and its resolution
    // so the code under test gets fixed workstation values.
    DialogWindow()
    {
        w.links.cbCom.setChecked(true);
        w.readers.networkSystem.computerName = [] { return QStringLiteral("POSTE"); };
        w.readers.networkSystem.resolve = [](const QString &) {
            return QStringList{QStringLiteral("192.168.10.7")};
        };
        // Replaces the modal dialog. It records the link radio, the port value, and whether the
        // address and port fields are visible, all before edit runs. Then it returns accept, so
        // the code under test sees OK or Cancel without any window. The visibility booleans are
        // written as 0 or 1.
        w.readers.ShowReaderForm = [this](TfrmReader &f) {
            shown << QStringLiteral("%1/%2/%3/%4")
                         .arg(f.linkGroup.item(f.linkGroup.itemIndex()))
                         .arg(f.comPortEdit.value())
                         .arg(f.addressEdit.visible())
                         .arg(f.comPortEdit.visible());
            if (edit)
                edit(f);
            return accept;
        };
    }
};

// A serial entry on port 5 opens as "com/5/0/1": com radio, port 5, address hidden, port visible.
// Clicking USB in the dialog rewrites Liaison and the label, and number 2 and the name are kept.
TEST(ReaderEntryDialog, EditingASerialEntryAsUsb)
{
    DialogWindow t;
    t.w.readers.AddReaderEntry(5, 2, false, false, QString(), QStringLiteral("V4/5"), QString());
    t.w.readers.rgReader.setItemIndex(0);
    t.edit = [](TfrmReader &f) { f.linkGroup.click(TfrmReader::kUsb); };
    t.w.readers.EditReaderEntry(0);
    EXPECT_EQ(t.shown, QStringList{QStringLiteral("com/5/0/1")});
    EXPECT_EQ(t.w.readers.state.Lecteurs[0].Liaison, LINK_USB);
    EXPECT_EQ(t.w.readers.rgReader.items(), QStringList{QStringLiteral("usb - lecteur 2 (V4/5)")});
}

// The form opens on its defaults, "usb/1/0/0": USB, port 1, address and port fields hidden. After
// the edits, Fmi is stored true, yet the IP label carries the address rather than "(fmi)". The new
// entry is selected at index 0.
TEST(ReaderEntryDialog, NewEntryNeverGetsTheFmiSuffix)
{
    DialogWindow t;
    t.edit = [](TfrmReader &f) {
        f.nameEdit.setText(QStringLiteral("accueil"));
        f.numberEdit.setValue(12);
        f.fmiBox.setChecked(true);
        f.linkGroup.click(TfrmReader::kIp);
        f.addressEdit.setText(QStringLiteral("192.168.10.40"));
        f.macEdit.setText(QStringLiteral("00-20-4A-01-02-03"));
    };
    t.w.readers.ajouter1Click();
    EXPECT_EQ(t.shown, QStringList{QStringLiteral("usb/1/0/0")}); // the form's defaults
    ASSERT_EQ(t.w.readers.state.Lecteurs.size(), 1);
    const TLecteur &e = t.w.readers.state.Lecteurs[0];
    EXPECT_TRUE(e.Fmi);
    EXPECT_EQ(e.Numero, 12);
    EXPECT_EQ(e.AdresseMAC, QStringLiteral("00-20-4A-01-02-03"));
    EXPECT_EQ(t.w.readers.rgReader.items(), QStringList{QStringLiteral("IP - lecteur 12 (192.168.10.40)")});
    EXPECT_EQ(t.w.readers.rgReader.itemIndex(), 0);
}

// With accept false, the value 99 typed into the form is dropped: neither state.Lecteurs nor the
// table gets an entry.
TEST(ReaderEntryDialog, CancelChangesNothing)
{
    DialogWindow t;
    t.accept = false;
    t.edit = [](TfrmReader &f) { f.numberEdit.setValue(99); };
    t.w.readers.ajouter1Click();
    EXPECT_TRUE(t.w.readers.state.Lecteurs.isEmpty());
    EXPECT_EQ(t.w.readers.rgReader.count(), 0);
}

// With cbCom unchecked, ajouter1Click never opens the form, so shown stays empty. Instead a
// message box with only an OK button asks for a communication mode.
TEST(ReaderEntryDialog, RefusedWithoutALinkBox)
{
    DialogWindow t;
    t.w.links.cbCom.setChecked(false);
    t.w.readers.ajouter1Click();
    EXPECT_TRUE(t.shown.isEmpty());
    // Last recorded Message-type dialog call, or null if there is none.
    const ui::DialogCall *box = t.dialogs.last(ui::DialogCall::Type::Message);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text, QStringLiteral("activer un mode de communication"));
    EXPECT_EQ(box->message.buttons, ui::DialogButtons(ui::DialogButton::Ok));
}

TEST(ReaderEntryDialog, AddressBoxTurnsPinkOffTheWorkstationNetwork)
{
    TfrmReader f([] { return QStringLiteral("192.168.10.7"); });
    f.addressEdit.setText(QStringLiteral("192.168.10.40"));
    EXPECT_FALSE(f.addressEdit.color().isValid());
    f.addressEdit.setText(QStringLiteral("192.168.11.40"));
    EXPECT_EQ(f.addressEdit.color(), ui::Color::fromRgb(0xFFAAAA));
    f.addressEdit.setText(QStringLiteral("192.168.10.1"));
    EXPECT_FALSE(f.addressEdit.color().isValid());
    EXPECT_EQ(f.nameEdit.maxLength(), 15);
    EXPECT_EQ(f.numberEdit.maxValue(), 252);
    EXPECT_EQ(f.caption(), QStringLiteral("lecteur"));
}

TEST(Rescan, TickWithoutScriptRunsTheListage)
{
    Window t;
    // The timer is enabled first so the test can see the tick switch it off.
    t.w.readers.timerScan.setEnabled(true);
    t.w.readers.TimerScanTimer();
    EXPECT_FALSE(t.w.readers.timerScan.enabled());
    EXPECT_EQ(t.w.shell.MemoDebug.lines(),
              (QStringList{QStringLiteral(">>reader rescan..."), QStringLiteral(">DetectionLecteurs"),
                           QStringLiteral("<DetectionLecteurs 0 lecteur(s)"),
                           QStringLiteral("<<reader rescan...")}));
}

// A script is waiting in its listage step on a USB link with no HID reader. The tick logs the
// script state on both sides of the failed listage. It re-arms itself at 1000 ms and leaves the
// script state as SCR_WAITING, so the rescan repeats.
TEST(Rescan, TickDuringAScriptOnUsbWithoutReader)
{
    Window t;
    t.w.script.state = SCR_WAITING;
    t.w.script.step = SCRP_LISTAGE;
    t.w.links.send.linkKind = LINK_USB;
    t.w.readers.TimerScanTimer();
    EXPECT_EQ(t.w.shell.MemoDebug.lines(),
              (QStringList{QStringLiteral(">>reader rescan..."),
                           QStringLiteral(">TimerScanTimer SCR_WAITING/SCRP_LISTAGE"),
                           QStringLiteral("- listage (0)..."), QStringLiteral("- hid : pas de lecteur..."),
                           QStringLiteral(">TimerScanTimer SCR_WAITING/SCRP_LISTAGE"),
                           QStringLiteral("<<reader rescan...")}));
    EXPECT_TRUE(t.w.readers.timerScan.enabled());
    EXPECT_EQ(t.w.readers.timerScan.interval(), 1000);
    EXPECT_EQ(t.w.script.state, SCR_WAITING);
    // Stops the re-armed timer so it does not tick again after the test's checks.
    t.w.readers.timerScan.setEnabled(false);
}

// eNumLect holds the reader number. With 0 and nothing selected, bVersion and bSynchro are off,
// and a selected IP entry turns bVersion on. With no selection, 255 enables both and 256 disables
// bVersion again while bDetect stays on. lblAdvanced is visible exactly when advanced mode is off.
TEST(CommandButtons, AvailabilityFollowsTheSelection)
{
    Window t;
    t.w.links.eNumLect.setText(QStringLiteral("0"));
    t.w.readers.UpdateCommandButtons();
    EXPECT_FALSE(t.w.readers.bVersion.enabled());
    EXPECT_FALSE(t.w.links.bSynchro.enabled());
    t.w.readers.AddReaderEntry(LINK_IP, 3, false, false, QString(), QStringLiteral("V4/5 IP"),
                               QStringLiteral("10.0.0.3"));
    t.w.readers.rgReader.setItemIndex(0);
    t.w.readers.UpdateCommandButtons();
    EXPECT_TRUE(t.w.readers.bVersion.enabled());
    t.w.readers.rgReader.setItemIndex(-1);
    t.w.links.eNumLect.setText(QStringLiteral("255"));
    t.w.readers.UpdateCommandButtons();
    EXPECT_TRUE(t.w.readers.bVersion.enabled());
    EXPECT_TRUE(t.w.links.bSynchro.enabled());
    t.w.links.eNumLect.setText(QStringLiteral("256"));
    t.w.readers.UpdateCommandButtons();
    EXPECT_FALSE(t.w.readers.bVersion.enabled());
    EXPECT_TRUE(t.w.readers.bDetect.enabled());
    EXPECT_EQ(t.w.shell.lblAdvanced.visible(), !t.w.shell.mode.advanced);
}

// One row of the availability table: inputs (number text, IP selection, version string) and the
// expected state of the command group and of bNum.
struct AvailabilityCase {
    // Label printed with any failing expectation of the row.
    const char *what;
    const char *number; // eNumLect
    bool ipSelected;    // an IP entry selected
    const char *version;
    bool commands;  // bVersion and the buttons that follow it
    bool numbering; // bNum
};

class Availability : public ::testing::TestWithParam<AvailabilityCase> {};

// Sets up the selection, the version and the number, then calls UpdateCommandButtons. It checks
// bVersion and six other command buttons against one shared flag, and bNum against its own.
TEST_P(Availability, ReaderButtonsFollowTheSelection)
{
    const AvailabilityCase c = GetParam();
    Window t;
    if (c.ipSelected) {
        t.w.readers.AddReaderEntry(LINK_IP, 3, false, false, QString(), QStringLiteral("V4/5 IP"),
                                   QStringLiteral("10.0.0.3"));
        t.w.readers.rgReader.setItemIndex(0);
    }
    // Version and number are both set before the single UpdateCommandButtons call, which must see
    // them together.
    t.w.readers.state.identity.version = QString::fromLatin1(c.version);
    t.w.links.eNumLect.setText(QString::fromLatin1(c.number));
    t.w.readers.UpdateCommandButtons();
    EXPECT_EQ(t.w.readers.bVersion.enabled(), c.commands) << c.what;
    for (const ui::Control *b : {static_cast<const ui::Control *>(&t.w.readers.bVersion2),
                                 static_cast<const ui::Control *>(&t.w.links.bSynchro),
                                 static_cast<const ui::Control *>(&t.w.config.btnLEDs),
                                 static_cast<const ui::Control *>(&t.w.firmware.bFirmware),
                                 static_cast<const ui::Control *>(&t.w.config.bWriteCfg),
                                 static_cast<const ui::Control *>(&t.w.config.bWriteCfg2)})
        EXPECT_EQ(b->enabled(), c.commands) << c.what << " " << b->objectName().toStdString();
    EXPECT_EQ(t.w.config.bNum.enabled(), c.numbering) << c.what;
}

// Number 0 or 256 disables everything, and number 5 or a selected IP entry enables everything. A
// bootloader version, "Boot 1.2" or "[BOOT 1.2]" in capitals and brackets, enables the commands
// but keeps bNum disabled.
INSTANTIATE_TEST_SUITE_P(
    Selection, Availability,
    ::testing::Values(AvailabilityCase{"no reader number", "0", false, "Reader V5.74", false, false},
                      AvailabilityCase{"number above 255", "256", false, "Reader V5.74", false, false},
                      AvailabilityCase{"reader 5", "5", false, "Reader V5.74", true, true},
                      AvailabilityCase{"IP entry selected", "0", true, "Reader V5.74", true, true},
                      AvailabilityCase{"reader in its bootloader", "5", false, "Boot 1.2", true, false},
                      AvailabilityCase{"bootloader in capitals", "5", false, "[BOOT 1.2]", true, false}));

// Clicking the label enters advanced mode. The label hides itself, cbLogDbg gets checked, every
// tab of mainPages becomes visible, and the last debug line ends in "* h u *".
TEST(CommandButtons, AdvancedModeShowsTheTabs)
{
    Window t;
    t.w.shell.lblAdvancedClick();
    EXPECT_FALSE(t.w.shell.lblAdvanced.visible());
    EXPECT_TRUE(t.w.links.cbLogDbg.checked());
    for (ui::TabSheet *page : t.w.shell.mainPages.pages())
        EXPECT_TRUE(page->tabVisible());
    EXPECT_TRUE(t.w.shell.MemoDebug.lines().last().endsWith(QStringLiteral("* h u *")));
}

// Clicking the Listage1 menu item sets resyncOnListage; only that flag is checked here.
TEST(Listage1, PreparesTheCommandAndTheResynchronisation)
{
    Window t;
    t.w.readers.pmCommandes.item(QStringLiteral("Listage1"))->click();
    EXPECT_TRUE(t.w.readers.state.resyncOnListage);
}

// The broadcast addresses of the workstation's interfaces, with interfaces stood in for.
struct InterfacesWindow : Window {
    // Saves the current ToolSettings and installs a copy with searchInterfaces cleared. It stubs
    // the interface list, host name and resolution, so the calculation sees only the given
    // interfaces.
    explicit InterfacesWindow(const QList<TInterfaceReseau> &nics)
    {
        savedSettings = ToolSettings::current();
        ToolSettings s = savedSettings;
        s.searchInterfaces.clear();
        ToolSettings::setCurrent(s);
        w.readers.networkSystem.interfaces = [nics] { return std::optional<QList<TInterfaceReseau>>(nics); };
        w.readers.networkSystem.computerName = [] { return QStringLiteral("POSTE"); };
        w.readers.networkSystem.resolve = [](const QString &) {
            return QStringList{QStringLiteral("192.168.10.7")};
        };
    }
    // Puts back the saved settings, since the cleared copy was installed through the static
    // ToolSettings::setCurrent and would otherwise outlive this window.
    ~InterfacesWindow() { ToolSettings::setCurrent(savedSettings); }
    // Settings in effect before the constructor changed them.
    ToolSettings savedSettings;
};

// Builds an interface from Latin-1 text with Active, DiffusionPossible and HorsBouclage all true,
// so every flag passes.
TInterfaceReseau Nic(const char *name, const char *address, const char *mask)
{
    TInterfaceReseau r;
    r.Nom = QString::fromLatin1(name);
    r.Adresse = QString::fromLatin1(address);
    r.Masque = QString::fromLatin1(mask);
    r.Active = r.DiffusionPossible = r.HorsBouclage = true;
    return r;
}

TEST(LocalBroadcastAddresses, NarrowedToTheInterfaceNetwork)
{
    InterfacesWindow t({Nic("lo", "127.0.0.1", "255.0.0.0"), Nic("eth0", "192.168.10.7", "255.255.255.0"),
                        Nic("eth1", "10.0.5.1", "255.0.0.0"), Nic("eth2", "172.20.3.4", "255.255.0.0")});
    EXPECT_EQ(t.w.readers.LocalBroadcastAddresses(),
              (QStringList{QStringLiteral("192.168.10.255"), QStringLiteral("10.0.5.255"),
                           QStringLiteral("172.20.3.255")}));
    EXPECT_EQ(t.w.shell.MemoDebug.lines().first(), QStringLiteral("station : POSTE (192.168.10.7)"));
    // Each interface is logged once in debug as "ip:... masque:...".
    EXPECT_EQ(t.debugCount("ip:10.0.5.1 masque:255.0.0.0"), 1);
    EXPECT_EQ(t.w.shell.MainMemo.lines(),
              QStringList{QStringLiteral("station : POSTE (192.168.10.7) <3 interfaces réseau>")});
}

TEST(LocalBroadcastAddresses, AnAddressWithoutBroadcastEndsTheLoop)
{
    InterfacesWindow t({Nic("eth0", "192.168.10.7", "255.255.255.0"), Nic("eth1", "0.1.2.3", "255.0.0.0"),
                        Nic("eth2", "10.0.5.1", "255.0.0.0")});
    EXPECT_EQ(t.w.readers.LocalBroadcastAddresses(), QStringList{QStringLiteral("192.168.10.255")});
    EXPECT_EQ(t.debugCount("* err calcul adresse de broadcast"), 1);
    EXPECT_EQ(t.mainCount("<1 interfaces réseau>"), 1);
}

TEST(LocalBroadcastAddresses, VerifBroadcastLetsTheUserConfirmOrEdit)
{
    InterfacesWindow t({Nic("eth0", "192.168.10.7", "255.255.255.0"), Nic("eth1", "10.0.5.1", "255.0.0.0")});
    t.w.readers.cbBroadcast.setChecked(true);
    t.dialogs.answer(QStringLiteral("192.168.10.63"));
    EXPECT_EQ(t.w.readers.LocalBroadcastAddresses(),
              (QStringList{QStringLiteral("192.168.10.63"), QStringLiteral("10.0.5.255")}));
    const auto boxes = t.dialogs.calls(ui::DialogCall::Type::InputBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Broadcast"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("adresse:"));
    EXPECT_EQ(boxes[0].defaultText, QStringLiteral("192.168.10.255"));
    EXPECT_EQ(boxes[1].defaultText, QStringLiteral("10.0.5.255"));
}

TEST(LocalBroadcastAddresses, NoNetworkLayer)
{
    InterfacesWindow t({});
    // Replaces the constructor's stub, which returns an empty list rather than no value at all.
    t.w.readers.networkSystem.interfaces = [] { return std::optional<QList<TInterfaceReseau>>(); };
    // No value from the network layer gives an empty result and writes nothing to MainMemo, not
    // even the station line.
    EXPECT_TRUE(t.w.readers.LocalBroadcastAddresses().isEmpty());
    EXPECT_TRUE(t.w.shell.MainMemo.isEmpty());
}

} // namespace
