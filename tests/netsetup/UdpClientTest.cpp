// The "UDP client" tab without a reader: the MAC field, the address fields and the data of
// the IP configuration frame they give, the command presets, the MAC check, the IP wizard
// and its page flow, "IP Config (V5)" on an older reader.
#include "NetSetupWindow.h"

#include "netsetup/TfrmWizard.h"
#include "ui/Menu.h"

namespace {

using netsetup::TfrmWizard;

// Background of fields whose content cannot be used, such as a MAC without six bytes or an address
// outside this computer's network.
constexpr ui::Color kLightRed = ui::Color::rgb(0xFF, 0xAA, 0xAA);

class UdpClient : public NetSetupWindow {
protected:
    void SetUp() override
    {
        NetSetupWindow::SetUp();
        start();
        standOn(QStringLiteral("192.168.0.20"));
    }
};

// eMac rewrites what is typed, colours it by usability, and reports each check through
// targetMacChecked.
TEST_F(UdpClient, MacFieldRule)
{
    struct Case {
        const char *typed;
        const char *shown;
        bool usable;
    };
    // Dashes become colons and a leading colon is added. Six bytes are needed: "00:CC:03" has
    // three, so it stays as typed and unusable, like "MAC" and the empty text.
    const Case cases[] = {
        {"00-CC-03-EA-F5-51", ":00:CC:03:EA:F5:51", true},
        {":02:52:53:00:00:01", ":02:52:53:00:00:01", true},
        {"MAC", "MAC", false},
        {"", "", false},
        {"00:CC:03", "00:CC:03", false},
    };
    QStringList checked;
    // Records each check as mac plus "+" or "-"; checked.last() is the most recent one.
    QObject::connect(&form->events, &engine::Events::targetMacChecked, form,
                     [&](const QString &mac, bool usable) { checked << mac + (usable ? "+" : "-"); });
    for (const Case &c : cases) {
        form->readers.eMac.setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(form->readers.eMac.text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(form->readers.eMac.color(), c.usable ? ui::colors::Default : kLightRed) << c.typed;
        EXPECT_EQ(checked.last(), QString::fromLatin1(c.shown) + (c.usable ? "+" : "-")) << c.typed;
        // The echo test's UDP box names the module it reaches.
        EXPECT_EQ(form->tools.cbEchoUDP.caption(),
                  QStringLiteral("UDP [%1]").arg(QString::fromLatin1(c.shown)))
            << c.typed;
    }
    // A MAC chosen in the list of the search becomes the target.
    form->readers.lbMacs.setItems({QStringLiteral("02-52-53-00-00-07")});
    // Picking an entry in the search list copies it into eMac in the rewritten form, with colons.
    form->readers.lbMacs.select(0);
    EXPECT_EQ(form->readers.eMac.text(), QStringLiteral(":02:52:53:00:00:07"));
}

// Dotted addresses shown as hex, and the configuration frame built from them.
TEST_F(UdpClient, AddressFieldsGiveTheConfigurationFrame)
{
    netsetup::NetSetupPanel &n = form->netsetup;
    form->readers.eMac.setText(QStringLiteral("00-CC-03-EA-F5-51"));
    n.eIPfixe.setText(QStringLiteral("192.168.0.9"));
    n.eMask.setText(QStringLiteral("255.255.0.0"));
    n.eGateway.setText(QStringLiteral("192.168.0.254"));
    // Each octet becomes two hex digits: 192 is C0, 168 is A8, 0 is 00 and 9 is 09.
    EXPECT_EQ(n.ipHex.text(), QStringLiteral(":C0:A8:00:09"));
    EXPECT_EQ(n.maskHex.text(), QStringLiteral(":FF:FF:00:00"));
    EXPECT_EQ(n.gatewayHex.text(), QStringLiteral(":C0:A8:00:FE"));
    EXPECT_EQ(n.eIPfixe.color(), ui::colors::Default); // this computer's network
    // The frame holds the MAC, the IP, the mask and the gateway bytes in that order, followed by a
    // final :00.
    EXPECT_EQ(n.frameText.text(),
              QStringLiteral(":A9:03:00:20:00:00:CC:03:EA:F5:51:C0:A8:00:09:FF:FF:00:00:C0:A8:00:FE:00"));
    EXPECT_EQ(n.lCnt.caption(), QStringLiteral("20"));

    // Unticking "IP Fixe" makes the data start with :01, followed by the MAC.
    n.cbIpFix.click(); // DHCP
    EXPECT_TRUE(n.eData2.text().startsWith(QStringLiteral(":01:00:CC")));
    // Another network than this computer's: light red.
    n.eIPfixe.setText(QStringLiteral("192.168.5.9"));
    EXPECT_EQ(n.eIPfixe.color(), kLightRed);
}

TEST_F(UdpClient, PresetsOfTheCommandMenu)
{
    const std::pair<const char *, const char *> presets[] = {
        {"Synchro", ":E0:00:00:00"},      {"Carte?", ":64:00:00:00"},  {"Read 8o@0", ":11:00:00:08"},
        {"Reboot", ":01:00:00:00"},       {"Bip", ":37:00:02:00"},     {"Gache 1s ok", ":34:00:01:00"},
        {"Gache 0s nok", ":34:01:00:00"}, {"Listage", ":54:00:00:00"},
    };
    // A preset missing from the menu fails the ASSERT at its own caption.
    for (const auto &[caption, frame] : presets) {
        ui::MenuItem *item = form->readers.pmCommandes.itemByCaption(QString::fromUtf8(caption));
        ASSERT_NE(item, nullptr) << caption;
        item->click();
        EXPECT_EQ(form->netsetup.frameText.text(), QString::fromLatin1(frame)) << caption;
    }
    EXPECT_NE(form->readers.pmReaderActions.itemByCaption(QStringLiteral("IP Config (V5)")), nullptr);
}

// Each preset once, in the order the technicians' documentation lists them.
TEST_F(UdpClient, CommandMenuListsEachPresetOnceInOrder)
{
    // The menu's items in the order they are shown.
    QStringList captions;
    for (const ui::MenuItem *item : form->readers.pmCommandes.items())
        captions << item->caption();
    EXPECT_EQ(captions, (QStringList{"Bip", "Gache 1s ok", "Gache 0s nok", "Synchro", "Listage", "Carte?",
                                     "Read 8o@0", "Reboot"}));
}

// MacCheck refuses when no usable MAC is set, asks when the configuration data carry another MAC,
// and passes silently when the two match.
TEST_F(UdpClient, MacCheck)
{
    netsetup::NetSetupPanel &n = form->netsetup;
    form->readers.eMac.setText(QStringLiteral("MAC"));
    // FillCommandFields loads a frame into the command fields, as choosing a preset does.
    n.FillCommandFields(QStringLiteral(":37:00:02:00"));
    EXPECT_FALSE(n.MacCheck());
    ASSERT_EQ(dialogs.count(ui::DialogCall::Type::Message), 1);
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Message)->text, QStringLiteral("Pas d'adresse MAC"));
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Message)->message.kind, ui::MessageKind::Error);
    // "send UDP" refuses at once and is usable again.
    n.bSendUDP.click();
    // The button is enabled again and no "udp>" line was logged, so nothing went out.
    EXPECT_TRUE(n.bSendUDP.enabled());
    EXPECT_TRUE(debugStarting(QStringLiteral("udp>")).isEmpty());

    // The configuration data carry another MAC: the reader would take it as its own.
    form->readers.eMac.setText(QStringLiteral(":00:CC:03:EA:F5:51"));
    // The MAC in the data ends in F5:99, while the target ends in F5:51.
    n.FillCommandFields(
        QStringLiteral(":A9:03:00:20:00:00:CC:03:EA:F5:99:C0:A8:00:09:FF:FF:FF:00:00:00:00:00:00"));
    dialogs.clearCalls();
    // A Cancel answer makes MacCheck return false; the Ok answer below makes it return true.
    dialogs.answerCancel();
    EXPECT_FALSE(n.MacCheck());
    ASSERT_EQ(dialogs.count(ui::DialogCall::Type::Message), 1);
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Message)->text,
              QStringLiteral("ATTENTION ! Vous allez reprogrammer l'adresse MAC du lecteur\r\ncontinuer ?"));
    dialogs.answer(ui::DialogButton::Ok);
    EXPECT_TRUE(n.MacCheck());
    // The same MAC in any case: no question.
    dialogs.clearCalls();
    // Lower case against the upper case in the data: the comparison ignores case.
    form->readers.eMac.setText(QStringLiteral(":00:cc:03:ea:f5:99"));
    n.FillCommandFields(
        QStringLiteral(":A9:03:00:20:00:00:CC:03:EA:F5:99:C0:A8:00:09:FF:FF:FF:00:00:00:00:00:00"));
    EXPECT_TRUE(n.MacCheck());
    EXPECT_EQ(dialogs.count(ui::DialogCall::Type::Message), 0);
}

