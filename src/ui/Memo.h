#pragma once
// A multi-line text (log memos, lists typed by the user). Holds one string per line.
// Each kind of change has its own signal so that a view can follow cheaply:
//   lineAppended(line)   one line added at the end (the frequent case)
//   trimmed(count)       `count` lines removed from the top
//   cleared()            everything removed
//   reset()              the content replaced as a whole
// changed() follows each of them (the memo's change event).
#include <QStringList>

#include "ui/Control.h"

namespace ui {

class Memo : public Control {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ readOnly WRITE setReadOnly NOTIFY readOnlyChanged)
    Q_PROPERTY(bool wordWrap READ wordWrap WRITE setWordWrap NOTIFY wordWrapChanged)
public:
    Memo(QObject *parent, const QString &name);

    const QStringList &lines() const { return lines_; }
    int lineCount() const { return int(lines_.size()); }
    bool isEmpty() const { return lines_.isEmpty(); }
    QString line(int index) const { return lines_.value(index); }
    // The lines joined with "\n".
    QString text() const { return lines_.join(u'\n'); }

    // Adds a line at the end. A text holding line breaks (CR LF, LF or CR) adds one line per
    // piece, so that one stored line is always one shown line.
    void append(const QString &text);
    void clear();
    void setLines(const QStringList &lines);
    // Splits on line breaks, like a text typed into the memo.
    void setText(const QString &text);
    // Keeps only the last `count` lines (nothing happens when there are not more).
    void keepLast(int count);

    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool wrap);

    static QStringList splitLines(const QString &text);

signals:
    void lineAppended(const QString &line);
    void trimmed(int removedFromTop);
    void cleared();
    void reset();
    void changed();
    void readOnlyChanged(bool readOnly);
    void wordWrapChanged(bool wrap);

private:
    QStringList lines_;
    bool readOnly_ = false;
    bool wordWrap_ = true;
};

} // namespace ui
