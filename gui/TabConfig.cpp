/*
 * Builds the configuration tab from config::ConfigPanel as a row of group boxes: option check
 * boxes, the configuration page fields with presets beneath them, the centre list, and the reader
 * actions. The panel is kept in config_ for the create helpers. Each helper makes one group box
 * parented to the tab and binds its widgets to the model, and the constructor only arranges them.
 * The helpers read config_, so they must run after it is set, which the initialiser list ensures.
 */
#include "TabConfig.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "Binders.h"
#include "BoundWidgets.h"
#include "LedWidget.h"
#include "RadioGroupWidget.h"
#include "config/ConfigPanel.h"

using namespace bound;

TabConfig::TabConfig(config::ConfigPanel &config, QWidget *parent) : QWidget(parent), config_(config)
{
    setObjectName(config.tsConfig.name());
    auto *row = new QHBoxLayout(this);
    row->addWidget(createOptions());
    auto *middle = new QVBoxLayout;
    middle->addWidget(createPages());
    middle->addWidget(createPresets());
    middle->addStretch(1);
    row->addLayout(middle);
    row->addWidget(createCentres());
    row->addWidget(createActions());
    row->addStretch(1);
}

QGroupBox *TabConfig::createOptions()
{
    auto *group = new QGroupBox(QStringLiteral("Options"), this);
    group->setObjectName(QStringLiteral("gbOptions"));
    auto *grid = new QGridLayout(group);
    grid->setVerticalSpacing(2);
    // Two columns of eight, in the order of the boxes.
    for (int n = 1; n <= 16; ++n)
        grid->addWidget(CheckBox(*config_.cbCfg(n), group), (n - 1) % 8, (n - 1) / 8);
    // Rows 8 and 9 sit below the sixteen boxes: the location box alone, then L and G side by side.
    grid->addWidget(CheckBox(config_.cbLocation, group), 8, 0);
    grid->addWidget(CheckBox(config_.cbCfgL, group), 9, 0);
    grid->addWidget(CheckBox(config_.cbCfgG, group), 9, 1);
    auto *mifare = new RadioGroupWidget(config_.rgMifare, group);
    mifare->setObjectName(config_.rgMifare.name());
    grid->addWidget(mifare, 10, 0, 1, 2);
    // The stretch on the empty row 11 keeps the content at the top when the group is taller than
    // it needs.
    grid->setRowStretch(11, 1);
    return group;
}

QGroupBox *TabConfig::createPages()
{
    auto *group = new QGroupBox(QStringLiteral("Configuration"), this);
    group->setObjectName(QStringLiteral("gbConfigPages"));
    auto *form = new QFormLayout(group);
    QLineEdit *page0 = Edit(config_.eDataCfg, group);
    // Shown as six colon-separated pairs of hex digits.
    page0->setInputMask(QStringLiteral("HH:HH:HH:HH:HH:HH;_"));
    // The text is written again after the mask is set, so the model's current value is shown in
    // the masked format.
    page0->setText(config_.eDataCfg.text());
    form->addRow(QStringLiteral("Config"), page0);
    form->addRow(QStringLiteral("Gache 1 (s)"), SpinEdit(config_.eGache1, group));
    form->addRow(QStringLiteral("Gache 2 (s)"), SpinEdit(config_.eGache2, group));
    QLineEdit *leds = Edit(config_.eLeds, group);
    leds->setMaximumWidth(60);
    form->addRow(QStringLiteral("LEDs"), leds);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button(config_.bWriteCfg, group));
    buttons->addWidget(Button(config_.btnLEDs, group));
    form->addRow(buttons);
    form->addRow(CheckBox(config_.chkReboot, group));
    return group;
}

QGroupBox *TabConfig::createPresets()
{
    auto *group = new QGroupBox(QStringLiteral("Préréglages"), this);
    group->setObjectName(QStringLiteral("gbPresets"));
    auto *grid = new QGridLayout(group);
    // Each preset button is paired with its LED. The loop puts the button in column 0 and the LED
    // in column 1 of the same row, in array order.
    const std::pair<ui::Button *, ui::Led *> presets[] = {
        {&config_.btnLectSHT, &config_.chipPresetLed},
        {&config_.btnLectTSP, &config_.turnstilePresetLed},
        {&config_.btnLectEcran, &config_.displayPresetLed},
    };
    int row = 0;
    for (const auto &[button, led] : presets) {
        grid->addWidget(Button(*button, group), row, 0);
        auto *light = new LedWidget(*led, group);
        light->setObjectName(led->name());
        // The LED is centred vertically against its button.
        grid->addWidget(light, row, 1, Qt::AlignVCenter);
        ++row;
    }
    return group;
}

QGroupBox *TabConfig::createCentres()
{
    auto *group = new QGroupBox(config_.pCentres.caption(), this);
    group->setObjectName(config_.pCentres.name());
    // The caption is read once here, at construction, while the binding attaches the group to the
    // model's pCentres.
    bind::control(config_.pCentres, group);
    auto *column = new QVBoxLayout(group);
    auto *list = new QPlainTextEdit(group);
    list->setObjectName(config_.mCentres.name());
    // The list is kept narrow at 110 pixels, with buttons to write and reset the centres beneath
    // it.
    list->setMaximumWidth(110);
    bind::memo(config_.mCentres, list);
    column->addWidget(list, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button(config_.bWriteCfg3, group));
    buttons->addWidget(Button(config_.bRazCentres, group));
    column->addLayout(buttons);
    return group;
}

QGroupBox *TabConfig::createActions()
{
    auto *group = new QGroupBox(QStringLiteral("Actions lecteur"), this);
    group->setObjectName(QStringLiteral("gbReaderActions"));
    auto *column = new QVBoxLayout(group);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button(config_.bBips, group));
    buttons->addWidget(CheckBox(config_.cbBip, group));
    column->addLayout(buttons);

    auto *strike = new QFormLayout;
    strike->addRow(QStringLiteral("Temps de gache"), SpinEdit(config_.strikeTime, group));
    strike->addRow(QStringLiteral("Délai gache (ms)"), SpinEdit(config_.strikeDelay, group));
    column->addLayout(strike);
    // The strike unit group sits between the timing fields and the strike button, with the strike
    // choice group below that button.
    auto *unit = new RadioGroupWidget(config_.rgGacheMul, group);
    unit->setObjectName(config_.rgGacheMul.name());
    column->addWidget(unit);
    column->addWidget(Button(config_.bGache, group));
    auto *choice = new RadioGroupWidget(config_.rgGache, group);
    choice->setObjectName(config_.rgGache.name());
    column->addWidget(choice);

    // The reader menu (reboot, bootloader, preset writes) drops down from the reader list.
    column->addWidget(Button(config_.bootloaderButton, group));
    // The stretch keeps the actions packed at the top of the column.
    column->addStretch(1);
    return group;
}