// The wizard on its own: in fixed mode, pages Welcome to End are reached by Next, one page per
// click.
TEST(TfrmWizard, PageFlow)
{
    TfrmWizard w;
    EXPECT_EQ(w.page(), TfrmWizard::Welcome);
    EXPECT_FALSE(w.backButton.enabled());
    EXPECT_FALSE(w.finishButton.enabled());
    EXPECT_TRUE(w.fixed());
    QList<int> pages;
    // The page is recorded before each of the six clicks, so the sixth click, made on the last
    // page, adds no new page.
    for (int i = 0; i < 6; ++i) {
        pages << w.page();
        w.nextButton.click();
    }
    EXPECT_EQ(pages, (QList<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(w.finishButton.enabled());
    EXPECT_FALSE(w.nextButton.enabled());

    // "Dynamique (dhcp)": from the choice straight to the last page, and back.
    TfrmWizard d;
    d.nextButton.click();
    // Choosing index 1 makes Next skip the address, mask and gateway pages.
    d.rgWMode.click(1);
    d.nextButton.click();
    EXPECT_EQ(d.page(), TfrmWizard::End);
    d.backButton.click();
    EXPECT_EQ(d.page(), TfrmWizard::Mode);
    // Finish does nothing away from the last page.
    d.finishButton.click(); // only on the last page
    EXPECT_FALSE(d.finished());
    d.nextButton.click();
    d.finishButton.click();
    EXPECT_TRUE(d.accepted());
    EXPECT_EQ(TfrmWizard::title(TfrmWizard::Gateway), QStringLiteral("Passerelle"));
    EXPECT_EQ(
        TfrmWizard::subtitle(TfrmWizard::End),
        QStringLiteral(
            "Cliquez sur Finish pour valider\r\npuis sur Send pour envoyer la configuration au lecteur"));
}

// bWizardClick shows the wizard through ShowWizard and copies what it returns into the panel.
TEST_F(UdpClient, WizardFillsTheConfiguration)
{
    netsetup::NetSetupPanel &n = form->netsetup;
    form->readers.eMac.setText(QStringLiteral(":00:CC:03:EA:F5:51"));
    form->links.eAddrIpLect.setText(QStringLiteral("192.168.0.50"));
    QString caption;
    QString proposed;
    const QString before = n.eIPfixe.text();
    // ShowWizard takes the place of showing the dialog: it drives the wizard and returns whether
    // it was accepted.
    n.ShowWizard = [&](TfrmWizard &w) {
        caption = w.caption;
        proposed = w.eWIPfixe.text();
        // Welcome, then Mode, then the address page.
        for (int i = 0; i < 2; ++i)
            w.nextButton.click();
        w.eWIPfixe.setText(QStringLiteral("192.168.0.77"));
        w.nextButton.click();
        w.eWMask.setText(QStringLiteral("255.255.255.128"));
        w.nextButton.click();
        w.eWGateway.setText(QStringLiteral("192.168.0.1"));
        w.nextButton.click();
        w.finishButton.click();
        return w.accepted();
    };
    EXPECT_TRUE(n.bWizardClick());
    EXPECT_EQ(caption, QStringLiteral("Assistant [192.168.0.50 - :00:CC:03:EA:F5:51]"));
    EXPECT_EQ(proposed, before);
    EXPECT_TRUE(n.cbIpFix.checked());
    EXPECT_EQ(n.frameText.text(),
              QStringLiteral(":A9:03:00:20:00:00:CC:03:EA:F5:51:C0:A8:00:4D:FF:FF:FF:80:C0:A8:00:01:00"));
    EXPECT_TRUE(n.bWizard.enabled());

    // DHCP: "IP Fixe" unticked, the data start with 01.
    n.ShowWizard = [](TfrmWizard &w) {
        w.nextButton.click();
        w.rgWMode.click(1);
        w.nextButton.click();
        w.finishButton.click();
        return w.accepted();
    };
    EXPECT_TRUE(n.bWizardClick());
    EXPECT_FALSE(n.cbIpFix.checked());
    EXPECT_TRUE(n.eData2.text().startsWith(QStringLiteral(":01:00:CC:03:EA:F5:51")));

    // "Annuler": nothing to send.
    n.ShowWizard = [](TfrmWizard &w) {
        w.cancelButton.click();
        return w.accepted();
    };
    // A cancelled wizard clears eData2.
    EXPECT_FALSE(n.bWizardClick());
    EXPECT_TRUE(n.eData2.text().isEmpty());
    // Step 4 has nothing to send then.
    EXPECT_FALSE(n.bStep4Click().received);
    EXPECT_TRUE(debugStarting(QStringLiteral("udp>")).isEmpty());
}

// The wizard's ping tests its own address, which is copied into the tab even though the wizard is
// then cancelled.
TEST_F(UdpClient, WizardPingTestsTheAddressInTheTab)
{
    netsetup::NetSetupPanel &n = form->netsetup;
    form->readers.eMac.setText(QStringLiteral(":00:CC:03:EA:F5:51"));
    n.ShowWizard = [](TfrmWizard &w) {
        w.nextButton.click();
        w.nextButton.click();
        w.eWIPfixe.setText(QStringLiteral("127.0.0.1"));
        w.btnWPing.click();
        w.cancelButton.click();
        return false;
    };
    n.bWizardClick();
    EXPECT_EQ(n.eIPfixe.text(), QStringLiteral("127.0.0.1"));
    const ui::DialogCall *box = dialogs.last(ui::DialogCall::Type::Message);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text == QStringLiteral("L'IP 127.0.0.1 a répondu") ||
                box->text == QStringLiteral("Pas de réponse de l'IP 127.0.0.1"))
        << box->text.toStdString();
    EXPECT_TRUE(n.btnPing.enabled());
}

// Build 499 is refused with a message, and the sender is not left busy.
TEST_F(UdpClient, IpConfigV5RefusesOlderReaders)
{
    ReaderIdentity older;
    older.build = 499;
    form->readers.state.identity = older;
    form->readers.pmReaderActions.itemByCaption(QStringLiteral("IP Config (V5)"))->click();
    ASSERT_NE(dialogs.last(ui::DialogCall::Type::Message), nullptr);
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Message)->text, QStringLiteral("lecteur v5 seulement"));
    EXPECT_FALSE(form->links.send.busy);
}

