/*
 * Turns response-time records into the Chronos tab's filter items, list and CSV lines, average,
 * and per-instruction nearest-rank percentiles, and saves lines to a file. The filter items and
 * FilterChronos mirror each other: each "$hh" item parses back to the instruction it was built
 * from. SummariseDelays walks those same items to group the records.
 */
#include "tools/ChronosData.h"

#include <algorithm>
#include <cmath>

#include "platform/UserFiles.h"
#include "protocol/Conversions.h"
#include "protocol/Text.h"

namespace tools {

namespace {

QString InsItem(quint16 ins)
{
    return QStringLiteral("$") + HexByte(ins);
}

qint32 NearestRank(const QList<qint32> &sorted, int percent)
{
    // Nearest rank is ceil(p/100 × n), clamped to 1..n and made zero-based. With 12 sorted delays,
    // p95 gives ceil(11.4) = 12, the largest, and p50 gives the sixth smallest. The list must be
    // sorted and non-empty.
    const int rank = int(std::ceil(percent / 100.0 * sorted.size()));
    return sorted.at(std::clamp(rank, 1, int(sorted.size())) - 1);
}

} // namespace

QString ToolDateTimeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

QStringList ChronosFilterItems(const QList<ResponseTimeRecord> &records)
{
    // "Tout" is always first, at index 0, which is why the callers and SummariseDelays skip index
    // 0.
    QStringList items{QStringLiteral("Tout")};
    for (const ResponseTimeRecord &r : records)
        if (!items.contains(InsItem(r.mINS)))
            items << InsItem(r.mINS);
    return items;
}

QList<ResponseTimeRecord> FilterChronos(const QList<ResponseTimeRecord> &records, const QString &item)
{
    // "Tout" and an empty item both return every record unfiltered.
    if (!item.startsWith(QLatin1Char('$')))
        return records;
    bool ok = false;
    // "$37" parses as hexadecimal to 0x37. A tail that is not hexadecimal also returns every
    // record.
    const int ins = item.mid(1).toInt(&ok, 16);
    if (!ok)
        return records;
    QList<ResponseTimeRecord> out;
    for (const ResponseTimeRecord &r : records)
        if (r.mINS == ins)
            out << r;
    return out;
}

QString ChronosListLine(const ResponseTimeRecord &record)
{
    // The two-argument arg fills %2 and %3 together, and the last arg then fills %4 with the
    // delay.
    return QStringLiteral("[%1] %2 %3 : %4ms")
        .arg(record.mCOMTYPE)
        .arg(record.mTIMESTAMP.time().toString(QStringLiteral("hh:mm:ss")), InsItem(record.mINS))
        .arg(record.mDELAY);
}

QStringList ChronosExportLines(const QList<ResponseTimeRecord> &records)
{
    // The export writes mINS in decimal, unlike the "$hh" of the list lines.
    QStringList lines{QStringLiteral("mID;mTIMESTAMP;mCOMTYPE;mINS;mDELAY")};
    for (const ResponseTimeRecord &r : records)
        lines << QStringLiteral("%1;%2;%3;%4;%5")
                     .arg(r.mID)
                     .arg(ToolDateTimeText(r.mTIMESTAMP))
                     .arg(r.mCOMTYPE)
                     .arg(r.mINS)
                     .arg(r.mDELAY);
    return lines;
}

std::optional<qint32> AverageDelay(const QList<ResponseTimeRecord> &records)
{
    if (records.isEmpty())
        return std::nullopt;
    // Summed in 64 bits so that many large delays cannot overflow. The quotient truncates, so
    // delays of 10 and 11 average to 10.
    qint64 sum = 0;
    for (const ResponseTimeRecord &r : records)
        sum += r.mDELAY;
    return qint32(sum / records.size());
}

QString AverageLine(const QList<ResponseTimeRecord> &records)
{
    const std::optional<qint32> average = AverageDelay(records);
    return average ? QStringLiteral("moyenne:%1ms").arg(*average) : QStringLiteral("moyenne: -");
}

QList<DelaySummary> SummariseDelays(const QList<ResponseTimeRecord> &records)
{
    QList<DelaySummary> out;
    const QStringList items = ChronosFilterItems(records);
    // Starts at 1 to skip "Tout", so only per-instruction summaries come out.
    for (qsizetype i = 1; i < items.size(); ++i) {
        QList<qint32> delays;
        for (const ResponseTimeRecord &r : FilterChronos(records, items.at(i)))
            delays << r.mDELAY;
        // Each group has at least one record, because its item was built from these records, so
        // NearestRank and last() never see an empty list.
        std::sort(delays.begin(), delays.end());
        DelaySummary s;
        s.ins = items.at(i);
        s.count = int(delays.size());
        s.p50 = NearestRank(delays, 50);
        s.p95 = NearestRank(delays, 95);
        s.p99 = NearestRank(delays, 99);
        s.max = delays.last();
        out << s;
    }
    return out;
}

QString SummaryLine(const DelaySummary &s)
{
    return QStringLiteral("%1 : %2 mesures, p50 %3ms, p95 %4ms, p99 %5ms, max %6ms")
        .arg(s.ins)
        .arg(s.count)
        .arg(s.p50)
        .arg(s.p95)
        .arg(s.p99)
        .arg(s.max);
}

QStringList ChronosGraphLines(const QList<ResponseTimeRecord> &records)
{
    QStringList lines;
    for (const ResponseTimeRecord &r : records)
        lines << ChronosListLine(r);
    for (const DelaySummary &s : SummariseDelays(records))
        lines << SummaryLine(s);
    lines << AverageLine(records);
    return lines;
}

bool SaveChronosLines(const QString &path, const QStringList &lines)
{
    // The last line also gets its CR LF. An empty string returned by SaveFileAtomically is taken
    // as success.
    return SaveFileAtomically(path,
                              StringToCp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")))
        .isEmpty();
}

} // namespace tools
