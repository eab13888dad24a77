// The protection layer of the frame codec: tool side (ProtectCommand, UnprotectAnswer) and
// reader side (UnprotectCommand, ProtectAnswerData).
#include "protocol/Codec.h"

#include <array>

namespace {

// The nonce follows the 4-byte head in clear and seeds the keystream.
constexpr int kNonceSize = 6;
// Protected data is padded with random bytes to at least this length.
constexpr int kMinPadded = 8;
// These three bytes plus the session's low byte sit enciphered at body bytes 6 to 9. Matching them
// proves the answer was deciphered with the right key and session.
constexpr std::array<quint8, 3> kAnswerCheck = {0xA6, 0x5B, 0x94};

inline quint8 at(const QByteArray &bytes, qsizetype i)
{
    return static_cast<quint8>(bytes[i]);
}

// XOR of the bytes at even positions (X0) and at odd positions (X1).
std::array<quint8, 2> parity(const QByteArray &bytes)
{
    std::array<quint8, 2> x = {0, 0};
    const char *b = bytes.constData();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        x[i & 1] ^= quint8(b[i]);
    return x;
}

// XORs `bytes` from `from` on with the keystream, starting at keystream byte `first`.
void applyKeystream(QByteArray &bytes, qsizetype from, const std::array<quint8, 8> &ks, int first)
{
    char *b = bytes.data();
    // The keystream repeats every 8 bytes.
    for (qsizetype i = from; i < bytes.size(); ++i)
        b[i] = char(quint8(b[i]) ^ ks[(first + (i - from)) % 8]);
}

std::array<quint8, 8> keystreamOf(const QByteArray &nonce, quint16 session, const CipherKey &key)
{
    return Keystream(reinterpret_cast<const quint8 *>(nonce.constData()), session, key);
}

} // namespace

QByteArray ProtectCommand(const QByteArray &command, quint16 &session, const CipherKey &key,
                          RandomSource &random)
{
    // Instructions below 0x80 travel unprotected.
    if (command.isEmpty() || at(command, 0) < 0x80)
        return command;

    QByteArray head = command.left(4);
    while (head.size() < 4)
        head.append('\0');
    const bool sync = at(command, 0) == kInsSync;

    QByteArray data;
    if (!sync) {
        // Everything after the 4-byte head is data; the P3 byte is not consulted. A sync command
        // carries only random padding.
        data = command.mid(4);
        if (data.size() > kMaxProtectedCommandData)
            return {};
        if (data.size() % 2)
            data.append('\0');
    }
    // n is the real data length after the even padding: 3 bytes become 4, then 4 random bytes are
    // added, so n = 4.
    const quint8 n = quint8(data.size());
    while (data.size() < kMinPadded)
        data.append(char(random.next()));

    const auto x = parity(data);
    QByteArray nonce(kNonceSize, '\0');
    nonce[0] = char(random.next());
    nonce[1] = char(x[0]);
    nonce[2] = char(random.next());
    nonce[3] = char(x[1]);
    nonce[4] = char(random.next());
    // When n is 8, only its low nibble is meaningful. UnprotectCommand recognises it by that
    // nibble when 8 bytes follow.
    nonce[5] = char(n == 8 ? quint8(8 + (random.next() & 0xF0)) : n);

    quint16 keySession = session;
    if (sync)
        keySession = key.syncSession;
    const auto ks = keystreamOf(nonce, keySession, key);
    if (sync)
        session = quint16((at(data, 7) << 8) | at(data, 0));
    applyKeystream(data, 0, ks, 0);

    // P3 counts the nonce plus the padded data.
    head[3] = char(data.size() + kNonceSize);
    return head + nonce + data;
}

bool UnprotectAnswer(QByteArray &frame, quint16 session, const CipherKey &key)
{
    if (frame.size() < 6)
        return false;
    const QByteArray head = frame.left(4);
    const QByteArray tail = frame.right(2);
    QByteArray body = frame.mid(4, frame.size() - 6);

    bool ok = body.size() >= 10;
    if (ok) {
        // Keystream bytes 0 to 3 cover the check bytes, so the data continues at keystream byte 4,
        // matching ProtectAnswerData.
        const auto ks = keystreamOf(body.left(kNonceSize), session, key);
        ok = (at(body, 6) ^ ks[0]) == kAnswerCheck[0] && (at(body, 7) ^ ks[1]) == kAnswerCheck[1] &&
             (at(body, 8) ^ ks[2]) == kAnswerCheck[2] && (at(body, 9) ^ ks[3]) == quint8(session & 0xFF);
        if (ok) {
            body.remove(0, 10);
            applyKeystream(body, 0, ks, 4);
        }
    }
    if (!ok) {
        // On failure the body is dropped and P3 is left as received.
        frame = head + tail;
        return false;
    }
    frame = head + body + tail;
    frame[3] = char(frame.size() - 6);
    return true;
}

bool UnprotectCommand(QByteArray &command, quint16 &session, const CipherKey &key)
{
    if (command.isEmpty())
        return false;
    if (at(command, 0) < 0x80)
        return true;
    // INS P1 P2 P3, nonce, at least 8 enciphered bytes; P3 counts nonce + data.
    if (command.size() < 4 + kNonceSize + kMinPadded || at(command, 3) != command.size() - 4)
        return false;
    const qsizetype m = command.size() - 4 - kNonceSize;
    if (m % 2)
        return false;

    const QByteArray nonce = command.mid(4, kNonceSize);
    const quint8 sent = at(nonce, 5);
    int n = sent;
    if (m == kMinPadded && (sent & 0x0F) == 8)
        n = 8; // 8 is sent with random high bits
    // An n below 8 requires exactly 8 data bytes; otherwise the data must be exactly n bytes. So n
    // = 4 with m = 8 passes, while n = 6 with m = 10 fails.
    if (n % 2 || n > m || (n < kMinPadded ? m != kMinPadded : m != n))
        return false;

    const bool sync = at(command, 0) == kInsSync;
    const auto ks = keystreamOf(nonce, sync ? key.syncSession : session, key);
    QByteArray data = command.mid(4 + kNonceSize);
    applyKeystream(data, 0, ks, 0);
    const auto x = parity(data);
    // The parity covers the random padding too, as it did when sent.
    if (x[0] != at(nonce, 1) || x[1] != at(nonce, 3))
        return false;

    if (sync)
        session = quint16((at(data, 7) << 8) | at(data, 0));
    QByteArray plain = command.left(4);
    // P3 becomes the real length, and the padding is cut off.
    plain[3] = char(n);
    plain.append(data.left(n));
    command = plain;
    return true;
}

QByteArray ProtectAnswerData(const QByteArray &data, quint16 session, const CipherKey &key,
                             RandomSource &random)
{
    QByteArray out;
    out.reserve(10 + data.size());
    for (int i = 0; i < kNonceSize; ++i)
        out.append(char(random.next()));
    out.append(char(kAnswerCheck[0])).append(char(kAnswerCheck[1])).append(char(kAnswerCheck[2]));
    out.append(char(session & 0xFF));
    out.append(data);
    const auto ks = keystreamOf(out.left(kNonceSize), session, key);
    // The nonce stays in clear; the check bytes and data are enciphered from keystream byte 0.
    applyKeystream(out, kNonceSize, ks, 0);
    return out;
}
