#pragma once
// The window's questions asked in the terminal: a message box prints its text and its
// buttons and reads the answer from standard input; an input box reads one line. With
// "assume yes" nothing is read: each box takes its default button (the first one) and
// each input box its proposed text, unless an answer was queued for it (push()). Splash
// windows, alerts and progress dialogs behave as the scripted dialogs do (nothing shown,
// progress runs to its end).
#include <QTextStream>

#include "ui/ScriptedDialogs.h"

namespace cli {

class TerminalDialogs : public ui::ScriptedDialogs {
public:
    TerminalDialogs(QTextStream &out, bool assumeYes);

    // A yes/no question of the command itself ("[o/N]"); false on anything but yes, and on
    // the end of input. With "assume yes": true.
    bool confirm(const QString &question);

    ui::DialogButton message(const ui::MessageRequest &request) override;
    QString inputBox(const QString &title, const QString &prompt, const QString &defaultText) override;
    std::optional<QString> inputQuery(const QString &title, const QString &prompt,
                                      const QString &defaultText) override;

private:
    std::optional<QString> readLine();
    QTextStream &out_;
    QTextStream in_;
    bool assumeYes_;
};

} // namespace cli
