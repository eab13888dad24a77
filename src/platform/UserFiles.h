#pragma once
// The files the tool reads and writes for the technician.
//
// Reading: every kind of file has a size limit suited to what it holds (a card dump a few
// kilobytes, an inventory a few megabytes), given by the code that reads that kind. A larger
// file is refused with a French line before it is read whole: at most the limit and one byte
// are ever read, whatever the file claims to be (a pipe, a device).
//
// Writing: to a temporary file in the same folder, renamed over the file once complete, so
// a process killed in the middle of a write leaves the previous file whole.
#include <QByteArray>
#include <QString>

#include <optional>

// The limit of one kind of file: its largest size and how the refusal names the kind
// ("d'un dump de carte": "... plus que les 16384 octets d'un dump de carte").
struct FileLimit {
    qsizetype maxBytes = 0;
    const char *ofKind = "";
};

struct LimitedRead {
    std::optional<QByteArray> bytes; // the whole file, when it was read
    QString error;                   // French, without "Erreur : " (the caller adds its own form)
    bool tooLarge = false;           // refused for its size (nothing beyond the limit was read)
};

// Reads `path` whole when it holds at most `limit.maxBytes` bytes.
LimitedRead ReadLimitedFile(const QString &path, const FileLimit &limit);
// "le fichier « a.csv » est trop grand : il fait 300000 octets, plus que les 262144 octets
// d'une liste de commandes ; rien n'est lu". A size below zero (unknown: a pipe) reads "plus de ...".
QString TooLargeText(const QString &path, qint64 size, const FileLimit &limit);

// Who may read a file the tool writes: anyone the user's umask lets (dumps, playlists,
// exports), or the user alone (logs, inventories, backups and campaign states: they hold
// the site's addresses).
enum class FileAccess { Shared, OwnerOnly };

// Writes `bytes` to `path` through a temporary file renamed at the end; the folder must
// exist. The French reason on failure, empty on success.
QString SaveFileAtomically(const QString &path, const QByteArray &bytes, FileAccess access = FileAccess::Shared);

// The French cause of a system error number ("fichier ou dossier introuvable", "accès
// refusé"...), for the lines that name a file and why it could not be used.
QString SystemErrorText(int error);

// Why a file could not be written at `path` (a folder, a folder that does not exist, no
// right to write there, a read-only disk...): a French line naming the file and the cause;
// empty when it can be. Tries a file of its own in the folder and removes it: the answer
// is the system's, not a guess from the permissions.
QString WritableFileProblem(const QString &path);

// The same for a folder that files are to be written into.
QString WritableFolderProblem(const QString &folder);

// Why `path` cannot be read, in French as SystemErrorText gives it ("fichier ou dossier
// introuvable", "c'est un dossier, pas un fichier", "accès refusé").
QString FileReadProblem(const QString &path);
