#pragma once
// A firmware campaign: one package, read once, sent to many readers, each by its own tool
// through the firmware update operation (the script of the window's "Firmware" button). The
// package is checked once before any reader is touched; each reader's outcome goes to a state file next to
// the inventory, so a campaign that stopped or failed on some readers can be resumed on those only.
#include <QJsonObject>
#include <QMap>
#include <QString>

#include "firmware/Update.h"
#include "fleet/Runner.h"
#include "platform/UserFiles.h"

class TfPrincipale;

namespace fleet {

// Why the package at `path` cannot be sent (French, one line), or empty: unreadable, empty,
// larger than the firmware buffer, malformed records, or (with `protectedFrames`) a record
// longer than a protected frame carries.
QString CheckPackage(const QString &path, bool protectedFrames, QByteArray *contents = nullptr);

// The update job: the entry's reader, or its active antenna for a number above 128, updated
// with `package`, then its version read. The outcome's record: "reader" (label), "target"
// (the number updated), "oldVersion", "newVersion" (only when updated), "result" ("mis à
// jour" or "échec"), "records" and "bytes" sent, "error" when it failed.
Job FirmwareJob(const firmware::Package &package);
// The same with the package read from `packagePath`, once, when the job is made.
Job FirmwareJob(const QString &packagePath);

// After an update that succeeded: the reader's version read by the readout (synchronised
// first when the protection is on) into `result.versionAfter`. The update fails when the
// version cannot be read or the reader is still in its bootloader.
void ReadVersionAfterUpdate(TfPrincipale &f, firmware::UpdateResult &result);

// The state of a campaign: the package (its file name and SHA-256) and, per reader (by its
// label), {"result": "done"|"failed", "error", "oldVersion", "newVersion", "at"}.
struct CampaignState {
    QString package;
    QString sha256;
    QMap<QString, QJsonObject> readers;

    bool done(const QString &label) const
    {
        return readers.value(label)["result"].toString() == QLatin1String("done");
    }
};

// A state holds one entry of a few hundred bytes per reader of the inventory.
inline constexpr FileLimit kCampaignStateLimit{8 * 1024 * 1024, "d'un état de campagne"};

// "site-inventaire.json" -> "site-inventaire.firmware-etat.json", in the inventory's folder.
QString CampaignStatePath(const QString &inventoryPath);
// Reads a state file this tool wrote. A missing file is an empty state; a file that is not
// a state (bad JSON, wrong types) is refused with `error`; entries of unexpected shape are
// left out (their readers are simply not done).
bool LoadCampaignState(const QString &path, CampaignState &state, QString *error);
// The same from the file's text; `path` names it in the error.
bool ParseCampaignState(const QByteArray &text, const QString &path, CampaignState &state, QString *error);
// Writes it through a temporary file renamed at the end.
bool SaveCampaignState(const QString &path, const CampaignState &state, QString *error);

} // namespace fleet
