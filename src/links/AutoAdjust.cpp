/*
 * Works out the tracked maximum response time and the two write pauses from one measured response
 * time.
 */
#include "links/AutoAdjust.h"

#include <cmath>

qint64 RoundHalfEven(double value)
{
    return qint64(std::nearbyint(value)); // the default rounding mode is to nearest, ties to even
}

AutoAdjustResult AutoAdjust(qint64 chrono, qint64 maximum)
{
    // Example: chrono 500 with maximum 1000 gives 800, so wait2 is round(22.2) = 22 and wait3 is
    // round(17.8) + 25 = 43. A chrono of 1480 or more leaves the maximum unchanged.
    if (chrono < kAutoAdjustCeiling) {
        if (chrono > maximum)
            maximum = chrono;
        else if (0.8 * double(maximum) > double(chrono))
            maximum = RoundHalfEven(0.8 * double(maximum));
        else
            maximum = chrono;
    }
    AutoAdjustResult r;
    r.maximum = maximum;
    r.wait2 = int(RoundHalfEven(double(maximum) * 25.0 / 900.0));
    r.wait3 = int(RoundHalfEven(double(maximum) * 20.0 / 900.0)) + 25;
    return r;
}
