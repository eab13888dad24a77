#include "platform/IniFile.h"

#include <QFileInfo>
#include <QStringDecoder>

#include "protocol/Text.h"

IniFile IniFile::load(const QString &path, QString *error)
{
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

IniFile IniFile::parse(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = Cp1252ToString(bytes);

    IniFile ini;
    Section *current = nullptr;
    const auto lines = QStringView(text).split(u'\n');
    for (QStringView line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            const QString name = (close > 0 ? line.mid(1, close - 1) : line.mid(1)).trimmed().toString();
            current = const_cast<Section *>(ini.find(name));
            if (!current) {
                ini.sections_.push_back({name, {}});
                current = &ini.sections_.back();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toString();
        const QString value = line.mid(eq + 1).trimmed().toString();
        const bool known = std::any_of(current->entries.begin(), current->entries.end(),
                                       [&](const Entry &e) { return e.key.compare(key, Qt::CaseInsensitive) == 0; });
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
