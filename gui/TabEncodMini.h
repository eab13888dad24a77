#pragma once
// The "Encod. mini" tab: the reader encodes (or undoes the encoding of) a Mifare card with
// its own keys; "Init" and "Fin" turn the automatic synchronisation and readout off and on.
class QWidget;

namespace cards {
class CardsPanel;
}

QWidget *createEncodMiniTab(cards::CardsPanel &cards, QWidget *parent);
