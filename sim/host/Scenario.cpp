/*
 * Turns scenario JSON into a Scenario, checking every value on the way and refusing unknown keys.
 * Scenario::load reads the file with a size cap and passes the bytes to parse. parse reports JSON
 * syntax errors by line and column, and otherwise walks the root with a Parser. The Parser's
 * methods descend into readers, their unit and antenna, cards, pages and files. Each takes the
 * JSON path of its value so that an error can name it; the first failure is kept and every caller
 * unwinds by returning false. Absent optional values leave their std::optional fields unset.
 */
#include "sim/host/Scenario.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/UserFiles.h"
#include "protocol/Text.h"
#include "sim/core/ModuleConfig.h"
#include "sim/host/JsonLocator.h"

namespace sim {

namespace {

// Holds the file name, a JsonLocator over the raw text that turns a path into a line, and the
// first error met.
class Parser {
public:
    Parser(const QByteArray &text, const QString &file) : file_(file), locator_(text) {}

    // Records only the first failure, so when an outer check fails after an inner one (as
    // userMemory does) the inner, more precise message stands; always returns false so callers can
    // write return fail(...).
    bool fail(const QString &path, const QString &reason)
    {
        if (error_.isEmpty())
            error_ = QStringLiteral("%1:%2: %3: %4").arg(file_).arg(locator_.line(path)).arg(path, reason);
        return false;
    }
    QString error() const { return error_; }

    // At the root the path is empty, so the error names the bare key, e.g. "reader" rather than
    // ".reader".
    bool keys(const QJsonObject &o, const QString &path, const QStringList &allowed)
    {
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!allowed.contains(it.key()))
                return fail(path.isEmpty() ? it.key() : path + u'.' + it.key(),
                            QStringLiteral("unknown key"));
        return true;
    }

    // Absent (undefined) values are accepted and leave out unset; present ones must be strings of
    // at most maxLength characters.
    bool text(const QJsonValue &v, const QString &path, std::optional<QString> &out, int maxLength = 64)
    {
        if (v.isUndefined())
            return true;
        if (!v.isString() || v.toString().size() > maxLength)
            return fail(path, QStringLiteral("text expected (at most %1 characters)").arg(maxLength));
        out = v.toString();
        return true;
    }

    bool boolean(const QJsonValue &v, const QString &path, std::optional<bool> &out)
    {
        if (v.isUndefined())
            return true;
        if (!v.isBool())
            return fail(path, QStringLiteral("true or false expected"));
        out = v.toBool();
        return true;
    }

    // A JSON number is accepted only when it is whole: toInt(-1) yields -1 for a fraction, which
    // then differs from the double, so 3.5 fails while -1 itself compares equal and goes on to the
    // range check. Strings are read as decimal, or as hex after a 0x prefix, e.g. "0x95" gives
    // 149, inside the card status range 144 to 152; any other type leaves ok false.
    bool integer(const QJsonValue &v, const QString &path, std::optional<int> &out, int min, int max)
    {
        if (v.isUndefined())
            return true;
        bool ok = false;
        int n = 0;
        if (v.isDouble()) {
            n = v.toInt(-1);
            ok = double(n) == v.toDouble();
        } else if (v.isString()) {
            const QString s = v.toString().trimmed();
            n = s.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive) ? s.mid(2).toInt(&ok, 16)
                                                                        : s.toInt(&ok);
        }
        if (!ok || n < min || n > max)
            return fail(path, QStringLiteral("number from %1 to %2 expected").arg(min).arg(max));
        out = n;
        return true;
    }

    // Unlike the other readers, an absent value is an error here, so callers check for the key
    // first or pass values they found. An object holding only a string "text" goes through
    // StringToCp1252; a string is read as hex with spaces and colons removed, e.g. "0A:1b" gives
    // 0x0A 0x1B.
    bool bytes(const QJsonValue &v, const QString &path, QByteArray &out, int maxBytes)
    {
        if (v.isObject() && v.toObject().keys() == QStringList{"text"} && v.toObject()["text"].isString()) {
            out = StringToCp1252(v.toObject()["text"].toString());
        } else if (v.isString()) {
            const QString s = v.toString().remove(u' ').remove(u':');
            // fromHex skips characters that are not hex digits, so the round trip back to
            // lowercase hex matches only when every character was a digit; odd lengths are refused
            // before that.
            if (s.size() % 2 || QByteArray::fromHex(s.toLatin1()).toHex() != s.toLower().toLatin1())
                return fail(path, QStringLiteral("hex bytes (or {\"text\": ...}) expected"));
            out = QByteArray::fromHex(s.toLatin1());
        } else {
            return fail(path, QStringLiteral("hex bytes (or {\"text\": ...}) expected"));
        }
        // The limit applies to the bytes after conversion, so for text it counts converted bytes.
        if (out.size() > maxBytes)
            return fail(path, QStringLiteral("at most %1 bytes").arg(maxBytes));
        return true;
    }

