/*
 * Validates, loads and compares the JSON profiles and inventories of the fleet tools, and writes
 * inventories out as JSON or CSV. CheckProfile and ParseInventory check each field against fixed
 * lists and stop at the first problem. Fits then decides whether a checked profile can apply to
 * one reader's record, and Compare lists the fields that differ. ProfileOf goes the other way,
 * from a readout record to a profile or backup. Errors are formatted by Refuse as "field : why",
 * and each file read is bounded by a size limit.
 */
#include "fleet/Profile.h"

#include <algorithm>
#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include "config/ConfigData.h"

namespace fleet {

namespace {

// The accepted kind words; CheckProfile quotes this list in its error.
const QStringList &KindNames()
{
    static const QStringList names = {"mini", "gros", "gros/aa", "antenne active", "mini autonome", "inconnu"};
    return names;
}

// Returns false, so callers can return its result directly; the message is written only when error
// is given.
bool Refuse(QString *error, const QString &field, const QString &why)
{
    if (error)
        *error = QStringLiteral("%1 : %2").arg(field, why);
    return false;
}

bool IsInteger(const QJsonValue &v, int min, int max)
{
    // The range first: a number beyond it (1e300) has no integer to compare with.
    const double d = v.toDouble();
    return v.isDouble() && d >= min && d <= max && d == std::floor(d);
}

// Only the listed keys are type-checked here; every other key passes, and the configuration fields
// are checked by the callers.
bool CheckIdentityField(const QString &key, const QJsonValue &v, QString *error)
{
    // Text fields must be strings, integer fields whole numbers from -1 to 2^30, and fmi and
    // bootloader booleans.
    static const QStringList texts = {"link", "address", "port", "mac", "network", "version", "rawVersion"};
    static const QStringList integers = {"reader", "number", "build", "kindCode", "antennaBuild"};
    if (texts.contains(key) && !v.isString())
        return Refuse(error, key, QStringLiteral("texte attendu"));
    if (integers.contains(key) && !IsInteger(v, -1, 1 << 30))
        return Refuse(error, key, QStringLiteral("nombre entier attendu"));
    if ((key == QLatin1String("fmi") || key == QLatin1String("bootloader")) && !v.isBool())
        return Refuse(error, key, QStringLiteral("true ou false attendu"));
    return true;
}

// Trimmed and upper-cased, so " a " and "A" compare equal.
QStringList Upper(const QJsonArray &a)
{
    QStringList out;
    for (const QJsonValue &v : a)
        out << v.toString().trimmed().toUpper();
    return out;
}

std::optional<QJsonObject> ParseObject(const QByteArray &text, const QString &file, QString *error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &pe);
    // The message gives the byte offset of the JSON error along with Qt's text for it.
    if (pe.error != QJsonParseError::NoError) {
        if (error)
            *error = QStringLiteral("%1 : JSON invalide à l'octet %2 (%3)").arg(file).arg(pe.offset).arg(pe.errorString());
        return std::nullopt;
    }
    if (!doc.isObject()) {
        if (error)
            *error = QStringLiteral("%1 : un objet JSON est attendu").arg(file);
        return std::nullopt;
    }
    return doc.object();
}

// The error is filled in only when the read failed; the bytes are moved out of the read result.
std::optional<QByteArray> ReadSmallFile(const QString &path, const FileLimit &limit, QString *error)
{
    LimitedRead read = ReadLimitedFile(path, limit);
    if (!read.bytes && error)
        *error = read.error;
    return std::move(read.bytes);
}

} // namespace

