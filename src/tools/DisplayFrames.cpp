/*
 * Builds the bytes of the display commands: the background letter, the message text padded to an
 * even data length with its time byte, a file cut into chunks around the frame protection, and the
 * remote path for a chosen file.
 */
#include "tools/DisplayFrames.h"

#include <QFileInfo>

#include "protocol/Text.h"

namespace tools {

quint8 BackgroundLetter(int index)
{
    switch (index) {
    case 1:
        return 0x52; // R
    case 2:
        return 0x42; // B
    default:
        return 0x56; // V
    }
}

QString PaddedMessageText(const QString &text)
{
    // "ab" becomes "ab ", which makes 4 bytes with the time byte. "abc" stays as it is.
    return text.size() % 2 == 0 ? text + QLatin1Char(' ') : text;
}

QByteArray MessageData(const QString &paddedText, int seconds)
{
    return QByteArray(1, char(quint8(seconds))) + StringToCp1252(paddedText);
}

FileTransferPlan PlanFileTransfer(const QByteArray &file, int chunkSize, bool protectedFrames)
{
    FileTransferPlan plan;
    if (file.isEmpty())
        return plan;
    // A chunk size of 0 or less becomes 1.
    int size = std::max(1, chunkSize);
    plan.withoutProtection = protectedFrames && file.size() % 2 != 0;
    // Only with protection on and an even file: 5 becomes 4 and 1 becomes 2, so a 10-byte file
    // asked in chunks of 3 goes in chunks of 2.
    if (protectedFrames && !plan.withoutProtection && size % 2 != 0)
        size = size == 1 ? 2 : size - 1;
    // A 7-byte file with protection on goes unprotected, in one 7-byte chunk if a larger size was
    // asked.
    if (file.size() < size)
        size = int(file.size());
    plan.chunkSize = size;
    for (qsizetype at = 0; at < file.size(); at += size)
        plan.chunks << file.mid(at, size);
    return plan;
}

QString RemotePathFor(const QString &remote, const QString &localFile)
{
    const qsizetype slash = remote.lastIndexOf(QLatin1Char('\\'));
    const QString folder = slash < 0 ? QString() : remote.left(slash + 1);
    QString name = localFile;
    // The local name may use either separator, whichever comes last.
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        name = name.mid(cut + 1);
    return folder + name;
}

} // namespace tools