TEST_F(UdpClient, ShowingTheTabSearchesWhenNoMacIsKnown)
{
    form->links.cbIP.setChecked(true);
    form->shell.mainPages.setActivePage(&form->netsetup.tsUdpClient);
    // The search ran (on this computer's network, which the guard keeps closed here).
    EXPECT_EQ(debugStarting(QStringLiteral("recherche lecteur - broadcast 192.168.0.255")).size(), 1)
        << dump().toStdString();
    form->shell.mainPages.setActivePageIndex(0);
    form->readers.lbMacs.setItems({QStringLiteral("02-52-53-00-00-01")});
    form->shell.mainPages.setActivePage(&form->netsetup.tsUdpClient);
    EXPECT_EQ(debugStarting(QStringLiteral("recherche lecteur - broadcast")).size(), 1);
}

// Step six goes back to the first page and leaves the scan button usable.
TEST_F(UdpClient, StepSixShowsTheFirstPageAndScans)
{
    form->shell.mainPages.setActivePage(&form->netsetup.tsUdpClient);
    form->netsetup.btn13.click();
    EXPECT_EQ(form->shell.mainPages.activePageIndex(), 0);
    EXPECT_TRUE(mainHas(QString()));
    EXPECT_TRUE(form->readers.bScanIP.enabled());
}

} // namespace
