/*
 * Multi-line text model stored as one string per line. Every edit path emits its specific signal
 * followed by changed(). Operations that leave nothing behind go through clear(), so views see
 * cleared() instead of reset() or trimmed().
 */
#include "ui/Memo.h"

#include <QRegularExpression>

namespace ui {

Memo::Memo(QObject *parent, const QString &name) : Control(parent, name) {}

QStringList Memo::splitLines(const QString &text)
{
    // CRLF is tried first, so "a\r\nb" gives ["a", "b"] and not an extra empty line. A trailing
    // break gives an empty last piece: "a\n" gives ["a", ""].
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    return text.split(breaks);
}

void Memo::append(const QString &text)
{
    // Text without breaks skips the regex split.
    if (!text.contains(u'\n') && !text.contains(u'\r')) {
        lines_.append(text);
        emit lineAppended(text);
        emit changed();
        return;
    }
    for (const QString &piece : splitLines(text)) {
        lines_.append(piece);
        emit lineAppended(piece);
        emit changed();
    }
}

void Memo::clear()
{
    // Clearing an empty memo emits nothing.
    if (lines_.isEmpty())
        return;
    lines_.clear();
    emit cleared();
    emit changed();
}

void Memo::setLines(const QStringList &lines)
{
    if (lines == lines_)
        return;
    // An empty list goes through clear(), so views get cleared() and not reset().
    if (lines.isEmpty()) {
        clear();
        return;
    }
    lines_ = lines;
    emit reset();
    emit changed();
}

void Memo::setText(const QString &text)
{
    // Empty text maps to no lines, because splitting "" would give one empty line.
    setLines(text.isEmpty() ? QStringList() : splitLines(text));
}

void Memo::keepLast(int count)
{
    // A negative count counts as 0. For example, 10 lines with count 3 give an excess of 7: the
    // first 7 lines are erased and trimmed(7) is emitted.
    const int excess = lineCount() - qMax(0, count);
    if (excess <= 0)
        return;
    // Removing every line is reported as a clear.
    if (excess == lineCount()) {
        clear();
        return;
    }
    lines_.erase(lines_.begin(), lines_.begin() + excess);
    emit trimmed(excess);
    emit changed();
}

void Memo::setReadOnly(bool readOnly)
{
    assign(this, readOnly_, readOnly, &Memo::readOnlyChanged);
}

void Memo::setWordWrap(bool wrap)
{
    assign(this, wordWrap_, wrap, &Memo::wordWrapChanged);
}

} // namespace ui
