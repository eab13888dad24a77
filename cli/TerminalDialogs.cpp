/*
 * Answers the engine's dialogs in the terminal by building on ScriptedDialogs: each interactive
 * method reads a line from stdin, turns it into a queued scripted answer (push, answer or
 * answerCancel), then calls the base method, which consumes that answer as it would a scripted
 * one. With "assume yes", or when answers are already queued, nothing is read and the base
 * decides. readLine flushes the prompt first and returns nullopt at the end of input, which every
 * caller maps to a cancel or fallback answer instead of blocking again.
 */
#include "TerminalDialogs.h"

#include <QIODevice>

#include <cstdio>

namespace cli {

namespace {

// The French word a technician types for a button, and the button names of the prompt.
struct ButtonWord {
    ui::DialogButton button;
    const char *word;
};
// Table order fixes the order of the choices in the prompt; matching a typed word is
// case-insensitive.
const ButtonWord kWords[] = {
    {ui::DialogButton::Ok, "OK"},
    {ui::DialogButton::Cancel, "Annuler"},
    {ui::DialogButton::Yes, "Oui"},
    {ui::DialogButton::No, "Non"},
    {ui::DialogButton::Abort, "Abandonner"},
    {ui::DialogButton::Retry, "Réessayer"},
    {ui::DialogButton::Ignore, "Ignorer"},
    {ui::DialogButton::All, "Tous"},
    {ui::DialogButton::YesToAll, "Oui pour tous"},
    {ui::DialogButton::NoToAll, "Non pour tous"},
    {ui::DialogButton::Close, "Fermer"},
};

} // namespace

TerminalDialogs::TerminalDialogs(QTextStream &out, bool assumeYes)
    : out_(out),
      in_(stdin, QIODevice::ReadOnly),
      assumeYes_(assumeYes)
{
}

std::optional<QString> TerminalDialogs::readLine()
{
    // The prompt is written without a newline, so it must be flushed before the blocking read.
    out_.flush();
    QString line;
    if (!in_.readLineInto(&line))
        return std::nullopt;
    return line.trimmed();
}

bool TerminalDialogs::confirm(const QString &question)
{
    // The prompt is printed even with "assume yes", and the "o" is echoed, so the transcript shows
    // the question and its answer.
    out_ << question << " [o/N] ";
    if (assumeYes_) {
        out_ << "o" << Qt::endl;
        return true;
    }
    const std::optional<QString> answer = readLine();
    // At end of input the line is ended so the next output starts on a fresh line; the answer then
    // counts as no.
    if (!answer)
        out_ << Qt::endl;
    // Only "o" or "oui" in any case is yes: "Oui" gives true, "y" or "yes" gives false.
    return answer && (answer->compare(QLatin1String("o"), Qt::CaseInsensitive) == 0 ||
                      answer->compare(QLatin1String("oui"), Qt::CaseInsensitive) == 0);
}

ui::DialogButton TerminalDialogs::message(const ui::MessageRequest &request)
{
    // Answers queued by the command come first, as for the scripted dialogs.
    if (assumeYes_ || pendingAnswers() > 0) {
        // The base chooses the button, from a queued answer or its default, and it is printed
        // after the text as "-> name".
        const ui::DialogButton answer = ScriptedDialogs::message(request);
        out_ << request.text << Qt::endl << "-> " << ui::buttonName(answer) << Qt::endl;
        return answer;
    }
    QStringList choices;
    for (const ButtonWord &w : kWords)
        if (request.buttons.testFlag(w.button))
            choices << QString::fromUtf8(w.word);
    out_ << request.text << Qt::endl;
    // At end of input the box is cancelled when Cancel is offered, otherwise it takes its default
    // button.
    const ui::DialogButton fallback = request.buttons.testFlag(ui::DialogButton::Cancel)
                                          ? ui::DialogButton::Cancel
                                          : ui::defaultAnswer(request);
    for (;;) {
        out_ << '[' << choices.join(QLatin1Char('/')) << "] ";
        const std::optional<QString> line = readLine();
        if (!line) {
            out_ << Qt::endl;
            push(ui::ScriptedAnswer::withButton(fallback));
            return ScriptedDialogs::message(request);
        }
        // An empty line (Enter alone) takes the default button.
        if (line->isEmpty()) {
            push(ui::ScriptedAnswer::withButton(ui::defaultAnswer(request)));
            return ScriptedDialogs::message(request);
        }
        // Only words of buttons the box offers match; anything else falls through and the prompt
        // is shown again.
        for (const ButtonWord &w : kWords)
            if (request.buttons.testFlag(w.button) &&
                line->compare(QString::fromUtf8(w.word), Qt::CaseInsensitive) == 0) {
                push(ui::ScriptedAnswer::withButton(w.button));
                return ScriptedDialogs::message(request);
            }
    }
}

QString TerminalDialogs::inputBox(const QString &title, const QString &prompt, const QString &defaultText)
{
    const std::optional<QString> typed = inputQuery(title, prompt, defaultText);
    // A cancelled query (nullopt) gives back the proposed text.
    return typed ? *typed : defaultText;
}

std::optional<QString> TerminalDialogs::inputQuery(const QString &title, const QString &prompt,
                                                   const QString &defaultText)
{
    // Reads only when nothing decides for the user; end of input queues a cancel and an empty line
    // keeps the proposed text.
    if (!assumeYes_ && pendingAnswers() == 0) {
        out_ << title << " - " << prompt << " [" << defaultText << "] ";
        const std::optional<QString> line = readLine();
        if (!line) {
            out_ << Qt::endl;
            answerCancel();
        } else {
            answer(line->isEmpty() ? defaultText : *line);
        }
    }
    // Consumes the answer queued just above, or an earlier queued one, or applies the base
    // default.
    return ScriptedDialogs::inputQuery(title, prompt, defaultText);
}

} // namespace cli
