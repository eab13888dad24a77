#include "links/ReceivePath.h"

#include "platform/Settings.h"
#include "protocol/Codec.h"
#include "protocol/Conversions.h"

namespace {

// Shortest answer frame: FD NUM INS LEN STATUS CHK. Nothing is looked at before that many
// bytes are buffered, so that a few stray bytes are reported together.
constexpr qsizetype kShortestFrame = 6;
constexpr quint8 kStatusSessionLost = 0x53;

} // namespace

ReceivePath::ReceivePath(QObject *parent) : QObject(parent), key_(ToolSettings::current().key) {}

QByteArray ReceivePath::takeFrame()
{
    if (queue_.empty())
        return {};
    QByteArray frame = std::move(queue_.front());
    queue_.pop_front();
    return frame;
}

void ReceivePath::parseIncoming(const QByteArray &piece)
{
    if (switches_.logPieces)
        emit debugLine(QStringLiteral(" |") + BytesToColonHex(piece) + QStringLiteral("|"));
    buffer_.append(piece);
    // A slot reached from here may feed more bytes; they wait in the buffer for the loop below.
    if (parsing_)
        return;
    parsing_ = true;
    while (buffer_.size() >= kShortestFrame && takeOne()) {
    }
    parsing_ = false;
}

void ReceivePath::dropBytes(qsizetype count)
{
    emit debugLine(QStringLiteral("-erreur reception : ") + BytesToColonHex(buffer_.left(count)));
    buffer_.remove(0, count);
}

bool ReceivePath::takeOne()
{
    const AnswerScan scan = ScanAnswer(buffer_);
    switch (scan.state) {
    case AnswerScan::State::Incomplete:
        // The scanner decides within one longest frame; this only guards the bound.
        if (buffer_.size() > kLongestRawFrame) {
            dropBytes(buffer_.size());
            return false;
        }
        return false;
    case AnswerScan::State::NotAFrame:
        // Bytes that cannot start a frame: skip to the next start byte (or drop them all).
        dropBytes(qMax(1, scan.rawLength));
        return true;
    case AnswerScan::State::Invalid:
        if (scan.truncated) {
            // A frame cut short by the start of the next one: never complete, not counted.
            dropBytes(qMax(1, scan.rawLength));
            return true;
        }
        [[fallthrough]];
    case AnswerScan::State::Valid: {
        const QByteArray raw = buffer_.left(scan.rawLength);
        buffer_.remove(0, scan.rawLength);
        completeFrame(raw, scan.frame, scan.state == AnswerScan::State::Valid);
        return true;
    }
    }
    return false;
}

void ReceivePath::completeFrame(const QByteArray &raw, const QByteArray &frame, bool wellFormed)
{
    QByteArray u = frame;
    // Every complete frame, valid or not, advances the session value.
    rx_ = quint16(rx_ + 1);
    tx_ = rx_;
    if (switches_.logDetailed)
        emit debugLine(QStringLiteral("-<") + BytesToColonHex(u) + QStringLiteral(" #") +
                       QString::number(rx_));

    if (!wellFormed) {
        const QByteArray expected = EncodeFrame(u.mid(1, u.size() - 2));
        emit debugLine(QStringLiteral("-<ccmd<") + BytesToColonHex(raw));
        emit debugLine(QStringLiteral("-<strame+chk<") + BytesToColonHex(expected));
        emit debugLine(QStringLiteral("---- ERREUR CHECKSUM ---"));
        emit answerReceived();
        return;
    }

    emit readerNumberSeen(quint8(u.at(1)));
    const int len = quint8(u.at(3));
    lastStatus_ = quint8(u.at(4 + len));
    emit answerReceived();

    if (lastStatus_ == kStatusSessionLost) {
        emit debugLine(QStringLiteral("-Erreur de synchro (lecteur)"));
        emit sessionLost();
        if (switches_.logInOut)
            emit debugLine(QStringLiteral("<< ") + BytesToColonHex(u));
        return;
    }

    if (switches_.protection && len != 0 && quint8(u.at(2)) != kInsUnprotectedAnswer) {
        if (!UnprotectAnswer(u, rx_, key_)) {
            emit debugLine(QStringLiteral(">*>Erreur de synchro (pc)"));
            emit sessionLost();
            if (switches_.logInOut)
                emit debugLine(QStringLiteral("<< ") + BytesToColonHex(u));
            return;
        }
        u[3] = char(quint8(u.size() - 6));
    }

    if (switches_.logInOut)
        emit debugLine(QStringLiteral("<< ") + BytesToColonHex(u));
    queue_.push_back(u);
    emit frameQueued();
}
