#pragma once
// The firmware update as an operation: a package read once (what the technician confirmed
// is what goes out, whatever happens to the file meanwhile), and the update's verdict, a
// success only when the reader confirmed each step: its bootloader entry, its
// synchronisation, every record, and its return after the restart, each by the answer to
// the script's own command from the reader updated.
#include <QByteArray>
#include <QString>

#include "engine/Verdict.h"

namespace firmware {

// A package as it was read: its file name (without the folder) and its bytes.
struct Package {
    QString name;
    QByteArray bytes;
};

// The record walk of a package, done before anything is sent.
struct PackageWalk {
    // The walk reached the end marker (or the end of the file) without an invalid record.
    bool wellFormed = false;
    // Offset of the invalid record (when not well formed).
    int invalidAt = 0;
    int loads = 0;
    int records = 0;
    bool reboot = false;
    // The last record runs past the end of the file: the 0xFF bytes of the erased buffer
    // complete it (packages may leave trailing 0xFF out); how many.
    int padded = 0;
    // The version the package brings: the text of its last activation record when that is
    // printable (the reader reports it once updated), empty otherwise.
    QString version;
};
// "enregistrement complété par N octets 0xFF" (empty when none).
QString PaddingText(const PackageWalk &walk);
PackageWalk WalkPackage(const QByteArray &bytes);

// A package read from its file, once, and walked whole before any reader is touched: ok
// with the package, or the French reason why it cannot be sent whole (unreadable, larger
// than the firmware buffer, an invalid record sequence, or with `protectedFrames` a record
// longer than a protected frame carries). A reader is never put into its bootloader for a
// package that would stop half way.
struct PackageRead : engine::Verdict {
    Package package;
    PackageWalk walk;
};
PackageRead ReadPackage(const QString &path, bool protectedFrames);

// The update of one reader (or active antenna, numbered reader + 128).
struct UpdateResult : engine::Verdict {
    // The reader number updated.
    int reader = 0;
    QString packageName;
    int packageSize = 0;
    // Records acknowledged by the bootloader, and the package bytes they cover.
    int recordsSent = 0;
    qint64 bytesSent = 0;
    // The whole package went out, every record acknowledged.
    bool sent = false;
    // The reader answered under its own number after its restart.
    bool rebootConfirmed = false;
    // The last step started ("SCRP_REBOOT"...).
    QString lastStep;
    // The version before the update (as last read), and after it when a front end read it.
    QString versionBefore;
    QString versionAfter;
};

} // namespace firmware
