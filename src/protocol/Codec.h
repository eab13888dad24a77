#pragma once
// Frame codec of the reader protocol: checksum, byte stuffing, answer recognition
// and the protection layer (keystream cipher with a rolling session value).
// Pure functions over byte strings; the only outside state is the random source
// and the key, both passed in.
#include <QByteArray>
#include <QtGlobal>

#include "protocol/Cipher.h"

inline constexpr quint8 kFrameStart = 0xFD;
inline constexpr quint8 kStuffEscape = 0xFA;

// CHK = (2 - S) mod 256, S the 8-bit sum of the first (len mod 256) body bytes.
quint8 FrameChecksum(const QByteArray &body);

// Every byte >= 0xFA becomes 0xFA, (value - 0xFA).
QByteArray StuffBytes(const QByteArray &bytes);
// 0xFA x becomes (0xFA + x) mod 256; a final lone 0xFA stays 0xFA.
QByteArray UnstuffBytes(const QByteArray &bytes);

// body = NUM INS P1 P2 P3 DATA (command) or NUM INS LEN DATA STATUS (answer):
// returns 0xFD + stuffed(body + CHK).
QByteArray EncodeFrame(const QByteArray &body);

// Builds a command frame, protecting INS..DATA first when `protect` is set
// (only commands with INS >= 0x80 change). `session` is updated by the E0 rule.
QByteArray BuildCommandFrame(quint8 num, quint8 ins, quint8 p1, quint8 p2, quint8 p3,
                             const QByteArray &data, bool protect, quint16 &session,
                             const CipherKey &key, RandomSource &random);

// Result of looking at the raw bytes of a receive buffer that start with 0xFD.
struct AnswerScan {
    enum class State {
        Incomplete, // not enough bytes yet for the LEN the frame announces
        Valid,      // complete, checksum right and canonically stuffed
        Invalid,    // complete, but checksum or stuffing wrong
        NotAFrame   // does not start with 0xFD
    };
    State state = State::Incomplete;
    int rawLength = 0;   // raw (stuffed) bytes that make up the frame (Valid/Invalid)
    QByteArray frame;    // the unstuffed frame FD NUM INS LEN DATA STATUS CHK (Valid/Invalid)
};

// Recognises the first answer frame at the start of `raw`. Only the bytes of that
// frame are examined; anything after rawLength is left to the caller (a following
// frame). Never reads past raw.
AnswerScan ScanAnswer(const QByteArray &raw);

// Whole-buffer check as the reader side and the workbench use it: `raw` must be
// exactly one frame.
bool IsValidFrame(const QByteArray &raw);

// Protection. `command` is INS P1 P2 P3 DATA. Commands with INS < 0x80 (or empty)
// are returned unchanged. For INS 0xE0 the session becomes the synchronisation
// constant for the keystream, then D[7]*256 + D[0].
QByteArray ProtectCommand(const QByteArray &command, quint16 &session, const CipherKey &key,
                          RandomSource &random);

// `frame` is an unstuffed answer FD NUM INS LEN BODY STATUS CHK. On success the body
// is replaced by the deciphered data and LEN (byte 3) is set to length - 6; on
// failure the frame becomes FD NUM INS LEN STATUS CHK. Returns success.
bool UnprotectAnswer(QByteArray &frame, quint16 session, const CipherKey &key);

// Reader side of the protection layer (used by the virtual reader and the workbench):
// deciphers a protected command INS P1 P2 P3 T D (P3 = 6 + m); on success `command`
// becomes INS P1 P2 P3' DATA with P3' the plain data length, and for INS 0xE0 the
// session becomes D[7]*256 + D[0]. Returns false when X0/X1 or n do not match.
bool UnprotectCommand(QByteArray &command, quint16 &session, const CipherKey &key);
// Reader side: builds the protected data part T + check + data for an answer.
QByteArray ProtectAnswerData(const QByteArray &data, quint16 session, const CipherKey &key,
                             RandomSource &random);