    bool ipv4(const QJsonValue &v, const QString &path, std::optional<quint32> &out)
    {
        if (v.isUndefined())
            return true;
        bool ok = false;
        const quint32 ip = QHostAddress(v.toString()).toIPv4Address(&ok);
        if (!v.isString() || !ok)
            return fail(path, QStringLiteral("IPv4 address expected"));
        out = ip;
        return true;
    }

    // Missing status, type and encoded take 0x90, 5 and false; the card starts from Card::blank
    // with a fixed byte string.
    bool card(const QJsonValue &v, const QString &path, std::optional<Card> &out)
    {
        if (v.isUndefined())
            return true;
        if (!v.isObject())
            return fail(path, QStringLiteral("object expected"));
        const QJsonObject o = v.toObject();
        if (!keys(o, path, {"status", "type", "memory", "encoded"}))
            return false;
        std::optional<int> status, type;
        std::optional<bool> encoded;
        if (!integer(o["status"], path + ".status", status, 0x90, 0x98) ||
            !integer(o["type"], path + ".type", type, 0, 255) ||
            !boolean(o["encoded"], path + ".encoded", encoded))
            return false;
        Card c = Card::blank(quint8(status.value_or(0x90)), QByteArray::fromHex("04A15E1100000001"));
        c.typeCode = quint8(type.value_or(5));
        c.encoded = encoded.value_or(false);
        if (o.contains("memory")) {
            QByteArray mem;
            if (!bytes(o["memory"], path + ".memory", mem, Card::kMemorySize))
                return false;
            // Memory overwrites the card's bytes from offset 0 one for one, so a shorter value
            // leaves the remaining bytes as Card::blank set them.
            c.memory.replace(0, mem.size(), mem);
        }
        out = c;
        return true;
    }

    // Reads the settings shared by a reader and its antenna; extraKeys widens the allowed keys,
    // which is how reader admits its network keys while an antenna, given none, refuses them.
    bool unit(const QJsonObject &o, const QString &path, ScenarioUnit &u, const QStringList &extraKeys)
    {
        QStringList allowed = {"version", "bootVersion", "updateVersion", "protection", "pages",
                               "card",    "clock",       "userMemory",    "files"};
        allowed += extraKeys;
        if (!keys(o, path, allowed))
            return false;
        if (!text(o["version"], path + ".version", u.version) ||
            !text(o["bootVersion"], path + ".bootVersion", u.bootVersion) ||
            !text(o["updateVersion"], path + ".updateVersion", u.updateVersion) ||
            !boolean(o["protection"], path + ".protection", u.protection) ||
            !card(o["card"], path + ".card", u.card))
            return false;
        if (o.contains("pages")) {
            if (!o["pages"].isObject())
                return fail(path + ".pages", QStringLiteral("object expected"));
            const QJsonObject pages = o["pages"].toObject();
            for (auto it = pages.begin(); it != pages.end(); ++it) {
                const QString p = path + ".pages." + it.key();
                bool ok = false;
                // Page keys are numbers written as text; each page holds at most 240 bytes.
                const int page = it.key().toInt(&ok);
                if (!ok || !QList<int>{1, 2, 3, 4, 8, 9}.contains(page))
                    return fail(p, QStringLiteral("page 1, 2, 3, 4, 8 or 9 expected"));
                QByteArray data;
                if (!bytes(it.value(), p, data, 240))
                    return false;
                u.pages[page] = data;
            }
        }
        if (o.contains("clock")) {
            // A non-string value converts to an empty string, which gives an invalid time and so
            // the same error; the year must lie from 2000 to 2255.
            const QDateTime t = QDateTime::fromString(o["clock"].toString(), Qt::ISODate);
            if (!t.isValid() || t.date().year() < 2000 || t.date().year() > 2255)
                return fail(path + ".clock",
                            QStringLiteral("ISO date and time expected (2024-03-15T10:30:00)"));
            u.clock = t;
        }
        if (o.contains("userMemory")) {
            const QJsonObject m = o["userMemory"].toObject();
            // The generic userMemory message is kept only when no more precise error was recorded
            // first; both counts range from 0 to 0xFFFFFF (16777215).
            if (!o["userMemory"].isObject() || !keys(m, path + ".userMemory", {"blocked", "occupied"}) ||
                !integer(m["blocked"], path + ".userMemory.blocked", u.blockedIds, 0, 0xFFFFFF) ||
                !integer(m["occupied"], path + ".userMemory.occupied", u.occupiedIds, 0, 0xFFFFFF))
                return fail(path + ".userMemory",
                            QStringLiteral("{\"blocked\": n, \"occupied\": n} expected"));
        }
        if (o.contains("files")) {
            if (!o["files"].isObject())
                return fail(path + ".files", QStringLiteral("object expected"));
            const QJsonObject files = o["files"].toObject();
            for (auto it = files.begin(); it != files.end(); ++it) {
                QByteArray content;
                // Each file may hold up to 1 << 20 bytes (1 MiB); its name becomes the map key
                // after StringToCp1252.
                if (!bytes(it.value(), path + ".files." + it.key(), content, 1 << 20))
                    return false;
                u.files[StringToCp1252(it.key())] = content;
            }
        }
        return true;
    }

