#pragma once
// The response-time records as the "Chronos" tab shows them: the filter by instruction,
// the lines of "List" and "Export", the average of "Graph", and percentiles.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "engine/ResponseTimes.h"

namespace tools {

// "Tout" then "$" + two hex digits per instruction, in the order of first appearance.
QStringList ChronosFilterItems(const QList<ResponseTimeRecord> &records);
// The records that the filter item selects ("Tout", or "$37" for INS 37).
QList<ResponseTimeRecord> FilterChronos(const QList<ResponseTimeRecord> &records, const QString &item);

// "[-1] 14:05:09 $37 : 12ms".
QString ChronosListLine(const ResponseTimeRecord &record);
// The header "mID;mTIMESTAMP;mCOMTYPE;mINS;mDELAY" and one line per record.
QStringList ChronosExportLines(const QList<ResponseTimeRecord> &records);

// The average delay (integer division), none without a record.
std::optional<qint32> AverageDelay(const QList<ResponseTimeRecord> &records);
// "moyenne:20ms", or "moyenne: -" without a record.
QString AverageLine(const QList<ResponseTimeRecord> &records);

struct DelaySummary {
    QString ins; // "$37", or "Tout"
    int count = 0;
    qint32 p50 = 0;
    qint32 p95 = 0;
    qint32 p99 = 0;
    qint32 max = 0;
};
// Per instruction (in the order of first appearance), nearest-rank percentiles.
QList<DelaySummary> SummariseDelays(const QList<ResponseTimeRecord> &records);
// "$37 : 12 mesures, p50 10ms, p95 31ms, p99 31ms, max 31ms".
QString SummaryLine(const DelaySummary &summary);

// What "Graph" shows in mChrono: the lines of "List" (one per record, then one summary per
// instruction) and the average line.
QStringList ChronosGraphLines(const QList<ResponseTimeRecord> &records);
// Writes `lines` to `path` in the Windows ANSI code page, each ended by CR LF (a temporary
// file renamed); false on failure.
bool SaveChronosLines(const QString &path, const QStringList &lines);

// "dd/MM/yyyy hh:mm:ss".
QString ToolDateTimeText(const QDateTime &time);

} // namespace tools
