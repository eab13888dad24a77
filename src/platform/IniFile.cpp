/*
 * Reads INI text into sections kept in file order, each holding its entries in file order, and
 * answers lookups by section and key without regard to case. load() checks that the file exists
 * and reads it within the size limit before parse() decodes and splits it. withSection() works on
 * the raw text rather than on the parsed form, so it can rewrite one section and keep every other
 * line as it stands.
 */
#include "platform/IniFile.h"

#include <QFileInfo>
#include <QStringDecoder>

#include "protocol/Text.h"

IniFile IniFile::load(const QString &path, QString *error)
{
    // A missing file is not an error: the empty result comes back with `error` left untouched.
    if (!QFileInfo::exists(path))
        return {};
    const LimitedRead read = ReadLimitedFile(path, kLimit);
    if (!read.bytes) {
        if (error)
            *error = read.error;
        return {};
    }
    return parse(*read.bytes);
}

namespace {

// A settings file's text: UTF-8 when valid, otherwise Windows-1252.
QString decodeText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // One invalid UTF-8 sequence anywhere makes the whole text decode as Windows-1252, not only
    // the bad part.
    if (utf8.hasError())
        text = Cp1252ToString(bytes);
    return text;
}

// The section named by a "[name]" line, empty for any other line.
QString sectionOf(QStringView line)
{
    line = line.trimmed();
    if (!line.startsWith(u'['))
        return {};
    const qsizetype close = line.indexOf(u']');
    // Without a closing bracket the rest of the line is the name, so "[Main" names Main; "[]"
    // gives an empty name.
    return (close > 0 ? line.mid(1, close - 1) : line.mid(1)).trimmed().toString();
}

// The key of a "key = value" line, empty for a comment or any other line.
QString keyOf(QStringView line)
{
    line = line.trimmed();
    if (line.startsWith(u';') || line.startsWith(u'#'))
        return {};
    const qsizetype eq = line.indexOf(u'=');
    return eq > 0 ? line.left(eq).trimmed().toString() : QString();
}

} // namespace

IniFile IniFile::parse(const QByteArray &bytes)
{
    const QString text = decodeText(bytes);

    IniFile ini;
    Section *current = nullptr;
    // Splitting on '\n' leaves any '\r' at a line end, and the trim below removes it.
    const auto lines = QStringView(text).split(u'\n');
    for (QStringView line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const QString name = sectionOf(line);
            // A repeated section header reopens the earlier section, so its keys merge into it;
            // find() points into this same object's sections_.
            current = const_cast<Section *>(ini.find(name));
            if (!current) {
                ini.sections_.push_back({name, {}});
                current = &ini.sections_.back();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Keys before any section header, and lines whose '=' is missing or comes first, are
        // dropped.
        if (!current || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toString();
        const QString value = line.mid(eq + 1).trimmed().toString();
        const bool known = std::any_of(current->entries.begin(), current->entries.end(),
                                       [&](const Entry &e) { return e.key.compare(key, Qt::CaseInsensitive) == 0; });
        // Only the first value of a key is kept, and a later line differing only in case is
        // ignored too.
        if (!known)
            current->entries.push_back({key, value});
    }
    return ini;
}

const IniFile::Section *IniFile::find(const QString &section) const
{
    for (const Section &s : sections_)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

bool IniFile::hasSection(const QString &section) const
{
    return find(section) != nullptr;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    if (const Section *s = find(section))
        for (const Entry &e : s->entries)
            out << e.key;
    return out;
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    if (const Section *s = find(section))
        for (const Entry &e : s->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return e.value;
    return std::nullopt;
}

QString IniFile::value(const QString &section, const QString &key, const QString &fallback) const
{
    return value(section, key).value_or(fallback);
}

QByteArray IniFile::withSection(const QByteArray &bytes, const QString &section,
                                const QList<QPair<QString, QString>> &entries)
{
    const QString text = decodeText(bytes);
    // The line end is "\r\n" when it appears anywhere in the text, otherwise "\n", and the output
    // uses it on every line.
    const QString newline = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList lines = text.split(newline);
    // A trailing line end leaves an empty last piece; dropping it keeps the join from adding a
    // blank line, since one line end is appended at the very end.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the final line end

    const auto indexOfKey = [&entries](const QString &key) {
        for (qsizetype i = 0; i < entries.size(); ++i)
            if (entries[i].first.compare(key, Qt::CaseInsensitive) == 0)
                return i;
        return qsizetype(-1);
    };
    const auto line = [](const QPair<QString, QString> &entry) { return entry.first + QStringLiteral("=") + entry.second; };

    QStringList out;
    QList<bool> written(entries.size(), false);
    bool inside = false;
    bool found = false;
    // The new keys go after the section's last key, before the blank lines and comments
    // that lead to the next section.
    qsizetype end = -1;
    // Inserts the entries not yet written right after the `end` line, in their given order.
    // Example: "[A]", "x=1", "", "; c" with entries x and y gives "[A]", "x=new", "y=…", "", ";
    // c".
    const auto closeSection = [&] {
        if (!inside)
            return;
        QStringList missing;
        for (qsizetype i = 0; i < entries.size(); ++i)
            if (!written[i])
                missing << line(entries[i]);
        for (qsizetype i = 0; i < missing.size(); ++i)
            out.insert(end + 1 + i, missing[i]);
        inside = false;
    };
    for (const QString &l : lines) {
        const QString name = sectionOf(l);
        if (!name.isEmpty()) {
            closeSection();
            inside = name.compare(section, Qt::CaseInsensitive) == 0;
            found = found || inside;
            out << l;
            // The header marks the end until a key line follows, so the keys of an empty section
            // go right under it.
            end = out.size() - 1;
            continue;
        }
        if (inside) {
            const QString key = keyOf(l);
            const qsizetype i = key.isEmpty() ? -1 : indexOfKey(key);
            if (i >= 0) {
                if (!written[i])
                    out << line(entries[i]);
                written[i] = true;
                end = out.size() - 1;
                continue;
            }
            out << l;
            // Comments and blank lines do not move `end`, so they stay after the inserted keys.
            if (!key.isEmpty())
                end = out.size() - 1;
            continue;
        }
        out << l;
    }
    closeSection();
    // A missing section goes at the end with all entries in their given order, after a blank line
    // unless the text already ends with one.
    if (!found) {
        if (!out.isEmpty() && !out.last().trimmed().isEmpty())
            out << QString();
        out << QStringLiteral("[%1]").arg(section);
        for (const auto &entry : entries)
            out << line(entry);
    }
    // The result is always UTF-8 and ends with a line end, even when the input was Windows-1252.
    return (out.join(newline) + newline).toUtf8();
}
