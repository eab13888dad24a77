#pragma once
// The main log ("Journal") and the debug log, each a text view of its memo with the memo
// context menu.
class QWidget;
namespace shell {
class Shell;
}

QWidget *createMainLog(shell::Shell &shell, QWidget *parent);
QWidget *createDebugLog(shell::Shell &shell, QWidget *parent);