bool CheckProfile(const QJsonObject &p, QString *error)
{
    // Each key must be kind, savedAt, a configuration field or an identity field, so a misspelt
    // key refuses the profile instead of being ignored.
    for (auto it = p.begin(); it != p.end(); ++it) {
        const QString key = it.key();
        if (key != QLatin1String("kind") && key != QLatin1String("savedAt") &&
            !ConfigurationFields().contains(key) && !IdentityFields().contains(key))
            return Refuse(error, key, QStringLiteral("champ inconnu"));
        if (!CheckIdentityField(key, it.value(), error))
            return false;
    }
    // kind, cardTypes and options are required; strikeTimes, leds and centres may be left out.
    for (const char *required : {"kind", "cardTypes", "options"})
        if (!p.contains(QLatin1String(required)))
            return Refuse(error, QLatin1String(required), QStringLiteral("champ manquant"));
    if (!p["kind"].isString() || !KindNames().contains(p["kind"].toString()))
        return Refuse(error, QStringLiteral("kind"),
                      QStringLiteral("type de lecteur attendu (%1)").arg(KindNames().join(QStringLiteral(", "))));
    if (p.contains("savedAt") && !p["savedAt"].isString())
        return Refuse(error, QStringLiteral("savedAt"), QStringLiteral("texte attendu"));

    if (!p["cardTypes"].isArray())
        return Refuse(error, QStringLiteral("cardTypes"), QStringLiteral("liste de types de cartes attendue"));
    QSet<int> cards;
    const QJsonArray cardTypes = p["cardTypes"].toArray();
    for (int i = 0; i < cardTypes.size(); ++i) {
        const QString where = QStringLiteral("cardTypes[%1]").arg(i);
        // A string that reads as a number, such as "5", is refused, so card types are given by
        // name and never by bit; a value that is not a string is refused too.
        bool numeric = false;
        cardTypes[i].toString().trimmed().toInt(&numeric);
        const std::optional<int> card =
            cardTypes[i].isString() && !numeric ? config::FindCardType(cardTypes[i].toString()) : std::nullopt;
        if (!card)
            return Refuse(error, where, QStringLiteral("nom de type de carte attendu"));
        // Any two entries that map to the same bit are refused, whether they repeat a name or not.
        if (cards.contains(*card))
            return Refuse(error, where, QStringLiteral("type de carte en double"));
        cards.insert(*card);
    }

    if (!p["options"].isObject())
        return Refuse(error, QStringLiteral("options"), QStringLiteral("objet {libellé: true|false} attendu"));
    const QJsonObject options = p["options"].toObject();
    // Captions must not be blank and values must be booleans; whether the reader has these options
    // is left to Fits.
    for (auto it = options.begin(); it != options.end(); ++it)
        if (!it.value().isBool() || it.key().trimmed().isEmpty())
            return Refuse(error, QStringLiteral("options.") + it.key(), QStringLiteral("true ou false attendu"));

    // Bit 12 of the card types word is both a card type and the "Location" box (captioned
    // "Encodage mifare" on the readers that use it so): the two must agree, or the write
    // would keep only one of them.
    const QString bit12 = config::CardTypeName(12);
    // Location set to true without the bit-12 card type, or false with it, is refused, and the
    // message names the value required.
    for (const char *caption : {"Location", "Encodage mifare"})
        if (options.contains(QLatin1String(caption)) &&
            options[QLatin1String(caption)].toBool() != cards.contains(12))
            return Refuse(error, QStringLiteral("options.") + QString::fromUtf8(caption),
                          QStringLiteral("doit valoir %1 comme le type de carte %2 (bit 12)")
                              .arg(cards.contains(12) ? QStringLiteral("true") : QStringLiteral("false"), bit12));

    if (p.contains("strikeTimes")) {
        const QJsonArray s = p["strikeTimes"].toArray();
        // Exactly two whole numbers, each from 0 to kMaxStrikeSeconds.
        if (!p["strikeTimes"].isArray() || s.size() != 2 || !IsInteger(s[0], 0, config::kMaxStrikeSeconds) ||
            !IsInteger(s[1], 0, config::kMaxStrikeSeconds))
            return Refuse(error, QStringLiteral("strikeTimes"),
                          QStringLiteral("deux temps de gache en secondes (0 à 65535) attendus"));
    }
    if (p.contains("leds")) {
        static const QRegularExpression letters(QStringLiteral("^[A-Za-z]{3}$"));
        // Exactly three ASCII letters of either case; which colours they stand for is not checked
        // here.
        if (!p["leds"].isString() || !letters.match(p["leds"].toString()).hasMatch())
            return Refuse(error, QStringLiteral("leds"), QStringLiteral("trois lettres de couleur attendues"));
    }
    if (p.contains("centres")) {
        if (!p["centres"].isArray())
            return Refuse(error, QStringLiteral("centres"), QStringLiteral("liste de centres attendue"));
        const QJsonArray centres = p["centres"].toArray();
        // At most kMaxCentres entries, each of four hex digits; "FFFF" is refused as a centre,
        // since ValuesFor sends it to clear the list.
        if (centres.size() > config::kMaxCentres)
            return Refuse(error, QStringLiteral("centres"),
                          QStringLiteral("%1 centres au plus").arg(config::kMaxCentres));
        static const QRegularExpression hex4(QStringLiteral("^[0-9A-Fa-f]{4}$"));
        for (int i = 0; i < centres.size(); ++i)
            if (!centres[i].isString() || !hex4.match(centres[i].toString()).hasMatch() ||
                centres[i].toString().toUpper() == QLatin1String("FFFF"))
                return Refuse(error, QStringLiteral("centres[%1]").arg(i),
                              QStringLiteral("centre de 4 chiffres hexadécimaux attendu"));
    }
    return true;
}

