#pragma once
// Configuration profiles and inventory files: reading them (every field checked: missing,
// unknown, of the wrong type), comparing a reader's record with a profile field by field,
// and writing them (to a temporary file, then renamed).
//
// A profile holds "kind" and the configuration fields of `readerctl version --json`
// ("cardTypes", "options", "strikeTimes", "leds", "centres"), and, saved with its identity
// or as a backup, the fields that name the reader ("mac", "address", "number"...).
// "kind", "cardTypes" and "options" are required; a missing "strikeTimes", "leds" or
// "centres" is left as the reader has it.
// An inventory is {"readers": [record, ...]}: one record per reader, its link fields
// ("link", "address" or "port", "number", "fmi") and its readout.
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

#include "fleet/Target.h"
#include "platform/UserFiles.h"

namespace fleet {

// A profile is a few hundred bytes, a backup with its identity a little more.
inline constexpr FileLimit kProfileLimit{256 * 1024, "d'un profil"};
// An inventory holds one record of a few hundred bytes per reader: thousands of readers.
inline constexpr FileLimit kInventoryLimit{4 * 1024 * 1024, "d'un inventaire"};

// Checks a profile; false with `error` naming the field ("options.Douche : true ou false
// attendu").
bool CheckProfile(const QJsonObject &profile, QString *error);
// Parses and checks a profile file's text; `file` names it in the error.
std::optional<QJsonObject> ParseProfile(const QByteArray &text, const QString &file, QString *error);
std::optional<QJsonObject> LoadProfile(const QString &path, QString *error);

// The profile of a reader's record: "kind" and the configuration fields, plus the identity
// fields when asked.
QJsonObject ProfileOf(const QJsonObject &record, bool withIdentity);

// Whether the profile may be written to the reader of `record`: the same kind, every option
// the reader has; false with `error` naming the field.
bool Fits(const QJsonObject &profile, const QJsonObject &record, QString *error);

struct Difference {
    QString field; // "leds", "options.Douche", "cardTypes"...
    QJsonValue reader;
    QJsonValue profile;
};
// The configuration fields the profile sets where the reader differs.
QList<Difference> Compare(const QJsonObject &record, const QJsonObject &profile);
// "leds : lecteur VBR, profil RRR".
QString DescribeDifference(const Difference &d);

// The targets of an inventory file's text; false with `error` ("readers[2].number : ...").
bool ParseInventory(const QByteArray &text, const QString &file, QList<Target> &targets, QString *error);
bool LoadInventory(const QString &path, QList<Target> &targets, QString *error);

// Writes `text` to `path` through a temporary file renamed at the end, readable by the
// user alone.
bool WriteFileAtomically(const QString &path, const QByteArray &text, QString *error);
// An inventory as JSON ({"readers": [...]}) or, for a path ending in ".csv", one line per reader.
QByteArray InventoryJson(const QList<QJsonObject> &records);
QByteArray InventoryCsv(const QList<QJsonObject> &records);

} // namespace fleet
