#include "links/ReceivePath.h"

#include "platform/Settings.h"
#include "protocol/Codec.h"
#include "protocol/Conversions.h"
#include "protocol/Tables.h"

namespace {

// Shortest answer frame: FD NUM INS LEN STATUS CHK. Nothing is looked at before that many
// bytes are buffered, so that a few stray bytes are reported together.
constexpr qsizetype kShortestFrame = 6;

} // namespace

ReceivePath::ReceivePath(QObject *parent) : QObject(parent), key_(ToolSettings::current().key) {}

QByteArray ReceivePath::takeFrame()
{
    if (queue_.isEmpty())
        return {};
    return queue_.takeFirst();
}

void ReceivePath::queueFrame(const QByteArray &frame)
{
    enqueue(frame);
}

void ReceivePath::enqueue(const QByteArray &frame)
{
    if (queue_.size() >= kMaxQueuedFrames)
        emit debugLine(QStringLiteral("-file de réception pleine, trame ignorée : ") +
                       BytesToColonHex(queue_.takeFirst()));
    queue_.append(frame);
    emit frameQueued(frame);
}

void ReceivePath::parseIncomingFrom(const QByteArray &piece, int source)
{
    current_ = switchSource_ ? switchSource_() : switches_;
    if (current_.logPieces)
        emit debugLine(QStringLiteral(" |") + BytesToColonHex(piece) + QStringLiteral("|"));
    (source == kLinks ? buffer_ : sourceBuffers_[source]).append(piece);
    toParse_.insert(source);
    // A slot reached from here may feed more bytes; they wait in their buffer for the loop
    // below.
    if (parsing_)
        return;
    parsing_ = true;
    while (!toParse_.empty()) {
        const int next = *toParse_.begin();
        toParse_.erase(toParse_.begin());
        parsed_ = next == kLinks ? &buffer_ : &sourceBuffers_[next];
        while (parsed_->size() >= kShortestFrame && takeOne()) {
        }
    }
    parsed_ = &buffer_;
    parsing_ = false;
    for (int gone : std::exchange(forgotten_, {}))
        sourceBuffers_.erase(gone);
}

void ReceivePath::forgetSource(int source)
{
    if (source == kLinks)
        return;
    toParse_.erase(source);
    if (parsing_)
        forgotten_.insert(source); // its buffer may be the one being parsed
    else
        sourceBuffers_.erase(source);
}

QByteArray ReceivePath::sourceBuffer(int source) const
{
    if (source == kLinks)
        return buffer_;
    const auto it = sourceBuffers_.find(source);
    return it == sourceBuffers_.end() ? QByteArray() : it->second;
}

void ReceivePath::clearBuffer()
{
    buffer_.clear();
    if (parsing_) {
        for (auto &[source, bytes] : sourceBuffers_)
            bytes.clear();
    } else {
        sourceBuffers_.clear();
    }
}

void ReceivePath::dropBytes(qsizetype count)
{
    emit debugLine(QStringLiteral("-erreur reception : ") + BytesToColonHex(parsed_->left(count)));
    parsed_->remove(0, count);
}

bool ReceivePath::takeOne()
{
    QByteArray &buffer = *parsed_;
    const AnswerScan scan = ScanAnswer(buffer);
    switch (scan.state) {
    case AnswerScan::State::Incomplete:
        // The scanner decides within one longest frame; this only guards the bound.
        if (buffer.size() > kLongestRawFrame)
            dropBytes(buffer.size());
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
        const QByteArray raw = buffer.left(scan.rawLength);
        buffer.remove(0, scan.rawLength);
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
    quint16 &rx = rx_;
    quint8 &status = lastStatus_;
    rx = quint16(rx + 1);
    tx_ = rx;
    if (current_.logDetailed)
        emit debugLine(QStringLiteral("-<") + BytesToColonHex(u) + QStringLiteral(" #") +
                       QString::number(rx));

    if (!wellFormed) {
        const QByteArray expected = EncodeFrame(u.mid(1, u.size() - 2));
        emit debugLine(QStringLiteral("-<ccmd<") + BytesToColonHex(raw));
        emit debugLine(QStringLiteral("-<strame+chk<") + BytesToColonHex(expected));
        emit debugLine(QStringLiteral("---- ERREUR CHECKSUM ---"));
        emit answerReceived();
        emit frameDropped(0);
        return;
    }

    emit readerNumberSeen(quint8(u.at(1)));
    const int len = quint8(u.at(3));
    status = quint8(u.at(4 + len));
    emit answerReceived();

    if (status == kStatusSessionLost) {
        emit debugLine(QStringLiteral("-Erreur de synchro (lecteur)"));
        emit sessionLost();
        if (current_.logInOut)
            emit debugLine(ColonHexLine(u"<< ", u));
        emit frameDropped(status);
        return;
    }

    if (current_.protection && len != 0 && quint8(u.at(2)) != kInsUnprotectedAnswer) {
        if (!UnprotectAnswer(u, rx, key_)) {
            emit debugLine(QStringLiteral(">*>Erreur de synchro (pc)"));
            emit sessionLost();
            if (current_.logInOut)
                emit debugLine(ColonHexLine(u"<< ", u));
            emit frameDropped(kStatusSessionLost);
            return;
        }
        u[3] = char(quint8(u.size() - 6));
    }

    if (current_.logInOut)
        emit debugLine(ColonHexLine(u"<< ", u));
    enqueue(u);
}
