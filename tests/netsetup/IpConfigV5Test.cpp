// "IP Config (V5)" and "send": the frame of the "UDP client" tab over the ordinary link of a
// V5 reader (here its TCP link on the loopback): synchronisation, the wizard, the IP
// configuration frame, then the reboot of the reader actions; an ordinary frame; a refusal.
#include "NetSetupWindow.h"

#include "engine/LinkKind.h"
#include "netsetup/TfrmWizard.h"
#include "support/Wait.h"

namespace {

using netsetup::TfrmWizard;
using testsupport::waitUntil;

class IpConfigV5 : public NetSetupWindow {
protected:
    TfPrincipale &startOnReader(const QString &address)
    {
        TfPrincipale &w = start();
        w.readers.AddReaderEntry(LINK_IP, 1, false, false, QString(), QStringLiteral("V4/5 IP"), address);
        w.readers.rgReader.setItemIndex(0);
        EXPECT_TRUE(w.readers.PrepareReaderLink());
        EXPECT_TRUE(w.readers.ReadConfiguration().versionRead) << dump().toStdString();
        w.readers.cbVersionAuto.setChecked(false);
        return w;
    }
};

TEST_F(IpConfigV5, FixedAddressOverTheOrdinaryLink)
{
    sim::Fleet &f = startReaders(QStringLiteral("127.0.156.2"));
    TfPrincipale &w = startOnReader(QStringLiteral("127.0.156.2"));
    EXPECT_EQ(w.readers.identity().build, 574);
    w.links.cbSynchro.setChecked(true);
    // The reader's MAC, as the readout of its page 5 gave it.
    EXPECT_EQ(w.readers.eMac.text(), QStringLiteral(":02:52:53:00:00:01"));
    w.netsetup.ShowWizard = [](TfrmWizard &wizard) {
        for (int i = 0; i < 2; ++i)
            wizard.nextButton.click();
        wizard.eWIPfixe.setText(QStringLiteral("127.0.156.9"));
        for (int i = 0; i < 3; ++i)
            wizard.nextButton.click();
        wizard.finishButton.click();
        return wizard.accepted();
    };
    dialogs.clearCalls();
    w.readers.pmReaderActions.itemByCaption(QStringLiteral("IP Config (V5)"))->click();

    EXPECT_TRUE(w.readers.cbVersionAuto.checked());
    EXPECT_TRUE(debugHas(QStringLiteral("-Synchro OK"))) << dump().toStdString();
    EXPECT_TRUE(debugHas(QStringLiteral("envoi config ip fixe : 127.0.156.9")));
    // The address answers ping already (the loopback does): the technician was asked.
    const ui::DialogCall *asked = dialogs.last(ui::DialogCall::Type::Message);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->text, QStringLiteral("réponse ping, êtes-vous sur de vouloir continuer ?"));
    EXPECT_TRUE(alerts().contains(QStringLiteral("UDP / configuration IP ok, reboot en cours...")))
        << dump().toStdString();
    EXPECT_TRUE(debugHas(QStringLiteral("reboot lecteur")));
    EXPECT_TRUE(w.netsetup.bSendC.enabled());
    // The reader restarts with its new address.
    EXPECT_TRUE(
        waitUntil([&] { return f.reader(1)->address().toString() == QStringLiteral("127.0.156.9"); }, 5000));
}

TEST_F(IpConfigV5, OrdinaryFrameAndFailure)
{
    sim::Fleet &f = startReaders(QStringLiteral("127.0.157.2"));
    TfPrincipale &w = startOnReader(QStringLiteral("127.0.157.2"));
    w.netsetup.FillCommandFields(QStringLiteral(":37:00:02:00"));
    dialogs.clearCalls();
    const int beeps = f.reader(1)->state()["beeps"].toInt(); // the readout ends with one
    EXPECT_TRUE(w.netsetup.bSendCClick());
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Message)->text, QStringLiteral("ok"));
    EXPECT_EQ(f.reader(1)->state()["beeps"].toInt(), beeps + 2);
    EXPECT_FALSE(w.links.udpMode());

    // Data and a P3 typed in hex: a read of 8 bytes at address 0 with no card gives 71.
    w.netsetup.FillCommandFields(QStringLiteral(":11:00:00:08"));
    EXPECT_FALSE(w.netsetup.bSendCClick());
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Message)->text, QStringLiteral("Erreur"));
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Message)->message.kind, ui::MessageKind::Error);
    EXPECT_TRUE(debugStarting(QStringLiteral(">> :FD:01:11:00:00:08:")).size() == 1) << dump().toStdString();
}

} // namespace
