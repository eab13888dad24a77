#pragma once
// The "Carte Client/Admin" tab: the card presented or read, the client and administrator
// cards, the options of a passage, the configuration card and the encoding tabs.
class QWidget;

namespace cards {
class CardsPanel;
}

QWidget *createClientCardTab(cards::CardsPanel &cards, QWidget *parent);
