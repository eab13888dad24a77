#pragma once
// Minimal INI reader: sections, key = value lines, comments starting with ';' or '#'.
// Values are plain text: commas, quotes and semicolons inside a value are kept as they
// stand (no list splitting, no quote processing). Section and key names compare
// without regard to case; the first occurrence of a key wins.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "platform/UserFiles.h"

class IniFile {
public:
    IniFile() = default;

    // A settings file is a few kilobytes; a larger one is refused.
    static constexpr FileLimit kLimit{256 * 1024, "d'un fichier de réglages"};
    // Reads a file; a missing, unreadable or too large file gives an empty IniFile, with
    // the French reason in `error` when it exists (a too large one is not read).
    static IniFile load(const QString &path, QString *error = nullptr);
    // Parses text bytes (UTF-8 when valid, otherwise Windows-1252).
    static IniFile parse(const QByteArray &bytes);

    bool hasSection(const QString &section) const;
    // Keys of a section in file order (empty list for a missing section).
    QStringList keys(const QString &section) const;
    std::optional<QString> value(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &fallback) const;

    // The text of a settings file with one section's keys set: each key's line replaced in
    // place (a repeated key's later lines dropped), new keys appended to the section, the
    // section appended when missing. Every other line (other sections, comments) is kept
    // as it stands. The result is UTF-8, with the file's own line ends.
    static QByteArray withSection(const QByteArray &bytes, const QString &section,
                                  const QList<QPair<QString, QString>> &entries);

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };
    const Section *find(const QString &section) const;
    std::vector<Section> sections_;
};
