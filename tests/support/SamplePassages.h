// The passages the tests put in a virtual reader's memory: card 04A111700000nn (nn = i + 1),
// type $90, one a day from 1 December 2026 at 08:00:i, refused and granted in turn.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "sim/core/PassageLog.h"

namespace testsupport {

inline sim::Passage SamplePassage(int i)
{
    sim::Passage p;
    p.id = QByteArray::fromHex("04A11170000000");
    p.id[6] = char(i + 1);
    p.type = 0x90;
    p.time = QDateTime(QDate(2026, 12, 1 + i), QTime(8, 0, i));
    p.state = quint8(i % 2);
    return p;
}

} // namespace testsupport
