/*
 * These tests check that dumping a form gives a JSON object keyed by each child control's object
 * name. Each entry holds the control's class name and its properties. A secret edit field's text
 * is masked wherever it would show in the dump.
 */
#include <gtest/gtest.h>

#include "support/Printers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "ui/ControlDump.h"
#include "ui/Controls.h"

TEST(ControlDump, ShowsEveryNamedControlWithItsProperties)
{
    // The form is the parent of the four controls below, and only these children are expected in
    // the dump.
    QObject form;
    ui::CheckBox usb(&form, "cbUSB", "USBs");
    ui::Memo memo(&form, "MainMemo");
    ui::Led led(&form, "JvLED6", ui::colors::Red);
    ui::Timer timer(&form, "Timer1", 333, true);
    usb.setEnabled(false);
    memo.append("Démarrage de l'application");

    const QJsonObject dump = ui::dumpControls(&form);
    // One key per named child: the checkbox, memo, LED and timer make four.
    EXPECT_EQ(dump.size(), 4);
    EXPECT_EQ(dump["cbUSB"]["class"].toString(), "CheckBox");
    EXPECT_EQ(dump["cbUSB"]["caption"].toString(), "USBs");
    EXPECT_FALSE(dump["cbUSB"]["enabled"].toBool());
    // The checkbox was never checked, so the dump shows the unchecked default.
    EXPECT_FALSE(dump["cbUSB"]["checked"].toBool());
    EXPECT_EQ(dump["MainMemo"]["lines"].toArray().first().toString(), "Démarrage de l'application");
    // Colors are written as lower-case "#rrggbb" names, so colors::Red is expected as "#ff0000".
    EXPECT_EQ(dump["JvLED6"]["color"].toString(), "#ff0000");
    EXPECT_EQ(dump["Timer1"]["interval"].toInt(), 333);
}

// A password field's text never reaches the dump (support files are sent around).
TEST(ControlDump, HidesASecretText)
{
    QObject form;
    ui::Edit ssid(&form, "edtSSID");
    ui::Edit password(&form, "edtPassword");
    ssid.setPlaceholder("SSID");
    password.setPlaceholder("Mot de passe");
    password.setSecret(true);
    // This dump is taken before any text is set: an empty secret field dumps as an empty string,
    // not as the "***" mask.
    const QJsonObject empty = ui::dumpControls(&form);
    EXPECT_EQ(empty["edtPassword"]["text"].toString(), "");
    ssid.setText("SALLE-A");
    password.setText("le-vrai-secret");
    const QJsonObject dump = ui::dumpControls(&form);
    EXPECT_EQ(dump["edtSSID"]["text"].toString(), "SALLE-A");
    EXPECT_EQ(dump["edtSSID"]["placeholder"].toString(), "SSID");
    // Once the field has text, it is replaced by the fixed mask "***", whatever the real length.
    EXPECT_EQ(dump["edtPassword"]["text"].toString(), "***");
    EXPECT_TRUE(dump["edtPassword"]["secret"].toBool());
    // This searches the whole serialized JSON, not just the text field, so the secret must not
    // leak through any other key.
    EXPECT_FALSE(QJsonDocument(dump).toJson().contains("le-vrai-secret"));
}
