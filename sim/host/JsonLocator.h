#pragma once
// Finds where each value of a JSON text starts (line numbers, from 1), by path:
// "readers[0].number". Used to point at the line of a scenario value that is refused after
// the text itself parsed. The text is assumed to be valid JSON (QJsonDocument said so);
// anything unexpected simply leaves paths unknown.
#include <QByteArray>
#include <QString>

#include <map>

namespace sim {

class JsonLocator {
public:
    explicit JsonLocator(const QByteArray &text);
    // Line of the value at `path`, or of its nearest known parent; 0 when unknown.
    int line(const QString &path) const;
    // Line and column (from 1) of a byte offset.
    static std::pair<int, int> position(const QByteArray &text, int offset);

private:
    void value(const QString &path);
    void skipSpace();
    QString string();

    const QByteArray &text_;
    int pos_ = 0;
    int line_ = 1;
    int depth_ = 0;
    std::map<QString, int> lines_;
};

} // namespace sim
