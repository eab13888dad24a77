// The "Chronos" tab: the response times recorded by the send path, listed, exported,
// charted with their average, and cleared.
#include <QDir>

#include "engine/ResponseTimes.h"
#include "platform/Clock.h"
#include "platform/UserFiles.h"
#include "platform/UserFolders.h"
#include "protocol/Text.h"
#include "tools/ChronosData.h"
#include "tools/ToolsPanel.h"
#include "ui/Dialogs.h"

namespace tools {

QList<ResponseTimeRecord> ToolsPanel::FilteredRecords() const
{
    // Index 0 is the "Tout" item that TabSheet9Show selects. The empty item it yields makes
    // FilterChronos return every record.
    const QString item = chronosFilter.itemIndex() > 0 ? chronosFilter.currentItem() : QString();
    return FilterChronos(responseTimes().records(), item);
}

void ToolsPanel::TabSheet9Show()
{
    // Rebuilt each time the tab shows, so instructions recorded since the last visit appear. Index
    // 0 puts the filter back on "Tout".
    chronosFilter.setItems(ChronosFilterItems(responseTimes().records()));
    chronosFilter.setItemIndex(0);
}

void ToolsPanel::bMemListClick()
{
    mChrono.clear();
    // The summaries below are computed on the filtered records too, so with an instruction
    // selected there is a single summary line.
    const QList<ResponseTimeRecord> records = FilteredRecords();
    QStringList lines;
    for (const ResponseTimeRecord &r : records)
        lines << ChronosListLine(r);
    // Percentiles per instruction after the list.
    for (const DelaySummary &s : SummariseDelays(records))
        lines << SummaryLine(s);
    mChrono.setLines(lines);
}

bool ToolsPanel::SaveChronoLines(const QString &path)
{
    return SaveChronosLines(path, mChrono.lines());
}

void ToolsPanel::bMemExportClick()
{
    mChrono.clear();
    mChrono.setLines(ChronosExportLines(FilteredRecords()));
    // The proposed name carries only the hour and minute, so two exports within the same minute
    // propose the same file.
    const QString proposed = DesktopFolder() + QStringLiteral("/chronos-") +
                             Clock::currentTime().toString(QStringLiteral("hhmm")) + QStringLiteral(".csv");
    const QString path =
        dialogs().inputBox(QStringLiteral("Enregistrer chronos"), QStringLiteral("path:"), proposed);
    // Saved under the path with forward slashes, while the error shows it as typed.
    if (!SaveChronoLines(QDir::fromNativeSeparators(path)))
        dialogs().error(QStringLiteral("Erreur d'écriture de ") + path);
}

void ToolsPanel::bMemGraphClick()
{
    // Rebuilds the list first, so the average and the hints below come after the list and summary
    // lines.
    bMemListClick();
    JvChart1.clear(10);
    const QList<ResponseTimeRecord> records = FilteredRecords();
    for (const ResponseTimeRecord &r : records)
        JvChart1.addPoint(r.mDELAY);
    // No record: an empty chart and no average, and why.
    JvChart1.setLevel(AverageDelay(records));
    mChrono.append(AverageLine(records));
    // Tells "nothing recorded at all" (the recording option off) apart from "a filter that
    // excludes every record".
    if (responseTimes().records().isEmpty())
        mChrono.append(QStringLiteral("aucune mesure : cocher « chronos Ins » (Options - Log) pour enregistrer "
                                      "les temps de réponse"));
    else if (records.isEmpty())
        mChrono.append(QStringLiteral("aucune mesure pour ce filtre"));
}

void ToolsPanel::btn14Click()
{
    if (dialogs().message({ui::MessageKind::Confirmation,
                           {},
                           QStringLiteral("effacer toutes les valeurs ?"),
                           ui::DialogButton::Ok | ui::DialogButton::Cancel}) == ui::DialogButton::Cancel)
        return;
    // Empties the list, the chart and the stored records themselves, so every filter and any later
    // List shows nothing.
    mChrono.clear();
    JvChart1.clear(10);
    responseTimes().clear();
}

} // namespace tools
