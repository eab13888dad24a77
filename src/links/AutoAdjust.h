#pragma once
// Automatic adjustment of the write pauses from the response times: the tracked maximum
// follows the slowest recent answer (below 1480 ms) and shrinks by a fifth per faster one;
// the pause between reports is maximum x 25/900, the pause after a command maximum x 20/900
// + 25 ms (rounded to the nearest, ties to even).
#include <QtGlobal>

struct AutoAdjustResult {
    qint64 maximum = 0;
    int wait2 = 0;
    int wait3 = 0;
};

inline constexpr qint64 kAutoAdjustCeiling = 1480;

// Rounds to the nearest integer, halves to the even neighbour.
qint64 RoundHalfEven(double value);

AutoAdjustResult AutoAdjust(qint64 chrono, qint64 maximum);