std::optional<QJsonObject> ParseProfile(const QByteArray &text, const QString &file, QString *error)
{
    // ParseObject's errors already name the file; the profile's own errors get the file prefix
    // here.
    std::optional<QJsonObject> o = ParseObject(text, file, error);
    QString why;
    if (o && !CheckProfile(*o, &why)) {
        if (error)
            *error = QStringLiteral("%1 : %2").arg(file, why);
        return std::nullopt;
    }
    return o;
}

std::optional<QJsonObject> LoadProfile(const QString &path, QString *error)
{
    const std::optional<QByteArray> text = ReadSmallFile(path, kProfileLimit, error);
    return text ? ParseProfile(*text, path, error) : std::nullopt;
}

QJsonObject ProfileOf(const QJsonObject &record, bool withIdentity)
{
    // Only kind, the configuration fields and, for a backup, the identity fields are copied; any
    // other readout field is left out.
    QJsonObject p{{"kind", record["kind"]}};
    for (const QString &field : ConfigurationFields())
        if (record.contains(field))
            p[field] = record[field];
    if (withIdentity)
        for (const QString &field : IdentityFields())
            if (record.contains(field))
                p[field] = record[field];
    return p;
}

bool Fits(const QJsonObject &profile, const QJsonObject &record, QString *error)
{
    // A reader in its bootloader is refused before anything else, whatever the profile holds.
    if (record["bootloader"].toBool())
        return Refuse(error, QStringLiteral("version"),
                      QStringLiteral("le lecteur est dans son bootloader (%1)").arg(record["version"].toString()));
    if (profile["kind"].toString() != record["kind"].toString())
        return Refuse(error, QStringLiteral("kind"),
                      QStringLiteral("profil « %1 », lecteur « %2 »")
                          .arg(profile["kind"].toString(), record["kind"].toString()));
    const QJsonObject readerOptions = record["options"].toObject();
    const QJsonObject options = profile["options"].toObject();
    // Each profile option must be one the reader reported; options only the reader has are
    // allowed, and ValuesFor leaves their bits as read.
    for (auto it = options.begin(); it != options.end(); ++it)
        if (!readerOptions.contains(it.key()))
            return Refuse(error, QStringLiteral("options.") + it.key(),
                          QStringLiteral("option absente de ce lecteur (%1)").arg(record["version"].toString()));
    // Strike times and LEDs need the reader to have them; centres are not checked here.
    if (profile.contains("strikeTimes") && !record.contains("strikeTimes"))
        return Refuse(error, QStringLiteral("strikeTimes"), QStringLiteral("le lecteur n'a pas de temps de gache"));
    if (profile.contains("leds") && !record.contains("leds"))
        return Refuse(error, QStringLiteral("leds"), QStringLiteral("le lecteur n'a pas de LEDs"));
    return true;
}

