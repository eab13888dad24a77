// The update script against a virtual reader: a full update on each link, a reader already
// in its bootloader, the package dialog's filter and the confirmation, the antenna's
// addressing.
#include <QFileInfo>

#include "FirmwareFixture.h"
#include "support/Wait.h"

namespace {

// name becomes the suffix of each instantiated test's name.
struct LinkCase {
    const char *name;
    Via via;
    const char *address;
};

class FullUpdate : public FirmwareFixture, public ::testing::WithParamInterface<LinkCase> {};

} // namespace

// The same update runs over each link. It checks the confirmation, the frames, the log lines and
// the state of the panel afterwards.
TEST_P(FullUpdate, TheReaderComesBackWithItsNewFirmware)
{
    const LinkCase &c = GetParam();
    selectReader(c.via, QString::fromLatin1(c.address));
    TfPrincipale &f = *form;
    // Package(5, 200) gives five INS 0xD0 frames of 200 data bytes each, as checked below.
    const QByteArray package = Package(5, 200);
    ASSERT_TRUE(runUpdate(writePackage(package))) << f.shell.MemoDebug.text().toStdString();
    EXPECT_TRUE(success) << f.shell.MainMemo.text().toStdString();

    // The confirmation named both versions.
    const ui::DialogCall *confirm = dialogs.last(ui::DialogCall::Type::Message);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->title, QStringLiteral("*** Mise à jour du firmware ***"));
    EXPECT_EQ(confirm->text, QStringLiteral("<b>Mettre à jour le firmware ?</b><br><b>de:</b> Reader V5.74 Mifare"
                                            "<br><b>vers:</b> update.fGovl<br><i>vérifiez la compatibilité</i>"));

    // On the wire: the bootloader, then every record as it is in the package.
    const QList<ReceivedCommand> loads = received->withIns(0xD0);
    ASSERT_EQ(loads.size(), 5);
    EXPECT_EQ(loads[0].p3, 200);
    // The first load record's data starts after its two header bytes (type and length) and goes to
    // the reader unchanged.
    EXPECT_EQ(loads[0].data, package.mid(2, 200));
    // One INS 0xD1 frame and one INS 0x35 frame are sent alongside the five loads.
    EXPECT_EQ(received->withIns(0xD1).size(), 1);
    EXPECT_EQ(received->withIns(0x35).size(), 1);
    EXPECT_EQ(fleet->reader(1)->core().unit(0).versionText(), QStringLiteral("Reader V5.90 Mifare"));

    // What the technician reads.
    for (const char *line : {"--Firmware", "Mise à jour du firmware 1 - recherche d'opération...",
                             "Préparation du firmware \"update.fGovl\"...", "Préparation du firmware terminé.",
                             "Envoi du firmware en cours, ne pas débrancher le lecteur...", "Activation du nouveau firmware",
                             "Redémarrage du lecteur...", "Fin émission firmware",
                             "-Firmware lecteur mis à jour avec succès.", "Opérations terminées.", "Fin de script."})
        EXPECT_EQ(mainLines(QString::fromUtf8(line)).size(), 1) << line;
    EXPECT_TRUE(mainLines(QStringLiteral("Echec")).isEmpty());
    for (const char *line : {"-script:SCRP_BTL", "-script:SCRP_LISTAGE", "-script:SCRP_SYNCHRO",
                             "-script:SCRP_ENVOI-PrepareFOVL", "-script:SCRP_ENVOI-SendFOVL",
                             "-Script terminé, updated:True/ack:True", "-Firmware ok"})
        EXPECT_FALSE(debugLines(QString::fromUtf8(line)).isEmpty()) << line;
    // The first "-size:" debug line gives the package's byte count.
    EXPECT_EQ(debugLines(QStringLiteral("-size:")).value(0), QStringLiteral("-size:%1").arg(package.size()));

    // The configuration proposed, not written; the buttons back.
    EXPECT_TRUE(f.config.cbCfg(1)->checked());
    EXPECT_TRUE(f.config.cbCfg(4)->checked());
    EXPECT_EQ(f.config.eLeds.text(), QStringLiteral("VBR"));
    EXPECT_TRUE(received->withIns(0xA9).isEmpty());
    // The script is back off and each of the five buttons is enabled again.
    EXPECT_EQ(f.script.state, SCR_OFF);
    for (const ui::Control *c : std::initializer_list<const ui::Control *>{
             &f.firmware.bFirmware, &f.readers.bDetect, &f.links.connectReader, &f.config.bNum, &f.config.btnLEDs})
        EXPECT_TRUE(c->enabled()) << c->name().toStdString();
}

