// The centres, numbering, Wi-Fi and Bluetooth commands open the selected reader's link
// first: after the active link was dropped (a UDP exchange leaves none), they still reach
// the reader, over its own link.
#include <QTimer>

#include <functional>

#include "ConfigFixture.h"

TEST_F(ConfigFixture, RadioAndCentresCommandsOpenTheSelectedReadersLink)
{
    selectReader(QStringLiteral("127.0.77.61"));
    TfPrincipale &f = *form;
    config::ConfigPanel &c = f.config;
    struct Case {
        const char *name;
        quint8 ins;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"Ecrire (centres)", 0xA9,
         [&] {
             c.mCentres.setText(QStringLiteral("0001"));
             c.bWriteCfg3.click();
         }},
        {"RAZ (centres)", 0xA9, [&] { c.bRazCentres.click(); }},
        {"Numéroter", 0x64,
         [&] {
             dialogs.answer(QStringLiteral("5"));
             dialogs.push(ui::ScriptedAnswer::cancelProgressAt(2));
             c.bNumClick();
         }},
        {"Définir SSID", 0xA9,
         [&] {
             c.edtSSID.setText(QStringLiteral("maison"));
             c.edtPassword.setText(QStringLiteral("secret"));
             c.Label39Click();
         }},
        {"définir levels", 0xA9, [&] { c.btnSetLevelBLEAAClick(); }},
        {"lire (levels)", 0x15, [&] { c.btnGetLevelBLE.click(); }},
        {"AA activer ble", 0xA6,
         [&] {
             // The IP link box ticked (the entry was added by hand); the version is not a
             // gros/aa's, so the technician confirms.
             f.links.cbIP.setChecked(true);
             dialogs.push(ui::ScriptedAnswer::withButton(ui::DialogButton::Yes));
             c.btn7Click();
         }},
    };
    for (const Case &k : cases) {
        f.links.setLinkKind(LINK_NONE);
        received->clear();
        k.run();
        EXPECT_FALSE(received->withIns(k.ins).isEmpty()) << k.name << "\n"
                                                         << f.shell.MemoDebug.text().toStdString();
        EXPECT_EQ(f.links.linkKind(), LINK_IP) << k.name;
    }
}

// The Bluetooth and centres buttons start nothing inside the wait of another command: they
// refuse, and the command that waits gets its own answer.
TEST_F(ConfigFixture, BluetoothAndCentresRefuseInsideAnotherCommandsWait)
{
    selectReader(QStringLiteral("127.0.77.62"));
    TfPrincipale &f = *form;
    config::ConfigPanel &c = f.config;
    ASSERT_EQ(fleet->execute(QStringLiteral("fault 1 delay 600 on 0x37")), QStringLiteral("ok"));
    c.mCentres.setText(QStringLiteral("0001"));
    QTimer::singleShot(0, form, [&] {
        c.btnGetLevelBLE.click();
        c.btnSetLevelBLEAA.click();
        c.bWriteCfg3.click();
    });
    const engine::Answer beep = f.links.SendToReader(0x37, 0, 1);
    EXPECT_TRUE(beep.ok) << f.shell.MemoDebug.text().toStdString();
    for (const char *job : {"lecture des niveaux Bluetooth", "écriture des niveaux Bluetooth",
                            "écriture des centres autorisés"})
        EXPECT_EQ(mainLines(QStringLiteral("Commande refusée (une commande attend sa réponse) : ") +
                            QString::fromUtf8(job))
                      .size(),
                  1)
            << job;
    EXPECT_TRUE(received->withIns(0x15).isEmpty());
    EXPECT_TRUE(received->withIns(0xA9).isEmpty());
    EXPECT_TRUE(received->withIns(0xA6).isEmpty());
}
