#pragma once
// The main log ("Journal") and the debug log, each a text view of its memo with the memo
// context menu.
class QWidget;
class TfPrincipale;

QWidget *createMainLog(TfPrincipale &form, QWidget *parent);
QWidget *createDebugLog(TfPrincipale &form, QWidget *parent);
