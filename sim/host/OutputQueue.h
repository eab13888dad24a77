#pragma once
// Writes one link's emissions in order, honouring the faults that shape them: a delay before
// an answer (later output waits behind it), an answer written one byte at a time (a short
// pause between bytes, so that each byte travels on its own), and a cut after a partial frame.
#include <QByteArray>
#include <QObject>

#include <deque>
#include <functional>

#include "sim/core/ReaderCore.h"

namespace sim {

class OutputQueue : public QObject {
    Q_OBJECT
public:
    static constexpr int kSplitGapMs = 3;

    using WriteFn = std::function<void(const QByteArray &)>;
    using CloseFn = std::function<void()>;

    OutputQueue(WriteFn write, CloseFn close, QObject *parent = nullptr);

    void push(const Emission &emission);
    bool idle() const { return items_.empty() && !waiting_; }
    void clear();

signals:
    void drained();

private:
    struct Item {
        QByteArray bytes;
        int delayMs = 0;
        bool close = false;
    };
    void pump();

    WriteFn write_;
    CloseFn close_;
    std::deque<Item> items_;
    bool waiting_ = false;
};

} // namespace sim
