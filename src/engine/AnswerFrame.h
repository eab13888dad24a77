#pragma once
// A queued answer frame, FD NUM INS LEN DATA STATUS CHK, read without going past its end.
#include <QByteArray>
#include <QString>

class AnswerFrame {
public:
    explicit AnswerFrame(const QByteArray &frame) : frame_(frame) {}

    // Long enough for its LEN: start byte, NUM, INS, LEN, DATA, STATUS and CHK.
    bool valid() const { return frame_.size() >= 6 && frame_.size() >= len() + 6; }
    quint8 number() const { return byte(1); }
    quint8 ins() const { return byte(2); }
    int len() const { return byte(3); }
    QByteArray data() const { return frame_.mid(4, len()); }
    // DATA byte i, 0 past the data.
    quint8 dataByte(int i) const { return i >= 0 && i < len() ? byte(4 + i) : 0; }
    // DATA bytes from..from + count - 1 (fewer when the data is shorter).
    QByteArray dataRange(int from, int count) const { return data().mid(from, count); }
    quint8 status() const { return byte(4 + len()); }
    const QByteArray &bytes() const { return frame_; }
    int size() const { return int(frame_.size()); }

private:
    quint8 byte(int i) const { return i < frame_.size() ? quint8(frame_[i]) : 0; }
    QByteArray frame_;
};
