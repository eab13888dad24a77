/*
 * Scans JSON text leniently, without validating it, and records the line on which each value
 * begins, keyed by a path such as readers[0].card.status. line() then answers for a path or its
 * nearest recorded ancestor, so errors can carry a line.
 */
#include "sim/host/JsonLocator.h"

namespace sim {

namespace {
constexpr int kMaxDepth = 64;
}

JsonLocator::JsonLocator(const QByteArray &text) : text_(text)
{
    value(QString());
}

std::pair<int, int> JsonLocator::position(const QByteArray &text, int offset)
{
    int line = 1;
    int column = 1;
    for (int i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

int JsonLocator::line(const QString &path) const
{
    QString p = path;
    for (;;) {
        const auto it = lines_.find(p);
        if (it != lines_.end())
            return it->second;
        // Falls back to the parent path: readers[2].card becomes readers[2], then readers, then
        // the root's line, or 0 when nothing was recorded.
        const int cut = qMax(p.lastIndexOf(u'.'), p.lastIndexOf(u'['));
        if (cut <= 0)
            return lines_.count(QString()) ? lines_.at(QString()) : 0;
        p = p.left(cut);
    }
}

void JsonLocator::skipSpace()
{
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c == '\n')
            ++line_;
        else if (c != ' ' && c != '\t' && c != '\r')
            return;
        ++pos_;
    }
}

QString JsonLocator::string()
{
    QByteArray out;
    ++pos_; // opening quote
    while (pos_ < text_.size() && text_[pos_] != '"') {
        if (text_[pos_] == '\\' && pos_ + 1 < text_.size())
            ++pos_;
        out.append(text_[pos_++]);
    }
    ++pos_; // closing quote
    return QString::fromUtf8(out);
}

void JsonLocator::value(const QString &path)
{
    skipSpace();
    if (depth_ > kMaxDepth)
        pos_ = int(text_.size()); // too deep: stop looking
    if (pos_ >= text_.size())
        return;
    // emplace keeps the first line recorded when a path repeats.
    lines_.emplace(path, line_);
    const char c = text_[pos_];
    if (c == '{' || c == '[') {
        ++depth_;
        ++pos_;
        int index = 0;
        for (;;) {
            skipSpace();
            if (pos_ >= text_.size())
                break;
            if (text_[pos_] == '}' || text_[pos_] == ']') {
                ++pos_;
                break;
            }
            if (text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (c == '{') {
                // A key that does not start with a quote ends the scan of this object.
                if (text_[pos_] != '"')
                    break;
                const QString key = string();
                skipSpace();
                if (pos_ < text_.size() && text_[pos_] == ':')
                    ++pos_;
                value(path.isEmpty() ? key : path + u'.' + key);
            } else {
                value(path + QStringLiteral("[%1]").arg(index++));
            }
        }
        --depth_;
    } else if (c == '"') {
        string();
    } else {
        while (pos_ < text_.size() && !QByteArray(",}] \t\r\n").contains(text_[pos_]))
            ++pos_;
    }
}

} // namespace sim
