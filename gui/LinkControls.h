#pragma once
// The links beside the link boxes: "RefreshUSB", the LEDs "Lect. IP" and "Lect. COM" (a
// click on a LED or its label opens its connection dialog), the reader address and number,
// the synchronisation buttons and the last response time.
#include <QWidget>

class TfPrincipale;

class LinkControls : public QWidget {
    Q_OBJECT
public:
    LinkControls(TfPrincipale &form, QWidget *parent = nullptr);
};
