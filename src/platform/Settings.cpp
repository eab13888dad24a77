/*
 * Builds the tool's settings from environment variables and a settings file, and keeps one copy
 * for the process. current loads that copy lazily unless setCurrent has replaced it. load reads
 * the file at filePath and hands it to fromIni, which takes each value from its variable when set,
 * else from the file, and writes every malformed value to errors.
 */
#include "platform/Settings.h"

#include <algorithm>

#include <QDebug>
#include <QDir>
#include <QStandardPaths>

#include <optional>

#include "platform/IniFile.h"

namespace {

std::optional<ToolSettings> &currentSlot()
{
    static std::optional<ToolSettings> slot;
    return slot;
}

// Splits on commas and trims each item: "a, ,b ," gives [a, b].
QStringList splitList(const QString &text)
{
    QStringList out;
    for (const QString &item : text.split(u',', Qt::SkipEmptyParts)) {
        const QString t = item.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

// Only exactly `digits` hex digits after trimming are accepted: " 5a3C " with 4 gives bytes 5A 3C.
// Three or five digits, a sign or an inner space fail and leave out unchanged.
bool parseHex(const QString &text, int digits, QByteArray &out)
{
    const QString t = text.trimmed();
    if (t.size() != digits)
        return false;
    for (QChar c : t)
        if (!isxdigit(c.toLatin1()))
            return false;
    out = QByteArray::fromHex(t.toLatin1());
    return true;
}

} // namespace

// Used whenever no key or sync value is configured; fromIni overwrites only the parts that parse.
CipherKey ToolSettings::defaultKey()
{
    CipherKey key;
    key.words = {0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u, 0xA54FF53Au};
    key.syncSession = 0x5A3Cu;
    return key;
}

const ToolSettings &ToolSettings::current()
{
    auto &slot = currentSlot();
    if (!slot)
        slot = load(QProcessEnvironment::systemEnvironment());
    return *slot;
}

void ToolSettings::setCurrent(const ToolSettings &settings)
{
    currentSlot() = settings;
}

QList<QPair<QHostAddress, int>> ToolSettings::parseRanges(const QString &text, QStringList *errors)
{
    QList<QPair<QHostAddress, int>> out;
    for (const QString &item : splitList(text)) {
        QString spec = item;
        if (!spec.contains(u'/'))
            spec += QHostAddress(item).protocol() == QAbstractSocket::IPv6Protocol ? "/128" : "/32";
        const auto range = QHostAddress::parseSubnet(spec);
        if (range.first.isNull()) {
            if (errors)
                *errors << item;
            continue;
        }
        out << range;
    }
    return out;
}

QString ToolSettings::filePath(const QProcessEnvironment &env)
{
    const QString path = env.value("READERDESK_SETTINGS");
    if (!path.isEmpty())
        return path;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath("readerdesk/readerdesk.ini");
}

ToolSettings ToolSettings::load(const QProcessEnvironment &env)
{
    QString error;
    const IniFile ini = IniFile::load(filePath(env), &error);
    if (!error.isEmpty())
        qWarning().noquote() << QStringLiteral("Erreur : ") + error;
    return fromIni(ini, env);
}

ToolSettings ToolSettings::fromIni(const IniFile &ini, const QProcessEnvironment &env)
{
    // The value and where it came from (the variable, or the file's "[section] key").
    QString origin;
    // Records in origin where the value came from, for the error text. A variable that is set wins
    // over the file even when its value is empty.
    auto pick = [&](const char *envName, const char *section, const char *key) {
        if (env.contains(envName)) {
            origin = QString::fromLatin1(envName);
            return env.value(envName);
        }
        origin = QStringLiteral("[%1] %2").arg(QLatin1String(section), QLatin1String(key));
        return ini.value(section, key, QString());
    };

    ToolSettings s;
    QByteArray bytes;
    // The key and the constant: absent means the built-in value; anything else must be
    // exactly their hex digits (never shown: they are secrets).
    const QString keyText = pick("READERDESK_KEY", "protection", "key");
    // The 16 bytes become four big-endian words: bytes 0 to 3 form words[0], with the first byte
    // as its most significant.
    if (parseHex(keyText, 32, bytes))
        for (int i = 0; i < 4; ++i)
            s.key.words[i] = (quint32(quint8(bytes[4 * i])) << 24) | (quint32(quint8(bytes[4 * i + 1])) << 16)
                             | (quint32(quint8(bytes[4 * i + 2])) << 8) | quint32(quint8(bytes[4 * i + 3]));
    else if (!keyText.trimmed().isEmpty())
        s.errors << QStringLiteral("%1 : la clé doit compter 32 chiffres hexadécimaux").arg(origin);
    const QString syncText = pick("READERDESK_SYNC", "protection", "sync");
    if (parseHex(syncText, 4, bytes))
        s.key.syncSession = quint16((quint8(bytes[0]) << 8) | quint8(bytes[1]));
    else if (!syncText.trimmed().isEmpty())
        s.errors << QStringLiteral("%1 : la constante de synchronisation doit compter 4 chiffres hexadécimaux")
                        .arg(origin);
    const QString allowText = pick("READERDESK_ALLOW", "network", "allow");
    QStringList badRanges;
    s.allowedRanges = parseRanges(allowText, &badRanges);
    for (const QString &item : badRanges)
        s.errors << QStringLiteral("%1 : « %2 » n'est pas une plage d'adresses (a.b.c.d/n, séparées par des virgules)")
                        .arg(origin, item);
    // Text holding only commas, such as ",", yields no range and no bad item; it is still reported
    // rather than taken as unrestricted.
    if (s.allowedRanges.isEmpty() && !allowText.trimmed().isEmpty() && badRanges.isEmpty())
        s.errors << QStringLiteral("%1 : aucune plage d'adresses").arg(origin);
    s.searchInterfaces = splitList(pick("READERDESK_SEARCH_IFACES", "network", "search_interfaces"));
    s.extraSerialPorts = splitList(pick("READERDESK_SERIAL_PORTS", "serial", "extra_ports"));
    s.hidBridge = pick("READERDESK_HID_BRIDGE", "usb", "hid_bridge").trimmed();
    bool number = false;
    // Clamped into 5..100: 2 gives 5 and 250 gives 100. Text that is not a number keeps the
    // default 100 without an error.
    const int percent = pick("READERDESK_SCRIPT_TIMERS", "firmware", "script_timers").trimmed().toInt(&number);
    if (number)
        s.scriptTimerPercent = std::clamp(percent, 5, 100);
    return s;
}
