// The settings file read as the tool's settings: the protection key and synchronisation
// constant (taken only when they are exactly 32 and 4 hex digits), the address ranges of
// the network guard (a malformed item is named, never taken), the interface and serial
// port lists (no empty item).
#include <QByteArray>
#include <QString>

#include "FuzzCheck.h"
#include "platform/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const IniFile ini = IniFile::parse(bytes);
    const ToolSettings s = ToolSettings::fromIni(ini, QProcessEnvironment());

    const QString key = ini.value("protection", "key", QString()).trimmed();
    if (key.size() != 32)
        FUZZ_CHECK(s.key.words == ToolSettings::defaultKey().words);
    const QString sync = ini.value("protection", "sync", QString()).trimmed();
    if (sync.size() != 4)
        FUZZ_CHECK(s.key.syncSession == ToolSettings::defaultKey().syncSession);
    for (const QString &item : s.searchInterfaces + s.extraSerialPorts)
        FUZZ_CHECK(!item.isEmpty() && item == item.trimmed());

    QStringList errors;
    const auto ranges = ToolSettings::parseRanges(QString::fromUtf8(bytes), &errors);
    for (const auto &range : ranges) {
        FUZZ_CHECK(!range.first.isNull());
        FUZZ_CHECK(range.second >= 0 && range.second <= 128);
    }
    FUZZ_CHECK(ranges.size() + errors.size() <= bytes.count(',') + 1);
    return 0;
}
