/*
 * Builds the Bluetooth page: a form with the high and low power levels, each beside its readout
 * label, a Range track bar, three buttons, and a Wi-Fi row of SSID, masked password and a
 * link-styled label. The form is placed beside the BLE log through createMemoPage.
 */
#include "PageBluetooth.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include "Binders.h"
#include "BoundWidgets.h"
#include "MemoPage.h"
#include "config/ConfigPanel.h"

namespace {

// "Range" 1 to 10 as a track bar.
QSlider *TrackBar(ui::SpinEdit &model, QWidget *parent)
{
    auto *w = new QSlider(Qt::Horizontal, parent);
    w->setObjectName(model.name());
    // The range and the starting value come from the model; after that the two are kept in step in
    // both directions.
    w->setRange(model.minValue(), model.maxValue());
    w->setValue(model.value());
    w->setTickPosition(QSlider::TicksBelow);
    bind::control(model, w);
    QObject::connect(&model, &ui::SpinEdit::valueChanged, w, [w, &model] {
        // The model's value is pushed to the slider only when the two differ, so a value that came
        // from the slider is not set back on it.
        if (w->value() != model.value())
            w->setValue(model.value());
    });
    // Every slider move, by drag or by key, is written to the model at once.
    QObject::connect(w, &QSlider::valueChanged, &model, [&model](int v) { model.setValue(v); });
    return w;
}

QHBoxLayout *LevelRow(ui::SpinEdit &level, ui::Label &hex, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->addWidget(bound::SpinEdit(level, parent));
    // The readout beside each spin box is a label with its own model, Label43 for the high level
    // and Label44 for the low one.
    row->addWidget(bound::Label(hex, parent));
    return row;
}

} // namespace

QWidget *createBluetoothPage(config::ConfigPanel &config, QWidget *parent)
{
    auto *levels = new QFormLayout;
    levels->addRow(QStringLiteral("level high / detect"), LevelRow(config.bleHigh, config.Label43, parent));
    levels->addRow(QStringLiteral("level low / forget"), LevelRow(config.bleLow, config.Label44, parent));
    levels->addRow(QStringLiteral("Range"), TrackBar(config.JvTrackBar1, parent));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bound::Button(config.btnGetLevelBLE, parent));
    buttons->addWidget(bound::Button(config.btnSetLevelBLEAA, parent));
    buttons->addWidget(bound::Button(config.btn7, parent));
    levels->addRow(buttons);

    // The Wi-Fi credentials of the readers of version 6.
    auto *ssid = bound::Edit(config.edtSSID, parent);
    ssid->setPlaceholderText(QStringLiteral("SSID"));
    auto *password = bound::Edit(config.edtPassword, parent);
    password->setEchoMode(QLineEdit::Password);
    password->setPlaceholderText(QStringLiteral("Mot de passe"));
    auto *define = bound::Label(config.Label39, parent);
    // Label39 is styled like a link, in the palette's link colour with underline, and shows a hand
    // cursor.
    define->setCursor(Qt::PointingHandCursor);
    define->setStyleSheet(QStringLiteral("QLabel { color: palette(link); text-decoration: underline; }"));
    auto *wifi = new QHBoxLayout;
    wifi->addWidget(ssid);
    wifi->addWidget(password);
    wifi->addWidget(define);
    levels->addRow(QStringLiteral("Wi-Fi"), wifi);
    // createMemoPage adds the form beside the log and moves these widgets onto the page.
    return createMemoPage(config.tsBluetooth, config.mmoBle, parent, levels);
}
