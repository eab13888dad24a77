// The INI reader on arbitrary file contents (the settings file and the file named on the
// command line).
#include <QByteArray>
#include <QString>

#include "FuzzCheck.h"
#include "platform/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const IniFile ini = IniFile::parse(bytes);

    // Ask for the sections the program reads and for names taken from the input itself.
    QStringList names = {"GrosV4S", "GrosV4T", "MiniV4S", "MiniV4T", "protection", "network", "serial", ""};
    const QString text = QString::fromUtf8(bytes);
    for (const QString &line : text.split(u'\n')) {
        const QString t = line.trimmed();
        if (t.startsWith(u'[') && names.size() < 64)
            names << t.mid(1, t.indexOf(u']') > 0 ? t.indexOf(u']') - 1 : -1).trimmed();
    }
    for (const QString &section : names) {
        const QStringList keys = ini.keys(section);
        FUZZ_CHECK(keys.isEmpty() || ini.hasSection(section));
        for (const QString &key : keys) {
            FUZZ_CHECK(ini.value(section, key).has_value());
            // Key names compare without regard to case (checked on ASCII names: full Unicode
            // upper-casing may change a name's length, as with ß).
            bool ascii = true;
            for (QChar c : key)
                ascii = ascii && c.unicode() < 0x80;
            if (ascii)
                FUZZ_CHECK(ini.value(section, key.toUpper()).has_value());
        }
        ini.value(section, "key", "fallback");
    }
    return 0;
}
