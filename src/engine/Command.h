#pragma once
// One command to a reader and the answer to it, as the subsystems send and read them
// through the reader port.
#include <QByteArray>
#include <QString>

namespace engine {

struct Command {
    // The reader number; 0 reaches every reader (the listage, the numbering).
    int reader = 1;
    quint8 ins = 0;
    quint8 p1 = 0;
    quint8 p2 = 0;
    QByteArray data;
    // P3 as sent; -1: the length of the data. A few commands carry another P3 than their
    // data length (A9 03 00 20 carries 20 bytes).
    int p3 = -1;
    // Set when the command cannot be sent as given (an empty field of a typed command):
    // the port logs it and sends nothing.
    QString invalid;
    // The data are a secret (a password): the logs show them as '*'.
    bool secret = false;

    quint8 P3() const { return quint8(p3 >= 0 ? p3 : data.size()); }
};

struct Answer {
    // A frame answered the command (false: the time-out passed, the frame could not be
    // read, or nothing could be sent).
    bool received = false;
    quint8 status = 0;
    // The status is a success (0x90 to 0x9F).
    bool ok = false;
    QByteArray data;
    // FD NUM INS LEN DATA STATUS CHK, as the receive path queued it.
    QByteArray frame;
    // Set when the tool refused to send the command (French, why: "250 octets de données, une
    // trame protégée en porte 248 au plus"); nothing went to the reader.
    QString refusal;
};

// Whether a queued answer frame answers `command`: the same instruction (for a command
// relayed to the active antenna, the relayed instruction) from the reader addressed (any
// reader for number 0), or a status saying that the reader could not take the command
// (bad checksum 0x51, bad instruction 0x52, protection 0x53) from that reader.
bool Answers(const QByteArray &frame, const Command &command);

// The answer a frame gives: status, success, data.
Answer AnswerFrom(const QByteArray &frame);

} // namespace engine