    // Reads one readers[] entry: its unit settings with the network keys allowed, then links, the
    // network values, mac and the optional antenna, stopping at the first failure.
    bool reader(const QJsonValue &v, const QString &path, ScenarioReader &r)
    {
        if (!v.isObject())
            return fail(path, QStringLiteral("object expected"));
        const QJsonObject o = v.toObject();
        if (!unit(o, path, r.unit,
                  {"address", "number", "mac", "fmi", "mask", "gateway", "dhcp", "baud", "antenna", "links"}))
            return false;
        if (o.contains("links")) {
            const QJsonValue v = o["links"];
            QStringList links;
            // A non-array gives an empty toArray and skips the loop, so the check after it fails;
            // items must be distinct, e.g. ["ip", "ip"] is refused on the second item.
            for (const QJsonValue &item : v.toArray()) {
                const QString link = item.toString();
                if (!item.isString() || !QStringList{"ip", "serial", "usb"}.contains(link) || links.contains(link))
                    return fail(path + ".links", QStringLiteral("list of \"ip\", \"serial\", \"usb\" expected"));
                links << link;
            }
            if (!v.isArray() || links.isEmpty())
                return fail(path + ".links", QStringLiteral("list of \"ip\", \"serial\", \"usb\" expected"));
            r.links = links;
        }
        // The address is read as a quint32 and wrapped in a QHostAddress only when present, so
        // r.address stays unset otherwise.
        std::optional<quint32> address;
        if (!ipv4(o["address"], path + ".address", address) ||
            !integer(o["number"], path + ".number", r.number, 1, 128) ||
            !boolean(o["fmi"], path + ".fmi", r.fmi) || !ipv4(o["mask"], path + ".mask", r.mask) ||
            !ipv4(o["gateway"], path + ".gateway", r.gateway) ||
            !boolean(o["dhcp"], path + ".dhcp", r.dhcp) ||
            !integer(o["baud"], path + ".baud", r.baud, 300, 921600))
            return false;
        if (address)
            r.address = QHostAddress(*address);
        if (o.contains("mac")) {
            const auto mac = ParseMac(o["mac"].toString());
            // ParseMac runs before the type check, on an empty string for a non-string value;
            // either failure gives the same message.
            if (!o["mac"].isString() || !mac)
                return fail(path + ".mac", QStringLiteral("MAC address expected (02:52:53:00:00:01)"));
            r.mac = *mac;
        }
        if (o.contains("antenna")) {
            if (!o["antenna"].isObject())
                return fail(path + ".antenna", QStringLiteral("object expected"));
            // The antenna is a full unit of its own but gets no extra keys, so it cannot hold
            // network settings or a nested antenna.
            ScenarioUnit a;
            if (!unit(o["antenna"].toObject(), path + ".antenna", a, {}))
                return false;
            r.antenna = a;
        }
        return true;
    }

private:
    QString file_;
    JsonLocator locator_;
    QString error_;
};

} // namespace

std::optional<Scenario> Scenario::load(const QString &path, QString *error)
{
    // A scenario of the most readers is some tens of kilobytes.
    const LimitedRead read = ReadLimitedFile(path, {4 << 20, "d'un scénario"});
    // The read is capped at 4 << 20 bytes (4 MiB); when it yields no bytes, its error text is
    // passed on as it is, without a line.
    if (!read.bytes) {
        if (error)
            *error = read.error;
        return std::nullopt;
    }
    return parse(*read.bytes, path, error);
}

// Syntax errors are placed by byte offset as line and column; structural errors go through the
// Parser and carry a line only.
std::optional<Scenario> Scenario::parse(const QByteArray &text, const QString &fileName, QString *error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &pe);
    if (pe.error != QJsonParseError::NoError) {
        const auto [line, column] = JsonLocator::position(text, pe.offset);
        if (error)
            *error = QStringLiteral("%1:%2:%3: %4").arg(fileName).arg(line).arg(column).arg(pe.errorString());
        return std::nullopt;
    }
    Parser p(text, fileName);
    Scenario s;
    const QJsonObject root = doc.object();
    // Each later step runs only while ok holds, so the first failure is the one reported.
    bool ok = doc.isObject() ? p.keys(root, QString(), {"readers"}) : p.fail(QString(), "object expected");
    // readers is required: a missing key reads as undefined, which is not an array, and fails
    // here.
    if (ok && !root["readers"].isArray())
        ok = p.fail("readers", QStringLiteral("list of readers expected"));
    const QJsonArray readers = root["readers"].toArray();
    if (ok && readers.size() > 128)
        ok = p.fail("readers", QStringLiteral("at most 128 readers"));
    // Readers are parsed in order, each under the path readers[i], and the loop stops at the first
    // one that fails.
    for (int i = 0; ok && i < readers.size(); ++i) {
        ScenarioReader r;
        ok = p.reader(readers[i], QStringLiteral("readers[%1]").arg(i), r);
        s.readers.push_back(r);
    }
    if (!ok) {
        if (error)
            *error = p.error();
        return std::nullopt;
    }
    return s;
}

} // namespace sim
