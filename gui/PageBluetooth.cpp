#include "PageBluetooth.h"

#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

#include "BoundWidgets.h"
#include "MemoPage.h"
#include "config/ConfigPanel.h"

QWidget *createBluetoothPage(config::ConfigPanel &config, QWidget *parent)
{
    auto *levels = new QFormLayout;
    levels->addRow(QStringLiteral("Puissance haute"), bound::SpinEdit(config.bleHigh, parent));
    levels->addRow(QStringLiteral("Puissance basse"), bound::SpinEdit(config.bleLow, parent));
    levels->addRow(bound::Button(config.btnGetLevelBLE, parent));
    return createMemoPage(config.tsBluetooth, config.mmoBle, parent, levels);
}
