#pragma once
// The "Options - Log" tab: the switches of the logs.
#include <QWidget>

class TfPrincipale;

class TabOptionsLog : public QWidget {
    Q_OBJECT
public:
    TabOptionsLog(TfPrincipale &form, QWidget *parent = nullptr);
};