// The lambda names each instance by its link, e.g. FullUpdate/…/Tcp.
INSTANTIATE_TEST_SUITE_P(Links, FullUpdate,
                         ::testing::Values(LinkCase{"Tcp", Via::Ip, "127.0.71.1"},
                                           LinkCase{"Serial", Via::Serial, "127.0.71.2"},
                                           LinkCase{"Usb", Via::Usb, "127.0.71.3"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FirmwareFixture, AReaderInItsBootloaderGoesStraightToTheSending)
{
    selectReader(Via::Ip, QStringLiteral("127.0.71.10"));
    // The readout shows the bootloader's version.
    ASSERT_TRUE(enterBootloader());
    received->clear();
    // Starts at -1 so the lambda keeps only the first maximum the read progress bar is given.
    int maximum = -1;
    QObject::connect(&form->shell.readProgress, &ui::ProgressBar::rangeChanged, form,
            [&](int, int max) { maximum = maximum < 0 ? max : maximum; });
    ASSERT_TRUE(runUpdate(writePackage(Package(2, 16))));
    EXPECT_TRUE(success);
    // For this package of two load records, the progress starts with a maximum of 4.
    EXPECT_EQ(maximum, 4);
    // Already in the bootloader, so no INS 0x35 frame is sent and the SCRP_BTL step is skipped.
    EXPECT_TRUE(received->withIns(0x35).isEmpty());
    EXPECT_TRUE(debugLines(QStringLiteral("-script:SCRP_BTL")).isEmpty());
    EXPECT_EQ(received->withIns(0xD0).size(), 2);
}

TEST_F(FirmwareFixture, DialogFilterFollowsTheReaderKind)
{
    startWindow();
    struct Case {
        int kind;
        const char *filter;
        const char *suffix;
    };
    const Case cases[] = {
        {KIND_GROS, "Firmware Orvel Gros (*.fGovl);;Firmware Orvel (*.fovl)", "fGovl"},
        {KIND_MINI, "Firmware Orvel Mini (*.fMovl);;Firmware Orvel (*.fovl)", "fMovl"},
        {KIND_ANTENNE, "Firmware Orvel Antenne (*.fAovl);;Firmware Orvel (*.fovl)", "fAovl"},
        // Unknown: what the previous update used.
        {KIND_UNKNOWN, "Firmware Orvel Antenne (*.fAovl);;Firmware Orvel (*.fovl)", "fAovl"},
        {KIND_GROS_AA, "Firmware Orvel Gros (*.fGovl);;Firmware Orvel (*.fovl)", "fGovl"},
        {KIND_MINI_AUTONOME, "Firmware Orvel Gros (*.fGovl);;Firmware Orvel (*.fovl)", "fGovl"},
    };
    for (const Case &c : cases) {
        form->readers.state.identity.kind = c.kind;
        // The file dialog is cancelled, so each click only opens it.
        dialogs.answerCancel();
        form->firmware.bFirmware.click();
        const ui::DialogCall *open = dialogs.last(ui::DialogCall::Type::OpenFile);
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->file.title, QStringLiteral("Recherche du Firmware Orvel"));
        EXPECT_EQ(open->file.filter, QString::fromLatin1(c.filter)) << c.kind;
        EXPECT_EQ(open->file.defaultSuffix, QString::fromLatin1(c.suffix)) << c.kind;
        // Cancelled: nothing starts.
        EXPECT_FALSE(form->shell.formTimer.enabled());
        EXPECT_FALSE(form->router.firmwareTransfer());
    }
}

TEST_F(FirmwareFixture, CancelledConfirmationStartsNothingAndKeepsThePath)
{
    selectReader(Via::Ip, QStringLiteral("127.0.71.11"));
    const QString path = writePackage(Package(1, 4));
    // The first answer picks the package; the second cancels the confirmation.
    dialogs.push(ui::ScriptedAnswer::withText(path));
    dialogs.answer(ui::DialogButton::Cancel);
    form->firmware.bFirmware.click();
    EXPECT_FALSE(form->shell.formTimer.enabled());
    // The chosen path stays stored after the cancellation.
    EXPECT_EQ(form->firmware.state.firmwarePath, path);
    EXPECT_TRUE(received->all().isEmpty());
    EXPECT_TRUE(form->firmware.bFirmware.enabled());
}

TEST_F(FirmwareFixture, AntennaAndReaderAddressing)
{
    startWindow();
    struct Case {
        int before;
        bool antenna;
        int after;
    };
    // The antenna button turns reader 3 into 131 and leaves 131 as it is. The reader button turns
    // 131 into 1 and leaves 3 as it is. Number 0 stays 0 either way.
    const Case cases[] = {{3, true, 131}, {131, false, 1}, {131, true, 131}, {3, false, 3}, {0, true, 0}};
    for (const Case &c : cases) {
        form->links.setCurrentReader(c.before);
        const int dialogsBefore = dialogs.count(ui::DialogCall::Type::OpenFile);
        dialogs.answerCancel();
        if (c.antenna)
            form->firmware.Firmwareantenneactive1.click();
        else
            form->firmware.btn5.click();
        // The reader number is checked after the dialog was cancelled, so the change happens
        // before the file is chosen.
        EXPECT_EQ(form->links.ReaderNumber(), c.after) << c.before << (c.antenna ? " antenna" : " reader");
        // Reader 0: nothing at all.
        EXPECT_EQ(dialogs.count(ui::DialogCall::Type::OpenFile) - dialogsBefore, c.before > 0 ? 1 : 0);
    }
}
