#include <gtest/gtest.h>

#include "support/Printers.h"

#include <QJsonArray>

#include "ui/ControlDump.h"
#include "ui/Controls.h"

TEST(ControlDump, ShowsEveryNamedControlWithItsProperties)
{
    QObject form;
    ui::CheckBox usb(&form, "cbUSB", "USBs");
    ui::Memo memo(&form, "MainMemo");
    ui::Led led(&form, "JvLED6", ui::colors::Red);
    ui::Timer timer(&form, "Timer1", 333, true);
    usb.setEnabled(false);
    memo.append("Démarrage de l'application");

    const QJsonObject dump = ui::dumpControls(&form);
    EXPECT_EQ(dump.size(), 4);
    EXPECT_EQ(dump["cbUSB"]["class"].toString(), "CheckBox");
    EXPECT_EQ(dump["cbUSB"]["caption"].toString(), "USBs");
    EXPECT_FALSE(dump["cbUSB"]["enabled"].toBool());
    EXPECT_FALSE(dump["cbUSB"]["checked"].toBool());
    EXPECT_EQ(dump["MainMemo"]["lines"].toArray().first().toString(), "Démarrage de l'application");
    EXPECT_EQ(dump["JvLED6"]["color"].toString(), "#ff0000");
    EXPECT_EQ(dump["Timer1"]["interval"].toInt(), 333);
}
