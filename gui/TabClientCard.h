#pragma once
// The "Carte Client/Admin" tab.
class QWidget;

namespace cards {
class CardsPanel;
}

QWidget *createClientCardTab(cards::CardsPanel &cards, QWidget *parent);
