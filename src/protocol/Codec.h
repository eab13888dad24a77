#pragma once
// Frame codec of the reader protocol: checksum, byte stuffing, frame recognition
// and the protection layer (keystream cipher with a rolling session value).
// Pure functions over byte strings; the only outside state is the random source
// and the key, both passed in.
//
// Frames:  command  FD NUM INS P1 P2 P3 DATA CHK      (tool -> reader, P3+7 bytes unstuffed)
//          answer   FD NUM INS LEN DATA STATUS CHK    (reader -> tool, LEN+6 bytes unstuffed)
// The body is everything between FD and CHK. On the wire every body/CHK byte >= 0xFA is
// sent as 0xFA, (value - 0xFA); 0xFD therefore only ever appears as a start byte.
#include <QByteArray>
#include <QtGlobal>

#include "protocol/Cipher.h"

inline constexpr quint8 kFrameStart = 0xFD;
inline constexpr quint8 kStuffEscape = 0xFA;
// The synchronisation instruction: always enciphered with the synchronisation constant.
inline constexpr quint8 kInsSync = 0xE0;
// Answers with this INS (turnstile direction counters) are never protected.
inline constexpr quint8 kInsUnprotectedAnswer = 0x18;
// Longest plain data a protected command can carry: the padded data plus the 6-byte
// nonce must fit in the single P3 byte (6 + 248 = 254; 249 bytes pad to 250, P3 256).
inline constexpr int kMaxProtectedCommandData = 248;
// Longest data a protected answer can carry (LEN = 10 + data must fit in one byte).
inline constexpr int kMaxProtectedAnswerData = 245;

// Number of data bytes a command frame carries after P3, as the readers cut their input:
//   - INS below 0x80 carries no data (P3 is a parameter: a byte count to read, a page...);
//   - INS 0x80 and above carries P3 data bytes (a protected command has P3 = 6 + m, so the
//     rule holds for it too), with two exceptions of the tool's own framing:
//       * the IP configuration frame A9 03 00 20 carries 20 bytes although P3 reads 0x20;
//       * the display text C1 C1 has P3 = number of data bytes - 1 (always odd in that form,
//         whereas its protected form has an even P3 = 6 + m).
int CommandDataLength(quint8 ins, quint8 p1, quint8 p3);

// CHK = (2 - S) mod 256, S the 8-bit sum of the first (len mod 256) body bytes (the whole
// body for every body of at most 255 bytes, as the reader firmware computes it).
quint8 FrameChecksum(const QByteArray &body);

// Every byte >= 0xFA becomes 0xFA, (value - 0xFA).
QByteArray StuffBytes(const QByteArray &bytes);
// 0xFA x becomes (0xFA + x) mod 256; a final lone 0xFA stays 0xFA.
QByteArray UnstuffBytes(const QByteArray &bytes);

// body = NUM INS P1 P2 P3 DATA (command) or NUM INS LEN DATA STATUS (answer):
// returns 0xFD + stuffed(body + CHK).
QByteArray EncodeFrame(const QByteArray &body);

// Whether `raw` is exactly EncodeFrame of the body of `unstuffed` (FD BODY CHK, as a scan
// unstuffs it): right check byte, canonical stuffing, nothing more. Never reads past either.
bool IsEncodedFrame(const QByteArray &unstuffed, const QByteArray &raw);

// Builds a command frame, protecting INS..DATA first when `protect` is set
// (only commands with INS >= 0x80 change). `session` is updated by the E0 rule.
// Returns an empty array when protection applies and the data is longer than
// kMaxProtectedCommandData (the frame cannot be expressed; nothing must be sent).
QByteArray BuildCommandFrame(quint8 num, quint8 ins, quint8 p1, quint8 p2, quint8 p3, const QByteArray &data,
                             bool protect, quint16 &session, const CipherKey &key, RandomSource &random);

// Reader side: builds an answer frame FD NUM INS LEN DATA STATUS CHK. With `protect`,
// non-empty data of any INS but 0x18 is replaced by ProtectAnswerData(data, session)
// and LEN counts the protected part. Data longer than 255 bytes (or, protected, longer
// than kMaxProtectedAnswerData) is cut to what LEN can announce.
QByteArray BuildAnswerFrame(quint8 num, quint8 ins, const QByteArray &data, quint8 status, bool protect,
                            quint16 session, const CipherKey &key, RandomSource &random);

