#pragma once
// The "Encod. MF" tab: blank Mifare cards encoded for a centre, one after the other, and
// the card reset "Raz".
class QWidget;

namespace cards {
class CardsPanel;
}

QWidget *createEncodMFTab(cards::CardsPanel &cards, QWidget *parent);
