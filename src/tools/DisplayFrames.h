#pragma once
// What the display commands (INS C1) carry: the text of a message with its display time,
// and a local file cut into the chunks of a transfer.
#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/UserFiles.h"

namespace tools {

// A file sent into a display reader's storage (a picture, a font): refused beyond this, far
// more than the reader's storage holds and a transfer of some thousands of chunks.
inline constexpr FileLimit kDisplayFileLimit{1024 * 1024, "d'un fichier à envoyer au lecteur"};

// Background letters of "fond vert", "fond rouge", "fond bleu".
quint8 BackgroundLetter(int index);

// The text as sent: one blank appended when its length is even, so that the data (time
// byte and text) have an even number of bytes.
QString PaddedMessageText(const QString &text);
// Display time then the text's character codes (Windows-1252).
QByteArray MessageData(const QString &paddedText, int seconds);

// How a file goes to the reader.
struct FileTransferPlan {
    QList<QByteArray> chunks;
    int chunkSize = 0;
    // The transfer goes without the frame protection: a protected chunk of odd length
    // reaches the reader with its pad byte, so a file of odd length cannot be stored
    // exactly while the protection is on.
    bool withoutProtection = false;
};

// Cuts `file` into chunks of `chunkSize` bytes (the last one may be shorter; a file
// shorter than a chunk is one chunk). With `protectedFrames`, every chunk but the last has
// an even length (an odd size is lowered by one, 1 becomes 2), and a file of odd length is
// planned without the protection. An empty file gives no chunk.
FileTransferPlan PlanFileTransfer(const QByteArray &file, int chunkSize, bool protectedFrames);

// The remote path of a chosen local file: the folder part of `remote` (up to and including
// its last backslash) and the local file's name.
QString RemotePathFor(const QString &remote, const QString &localFile);

} // namespace tools