// Result of looking at the raw (stuffed) bytes at the start of a receive buffer.
struct AnswerScan {
    enum class State {
        Incomplete, // starts with 0xFD but not all bytes of the announced length are there
                    // yet (a buffer ending with a lone 0xFA is also incomplete: the pair is
                    // split across two pieces)
        Valid,      // complete, checksum right and canonically stuffed
        Invalid,    // complete, but checksum or stuffing wrong; or cut short by a new 0xFD
        NotAFrame   // does not start with 0xFD
    };
    State state = State::Incomplete;
    // Incomplete: the unstuffed length the frame will have, once its header is there (-1
    // before); whether the bytes end with the first half of a stuffed pair.
    int expectedLength = -1;
    bool endsWithEscape = false;
    // Valid/Invalid: raw (stuffed) bytes that make up the frame; what follows belongs to
    // the next frame. NotAFrame: number of leading bytes before the first 0xFD (the whole
    // buffer when there is none), i.e. what to drop to get back in step. Incomplete: 0.
    int rawLength = 0;
    // Valid/Invalid: the unstuffed frame FD NUM INS LEN DATA STATUS CHK (for an Invalid frame
    // cut short by a start byte, the bytes unstuffed so far). Incomplete: what has been
    // unstuffed so far.
    QByteArray frame;
    // Invalid only: the frame was cut short by a start byte (0xFD) before its announced end.
    bool truncated = false;
};

// Recognises the first answer frame at the start of `raw` (complete when its unstuffed
// length is LEN + 6). Only the bytes of that frame are examined; anything after
// rawLength is left to the caller. Never reads past `raw`; every length the LEN byte
// can announce (0..255) is handled.
AnswerScan ScanAnswer(const QByteArray &raw);
// The same for a command frame (complete when its unstuffed length is
// CommandDataLength + 7): the reader side uses it to cut its receive buffer.
AnswerScan ScanCommand(const QByteArray &raw);

// Whole-buffer check for either direction: `raw` is exactly one frame, starting with
// 0xFD, whose re-encoding (checksum and stuffing) gives back exactly `raw`. Does not
// look at LEN/P3.
bool IsValidFrame(const QByteArray &raw);

// Protection. `command` is INS P1 P2 P3 DATA. Commands with INS < 0x80 (or empty)
// are returned unchanged. Otherwise the result is INS P1 P2 P3' T D with P3' = 6 + m.
// For INS 0xE0 the data is ignored, the keystream uses the synchronisation constant and
// the session becomes D[7]*256 + D[0] (the new session the reader learns). A command
// shorter than 4 bytes counts missing P1..P3 as 0. Returns an empty array (session
// unchanged) when the data is longer than kMaxProtectedCommandData.
QByteArray ProtectCommand(const QByteArray &command, quint16 &session, const CipherKey &key,
                          RandomSource &random);

// `frame` is an unstuffed answer FD NUM INS LEN BODY STATUS CHK. On success the body
// is replaced by the deciphered data and LEN (byte 3) is set to length - 6; on
// failure (body shorter than 10 bytes, or check bytes wrong for this session) the
// frame becomes FD NUM INS LEN STATUS CHK with LEN unchanged. A frame shorter than
// 6 bytes is left as it is (failure). Returns success.
bool UnprotectAnswer(QByteArray &frame, quint16 session, const CipherKey &key);

// Reader side of the protection layer (used by the virtual reader and the workbench):
// deciphers a protected command INS P1 P2 P3 T D (P3 = 6 + m); on success `command`
// becomes INS P1 P2 n DATA with DATA the n plain bytes (an odd-length command comes
// back with its 0x00 pad byte: the wire does not carry the odd length), and for INS
// 0xE0 (deciphered with the synchronisation constant) the session becomes
// D[7]*256 + D[0]. Commands with INS < 0x80 are left unchanged (success). Returns
// false, leaving `command` and `session` unchanged, when the layout (P3, m, n) or
// X0/X1 do not match.
bool UnprotectCommand(QByteArray &command, quint16 &session, const CipherKey &key);
// Reader side: builds the protected data part T + check + data for an answer
// (10 + data.size() bytes): random nonce T, then A6 5B 94 low(session) and the data,
// enciphered with the keystream of T and `session`.
QByteArray ProtectAnswerData(const QByteArray &data, quint16 session, const CipherKey &key,
                             RandomSource &random);
