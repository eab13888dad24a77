#pragma once
// What the soak benchmarks watch: the resident memory of the process and the lateness of a
// 10 ms timer of the window's event loop.
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <vector>

#include <unistd.h>

// Resident memory in KiB.
inline double residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(::sysconf(_SC_PAGESIZE)) / 1024.0 : 0;
}

// The lateness of each tick of a 10 ms timer while it runs (nested event loops included:
// a job waiting for its reader keeps the timers running).
class LatenessProbe {
public:
    LatenessProbe()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            late_.push_back(std::max<qint64>(0, now - last_ - 10));
            last_ = now;
        });
    }
    void start()
    {
        late_.clear();
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    // Stops; the lateness of every tick in ms.
    std::vector<qint64> stop()
    {
        timer_.stop();
        return late_;
    }

    static qint64 worst(const std::vector<qint64> &late)
    {
        return late.empty() ? 0 : *std::max_element(late.begin(), late.end());
    }
    // The lateness that 99 % of the ticks stay within.
    static qint64 p99(std::vector<qint64> late)
    {
        if (late.empty())
            return 0;
        std::sort(late.begin(), late.end());
        return late[std::min(late.size() - 1, late.size() * 99 / 100)];
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    std::vector<qint64> late_;
};
