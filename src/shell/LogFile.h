#pragma once
// Log files: writing a memo's lines to a text file, and keeping a file equal to a memo
// that grows line by line without rewriting it at every line.
#include <QFile>
#include <QString>
#include <QStringList>

// Writes the lines (UTF-8, one '\n' after each) to `path`, replacing the file through a
// temporary file renamed at the end; the folder is created when missing. Returns an empty
// text on success, otherwise the reason.
QString SaveLinesToFile(const QString &path, const QStringList &lines);

// Keeps the log folder within bounds: the "log*.txt" files beyond the newest `maxFiles`, or
// beyond `maxBytes` counted from the newest, are removed; `keep` (the file in use) never is.
void PruneLogFolder(const QString &folder, const QString &keep, qint64 maxBytes, int maxFiles);

// Keeps one file equal to the lines of a memo. A line added at the end is appended to the
// open file; any other change rewrites the file (a temporary file renamed over it).
class LogFileMirror {
public:
    // The memo got `line` at its end; `lines` is its whole content, line included.
    void lineAppended(const QString &path, const QString &line, const QStringList &lines);
    // The memo changed otherwise (cleared, trimmed, replaced) or the path changed.
    void rewrite(const QString &path, const QStringList &lines);
    // The file no longer follows the memo (saving switched off, or held).
    void stop();
    // The path the file follows, empty when stopped.
    QString path() const { return inStep_ ? file_.fileName() : QString(); }

private:
    QFile file_;
    bool inStep_ = false;
};