QList<Difference> Compare(const QJsonObject &record, const QJsonObject &profile)
{
    QList<Difference> out;
    if (profile.contains("cardTypes")) {
        // Card types compare as sorted upper-cased lists, so ["b","A"] equals ["A","B"].
        QStringList a = Upper(record["cardTypes"].toArray()), b = Upper(profile["cardTypes"].toArray());
        a.sort();
        b.sort();
        if (a != b)
            out << Difference{QStringLiteral("cardTypes"), record["cardTypes"], profile["cardTypes"]};
    }
    const QJsonObject readerOptions = record["options"].toObject();
    const QJsonObject options = profile["options"].toObject();
    // A reader option that is missing is undefined, so it differs from both true and false.
    for (auto it = options.begin(); it != options.end(); ++it)
        if (readerOptions.value(it.key()) != it.value())
            out << Difference{QStringLiteral("options.") + it.key(), readerOptions.value(it.key()), it.value()};
    // Strike times compare as exact JSON arrays, so [3,5] and [5,3] differ.
    if (profile.contains("strikeTimes") && record["strikeTimes"] != profile["strikeTimes"])
        out << Difference{QStringLiteral("strikeTimes"), record["strikeTimes"], profile["strikeTimes"]};
    if (profile.contains("leds") &&
        record["leds"].toString().toUpper() != profile["leds"].toString().toUpper())
        out << Difference{QStringLiteral("leds"), record["leds"], profile["leds"]};
    // Centres compare in order after upper-casing; unlike card types, they are not sorted.
    if (profile.contains("centres") && Upper(record["centres"].toArray()) != Upper(profile["centres"].toArray()))
        out << Difference{QStringLiteral("centres"), record["centres"], profile["centres"]};
    return out;
}

QString DescribeDifference(const Difference &d)
{
    // Absent and null print "(absent)", booleans "oui" or "non", and an empty array "(aucun)", so
    // a line reads "leds : lecteur VBR, profil VRB".
    const auto text = [](const QJsonValue &v) -> QString {
        if (v.isUndefined() || v.isNull())
            return QStringLiteral("(absent)");
        if (v.isBool())
            return v.toBool() ? QStringLiteral("oui") : QStringLiteral("non");
        if (v.isArray()) {
            QStringList items;
            for (const QJsonValue &item : v.toArray())
                items << (item.isString() ? item.toString() : QString::number(item.toInt()));
            return items.isEmpty() ? QStringLiteral("(aucun)") : items.join(QStringLiteral(", "));
        }
        return v.isString() ? v.toString() : QString::number(v.toDouble());
    };
    return QStringLiteral("%1 : lecteur %2, profil %3").arg(d.field, text(d.reader), text(d.profile));
}

bool ParseInventory(const QByteArray &text, const QString &file, QList<Target> &targets, QString *error)
{
    const std::optional<QJsonObject> o = ParseObject(text, file, error);
    if (!o)
        return false;
    const auto refuse = [&](const QString &field, const QString &why) {
        return Refuse(error, file + QStringLiteral(" : ") + field, why);
    };
    // Only the "readers" key is allowed at the top level.
    for (auto it = o->begin(); it != o->end(); ++it)
        if (it.key() != QLatin1String("readers"))
            return refuse(it.key(), QStringLiteral("champ inconnu"));
    if (!o->contains("readers"))
        return refuse(QStringLiteral("readers"), QStringLiteral("champ manquant"));
    if (!(*o)["readers"].isArray())
        return refuse(QStringLiteral("readers"), QStringLiteral("liste de lecteurs attendue"));
    const QJsonArray readers = (*o)["readers"].toArray();
    QList<Target> found;
    QSet<QString> seen;
    for (int i = 0; i < readers.size(); ++i) {
        const QString where = QStringLiteral("readers[%1]").arg(i);
        if (!readers[i].isObject())
            return refuse(where, QStringLiteral("objet attendu"));
        const QJsonObject r = readers[i].toObject();
        for (auto it = r.begin(); it != r.end(); ++it) {
            // Besides the identity and configuration fields, a record may carry kind, error,
            // cardTypes, options and configWord, so that a saved inventory loads back.
            const QString key = it.key();
            // "configWord": the word the readout found, written for the reader; not a setting.
            if (key != QLatin1String("kind") && key != QLatin1String("error") && key != QLatin1String("cardTypes") &&
                key != QLatin1String("options") && key != QLatin1String("configWord") &&
                !ConfigurationFields().contains(key) &&
                !IdentityFields().contains(key))
                return refuse(where + u'.' + key, QStringLiteral("champ inconnu"));
            QString why;
            // CheckIdentityField's "key : why" is split, so that the key follows the entry's
            // position, as in "readers[2].mac".
            if (!CheckIdentityField(key, it.value(), &why))
                return refuse(where + u'.' + why.section(QStringLiteral(" : "), 0, 0),
                              why.section(QStringLiteral(" : "), 1));
        }
        Target t;
        QString why;
        // Target::fromJson is given the entry's position for its own message, and the file name is
        // put in front of it.
        if (!Target::fromJson(r, where, t, &why)) {
            if (error)
                *error = file + QStringLiteral(" : ") + why;
            return false;
        }
        // Two entries with the same label are refused.
        if (seen.contains(t.label()))
            return refuse(where, QStringLiteral("lecteur en double : %1").arg(t.label()));
        seen.insert(t.label());
        found << t;
    }
    // targets is replaced only once every entry has passed; on a refusal it keeps what it held
    // before.
    targets = found;
    return true;
}

