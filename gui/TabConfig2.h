#pragma once
// The "Config2" tab: the card types the reader accepts, with its banner, the read and write
// buttons, and the notice shown for readers that have no card types.
#include <QWidget>

class TfPrincipale;

class TabConfig2 : public QWidget {
    Q_OBJECT
public:
    TabConfig2(TfPrincipale &form, QWidget *parent = nullptr);
};
