#pragma once
// Writing a profile to a reader: the reader's configuration is compared with the profile;
// a reader that matches is left alone (nothing is written, so the job can run again); one
// that differs first has its configuration saved as a backup file named after its MAC, then
// receives the profile through the configuration write (the pages of "Ecrire Config", each
// confirmed by the reader's answer) and is read again to check it took. A restore is the
// same with a backup file, refused when the backup is another reader's (its MAC differs)
// unless forced.
#include <QJsonObject>
#include <QString>

#include <functional>

#include "fleet/Runner.h"

namespace fleet {

struct ApplyOptions {
    QString backupDir;      // where the backups go (created when missing)
    bool restore = false;   // the profile is a backup: its MAC must be the reader's
    bool force = false;     // restore a backup on another reader all the same
    bool checkOnly = false; // compare only (config diff): nothing is written
};

// The job for a Runner. The outcome's record: "reader" (label), "result" ("inchangé",
// "modifié", "différent", "refusé", "erreur"), "changed", "fields" (what differed), "backup"
// (the backup file, when one was written), "differences" (readable lines), "before" and
// "after" (each differing field's value on the reader and in the profile, by field name).
Job ApplyJob(const QJsonObject &profile, const ApplyOptions &options);

// "02-52-53-00-00-01_20261213-091500123.json" in `dir`; the MAC of the record, or the link
// when the reader has none.
QString BackupPath(const QString &dir, const QJsonObject &record, const Target &target);

} // namespace fleet
