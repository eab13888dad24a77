#pragma once
// The link boxes "USBs", "COMs" and "IP" that open the readers' links.
#include <QGroupBox>

class TfPrincipale;

class LinkBox : public QGroupBox {
    Q_OBJECT
public:
    LinkBox(TfPrincipale &form, QWidget *parent = nullptr);
};
