/*
 * Plays the tool's end of a reader link for the tests. command and commandNoWait build encoded
 * frames, protecting them with the session value rx or max(rx, tx). receive gathers pieces in
 * buffer until it holds one whole frame, checks it, advances rx and sets tx to it, then unprotects
 * the frame and queues it. answerReceived and events let a test tell an answer, a bad frame and a
 * discarded buffer apart.
 */
#include "ToolSide.h"

#include "protocol/Codec.h"

namespace simtest {

ToolSide::ToolSide(const CipherKey &key, bool protectOn, quint32 seed)
    : protect(protectOn), key_(key), random_(seed)
{
}

QByteArray ToolSide::command(quint8 num, quint8 ins, quint8 p1, quint8 p2, quint8 p3, const QByteArray &data)
{
    // Cleared so a waiter reacts only to frames received after this command.
    answerReceived = false;
    QByteArray c;
    c.append(char(ins)).append(char(p1)).append(char(p2)).append(char(p3)).append(data);
    if (protect && (p3 != 0 || ins == 0xE0))
        c = ProtectCommand(c, rx, key_, random_);
    return EncodeFrame(QByteArray(1, char(num)) + c);
}

QByteArray ToolSide::commandNoWait(quint8 num, quint8 ins, quint8 p1, quint8 p2, const QByteArray &data)
{
    // With rx 4 and tx 6, s is 6 and tx is left at 7.
    quint16 s = qMax(rx, tx);
    QByteArray c;
    // P3 is the data length, cut to one byte.
    c.append(char(ins)).append(char(p1)).append(char(p2)).append(char(data.size())).append(data);
    if (protect && (!data.isEmpty() || ins == 0xE0))
        c = ProtectCommand(c, s, key_, random_);
    tx = quint16(s + 1);
    return EncodeFrame(QByteArray(1, char(num)) + c);
}

quint8 ToolSide::status(const QByteArray &f)
{
    return f.size() >= 6 ? quint8(f[f.size() - 2]) : 0;
}

QByteArray ToolSide::data(const QByteArray &f)
{
    return f.size() >= 6 ? f.mid(4, f.size() - 6) : QByteArray();
}

void ToolSide::receive(const QByteArray &piece)
{
    ++pieces;
    buffer.append(piece);
    if (buffer.size() < 6)
        return;
    QByteArray u = UnstuffBytes(buffer);
    // A trailing escape byte means the byte paired with it is still to come.
    if (quint8(buffer.back()) == kStuffEscape)
        return;
    if (quint8(u[0]) != kFrameStart) {
        events << "reception";
        buffer.clear();
        return;
    }
    // A whole frame is start, NUM, INS, LEN, LEN data bytes, status and check, so LEN 0 gives 6
    // bytes.
    const int n = quint8(u[3]) + 6;
    if (u.size() < n)
        return;
    if (u.size() > n) {
        // The tool keeps the buffer from its first start byte on, unless that is the first
        // byte - which it always is here: everything received so far goes.
        events << "flush";
        buffer.clear();
        return;
    }
    // Advanced before the check, so a corrupt frame still moves the session value.
    ++rx;
    tx = rx;
    // Re-encoding the body and comparing it with the raw bytes checks both the check byte and the
    // stuffing.
    if (EncodeFrame(u.mid(1, u.size() - 2)) != buffer) {
        events << "checksum";
        buffer.clear();
        answerReceived = true;
        return;
    }
    buffer.clear();
    answerReceived = true;
    const quint8 st = quint8(u[4 + quint8(u[3])]);
    if (st == 0x53) {
        events << "sync-reader";
        return;
    }
    // Only answers with data, other than INS 0x18, are protected; LEN is then set to the
    // deciphered length.
    if (protect && quint8(u[3]) != 0 && quint8(u[2]) != 0x18) {
        if (!UnprotectAnswer(u, rx, key_)) {
            events << "sync-pc";
            return;
        }
        u[3] = char(u.size() - 6);
    }
    queue.push_back(u);
}

} // namespace simtest
