/*
 * Builds a single row widget: the firmware panel's bound button, a "▾" popup-menu button for its
 * menu, two more firmware buttons and the configuration panel's numbering button, with 6-pixel
 * gaps between the groups. The returned widget is parented, so it is deleted with its parent.
 */
#include "FirmwareButtons.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "BoundWidgets.h"
#include "PopupMenuButton.h"
#include "config/ConfigPanel.h"
#include "firmware/FirmwarePanel.h"

QWidget *createFirmwareButtons(firmware::FirmwarePanel &firmware, config::ConfigPanel &config, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("pFirmware"));
    auto *row = new QHBoxLayout(box);
    // No margins and 2-pixel spacing keep the firmware button and its menu arrow close together.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(bound::Button(firmware.bFirmware, box));
    auto *menu = new PopupMenuButton(firmware.pmFirmware, QStringLiteral("▾"), box);
    menu->setObjectName(firmware.pmFirmware.name());
    row->addWidget(menu);
    row->addSpacing(6);
    row->addWidget(bound::Button(firmware.btn5, box));
    row->addWidget(bound::Button(firmware.btn6, box));
    row->addSpacing(6);
    row->addWidget(bound::Button(config.bNum, box));
    return box;
}