bool LoadInventory(const QString &path, QList<Target> &targets, QString *error)
{
    const std::optional<QByteArray> text = ReadSmallFile(path, kInventoryLimit, error);
    return text && ParseInventory(*text, path, targets, error);
}

bool WriteFileAtomically(const QString &path, const QByteArray &text, QString *error)
{
    // Inventories, backups, profiles and campaign states name the site's readers and their
    // addresses: for the user alone.
    const QString failure = SaveFileAtomically(path, text, FileAccess::OwnerOnly);
    if (!failure.isEmpty() && error)
        *error = failure;
    return failure.isEmpty();
}

// Records are written as they are, in order, under the one "readers" key that ParseInventory
// accepts.
QByteArray InventoryJson(const QList<QJsonObject> &records)
{
    QJsonArray readers;
    for (const QJsonObject &r : records)
        readers.append(r);
    return QJsonDocument(QJsonObject{{"readers", readers}}).toJson(QJsonDocument::Indented);
}

QByteArray InventoryCsv(const QList<QJsonObject> &records)
{
    // The columns are fixed, and a field a record lacks gives an empty cell.
    static const QStringList columns = {"link",  "address", "port",     "number",  "mac",  "kind",
                                        "version", "build", "fmi",      "options", "cardTypes", "strikeTimes",
                                        "leds",  "centres", "network",  "antennaBuild", "error"};
    const auto cell = [](const QJsonValue &v) -> QString {
        QString text;
        // Booleans print "oui" or "non" and numbers print as integers; an array's items are joined
        // by spaces.
        if (v.isBool())
            text = v.toBool() ? QStringLiteral("oui") : QStringLiteral("non");
        else if (v.isDouble())
            text = QString::number(v.toInteger());
        else if (v.isString())
            text = v.toString();
        else if (v.isArray()) {
            QStringList items;
            for (const QJsonValue &item : v.toArray())
                items << (item.isString() ? item.toString() : QString::number(item.toInteger()));
            text = items.join(u' ');
        } else if (v.isObject()) {
            // An options object becomes the captions that are on, so {"A":true,"B":false} gives
            // "A".
            QStringList on;
            const QJsonObject o = v.toObject();
            for (auto it = o.begin(); it != o.end(); ++it)
                if (it.value().toBool())
                    on << it.key();
            text = on.join(u' ');
        }
        // Spreadsheet cells that would start a formula are kept as text (a leading TAB or CR
        // is read as one by some spreadsheets too).
        if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front()) && !v.isDouble())
            text.prepend(u'\'');
        // Numbers are exempt from the formula guard, so -1 stays a number. A control character,
        // semicolon or quote makes the cell quoted, with inner quotes doubled: a"b becomes "a""b".
        const bool control = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
        if (control || text.contains(u';') || text.contains(u'"'))
            text = u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
        return text;
    };
    // One header line, then one line per record, with cells separated by ';', lines ending in LF,
    // and the text encoded as UTF-8.
    QString out = columns.join(u';') + u'\n';
    for (const QJsonObject &r : records) {
        QStringList row;
        for (const QString &c : columns)
            row << cell(r.value(c));
        out += row.join(u';') + u'\n';
    }
    return out.toUtf8();
}

} // namespace fleet
