#pragma once
// The "Parc" tab: the inventory table with the readers to check, the reader a profile is
// saved from, the profile and the backup folder, the fleet buttons and their log.
#include <QWidget>

namespace parc {
class ParcPanel;
}

QWidget *createParcTab(parc::ParcPanel &parc, QWidget *parent);
