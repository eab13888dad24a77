/*
 * Each emission becomes one or more items in a FIFO, and the items are written through the write
 * callback in push order. A positive delay on the head item parks the whole queue behind a single
 * one-shot timer, so later output waits behind it. An item marked close empties the queue and
 * calls the close callback, and drained is emitted when a pump empties the queue.
 */
#include "sim/host/OutputQueue.h"

#include <QTimer>

namespace sim {

OutputQueue::OutputQueue(WriteFn write, CloseFn close, QObject *parent)
    : QObject(parent), write_(std::move(write)), close_(std::move(close))
{
}

void OutputQueue::push(const Emission &e)
{
    // Split case: the first byte keeps the emission's delay and each later byte waits kSplitGapMs,
    // and only the last byte carries the close. For example, 3 bytes with a delay of 100 become
    // items delayed 100, 3 and 3.
    if (e.byteByByte && e.bytes.size() > 1) {
        for (qsizetype i = 0; i < e.bytes.size(); ++i) {
            const bool last = i + 1 == e.bytes.size();
            items_.push_back({e.bytes.mid(i, 1), i == 0 ? e.delayMs : kSplitGapMs, last && e.closeAfter});
        }
    } else {
        items_.push_back({e.bytes, e.delayMs, e.closeAfter});
    }
    pump();
}

void OutputQueue::clear()
{
    items_.clear();
}

void OutputQueue::pump()
{
    if (waiting_)
        return;
    while (!items_.empty()) {
        Item &item = items_.front();
        if (item.delayMs > 0) {
            waiting_ = true;
            QTimer::singleShot(item.delayMs, this, [this] {
                waiting_ = false;
                if (!items_.empty())
                    items_.front().delayMs = 0;
                pump();
            });
            return;
        }
        const Item taken = std::move(item);
        items_.pop_front();
        if (!taken.bytes.isEmpty())
            write_(taken.bytes);
        if (taken.close) {
            // A cut drops everything queued behind it.
            items_.clear();
            close_();
        }
    }
    emit drained();
}

} // namespace sim
