// The response-time statistics: records of the send path, filter, list, export, graph
// with its average (and no record: "moyenne: -"), clear; readerctl chronos.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ToolsFixture.h"
#include "sim/core/ReaderCore.h"
#include "engine/ResponseTimes.h"
#include "tools/ChronosData.h"

using namespace tools;

namespace {

// Every record gets the same timestamp; only id, link type, INS and delay vary.
ResponseTimeRecord Rec(int id, int comType, int ins, int delay)
{
    return {id, QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9)), qint16(comType), quint16(ins), delay};
}

} // namespace

TEST(ChronosData, LinesAverageAndPercentiles)
{
    const QList<ResponseTimeRecord> records = {Rec(1, -1, 0x37, 10), Rec(2, -1, 0x11, 5),
                                               Rec(3, 3, 0x37, 31)};
    // "Tout" first, then each INS once in first-seen order as "$" hex.
    EXPECT_EQ(ChronosFilterItems(records), QStringList({"Tout", "$37", "$11"}));
    const QList<ResponseTimeRecord> beeps = FilterChronos(records, "$37");
    ASSERT_EQ(beeps.size(), 2);
    EXPECT_EQ(ChronosListLine(beeps[1]), "[3] 14:05:09 $37 : 31ms");
    // (10 + 31) / 2 = 20.5 is shown as 20.
    EXPECT_EQ(AverageLine(beeps), "moyenne:20ms");
    EXPECT_EQ(AverageLine({}), "moyenne: -");
    // The export writes INS in decimal: 0x37 is 55.
    EXPECT_EQ(ChronosExportLines(beeps),
              QStringList({"mID;mTIMESTAMP;mCOMTYPE;mINS;mDELAY", "1;13/12/2026 14:05:09;-1;55;10",
                           "3;13/12/2026 14:05:09;3;55;31"}));

    QList<ResponseTimeRecord> many;
    // Delays of 1 to 100 ms, so p50 is 50, p95 95, p99 99 and the maximum 100.
    for (int i = 1; i <= 100; ++i)
        many << Rec(i, 0, 0x64, i);
    const QList<DelaySummary> s = SummariseDelays(many);
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(SummaryLine(s[0]), "$64 : 100 mesures, p50 50ms, p95 95ms, p99 99ms, max 100ms");
}

class Chronos : public ToolsFixture {};

TEST_F(Chronos, ListGraphExportClear)
{
    selectReader(QStringLiteral("127.0.118.50"));
    tools::ToolsPanel &t = form->tools;
    // Recording off: nothing.
    form->tools.SendToReader(0x37, 0, 1);
    t.bMemListClick();
    EXPECT_TRUE(t.mChrono.lines().isEmpty());
    // Graph with no record: an empty chart, no average, and what to tick to record.
    t.bMemGraphClick();
    EXPECT_TRUE(t.JvChart1.points().isEmpty());
    EXPECT_FALSE(t.JvChart1.level().has_value());
    EXPECT_EQ(t.mChrono.lines(),
              (QStringList{"moyenne: -", "aucune mesure : cocher « chronos Ins » (Options - Log) pour enregistrer "
                                         "les temps de réponse"}));
    // The axes say what they count.
    EXPECT_EQ(t.JvChart1.xTitle(), "mesure n°");
    EXPECT_EQ(t.JvChart1.yTitle(), "temps de réponse (ms)");

    // With the box checked each answered command adds a record.
    form->links.cbLogChrono.setChecked(true);
    form->tools.SendToReader(0x37, 0, 1);
    form->tools.SendToReader(0x64, 0, 0);
    form->tools.SendToReader(0x37, 0, 1);
    // Showing the tab fills the filter; index 1 is "$37", which matches two of the three sends.
    t.tsChronos.shown();
    EXPECT_EQ(t.chronosFilter.items(), QStringList({"Tout", "$37", "$64"}));
    t.chronosFilter.setItemIndex(1);
    t.bMemGraphClick();
    EXPECT_EQ(t.JvChart1.points().size(), 2);
    const QStringList lines = t.mChrono.lines();
    EXPECT_TRUE(lines[0].startsWith("[-1] ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(" $37 : ")) << lines[0].toStdString();
    EXPECT_TRUE(lines.last().startsWith("moyenne:")) << lines.last().toStdString();

    dialogs.answer(path("chronos.csv"));
    t.bMemExportClick();
    QFile f(path("chronos.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> exported = f.readAll().split('\n');
    // Lines end in "\r\n": splitting on '\n' keeps the '\r' and leaves an empty last item.
    ASSERT_EQ(exported.size(), 4); // header, two records, the end of the last line
    EXPECT_EQ(exported[0], "mID;mTIMESTAMP;mCOMTYPE;mINS;mDELAY\r");
    EXPECT_TRUE(exported[1].contains(";-1;55;")) << exported[1].toStdString();

    const int lastId = form->dm.JvMemoryData1.records().last().mID;
    // The confirmation is answered Ok before the clear button asks for it.
    dialogs.answer(ui::DialogButton::Ok);
    t.btn14Click();
    EXPECT_TRUE(form->dm.JvMemoryData1.records().isEmpty());
    EXPECT_TRUE(t.JvChart1.points().isEmpty());
    form->tools.SendToReader(0x37, 0, 1);
    // Ids continue after a clear: the next record gets lastId + 1.
    EXPECT_EQ(form->dm.JvMemoryData1.records().last().mID, lastId + 1);
}

TEST_F(Chronos, OnlyAnsweredCommandsCount)
{
    selectReader(QStringLiteral("127.0.118.52"));
    form->links.cbLogChrono.setChecked(true);
    // A short time-out keeps the no-answer cases quick.
    form->dm.TimerTimeOut.setInterval(300);
    struct Case {
        const char *name;
        std::optional<sim::Fault> fault;
        bool link;
        int records;
    } cases[] = {
        {"answered", std::nullopt, true, 1},
        {"refused: the refusal is an answer", sim::Fault{sim::Fault::Kind::Refuse, 0x6A}, true, 1},
        {"time-out", sim::Fault{sim::Fault::Kind::NoAnswer}, true, 0},
        // No link: the frame never goes out, the wait ends on the time-out.
        {"never sent", std::nullopt, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Records and received commands are emptied per case so each count is that case's alone.
        form->dm.JvMemoryData1.clear();
        if (c.fault)
            fleet->reader(1)->core().injectFault(*c.fault);
        // With LINK_NONE the frame never reaches the reader, so it receives no command.
        form->links.send.linkKind = c.link ? LINK_IP : LINK_NONE;
        received->clear();
        form->tools.SendToReader(0x37, 0, 1);
        EXPECT_EQ(commands().size(), c.link ? 1 : 0);
        EXPECT_EQ(form->dm.JvMemoryData1.records().size(), c.records);
        form->tools.bMemGraphClick();
        EXPECT_EQ(form->tools.JvChart1.points().size(), c.records);
    }
}

TEST_F(Chronos, Readerctl)
{
    startReader(QStringLiteral("127.0.118.51"));
    testsupport::CtlResult r =
        ctl({"chronos", "--command", "Bip", "--count", "5", "--export", path("c.csv"), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    ASSERT_EQ(o["records"].toArray().size(), 5) << r.out.toStdString() << r.err.toStdString();
    ASSERT_EQ(o["summaries"].toArray().size(), 1);
    EXPECT_EQ(o["summaries"].toArray()[0].toObject()["ins"].toString(), "$37");
    QFile f(path("c.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().count('\n'), 6);

    r = ctl({"chronos", "--command", "Bip", "--count", "2"});
    EXPECT_EQ(r.exitCode, 0);
    // "Bip" is summarised as "$37", as the JSON above shows.
    EXPECT_TRUE(r.out.contains("$37 : 2 mesures, p50 ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("moyenne:")) << r.out.toStdString();
    // Each measure names its link; the errors are counted on the output.
    EXPECT_TRUE(r.out.startsWith("[IP] ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("commandes 2, réponses mesurées 2, erreurs 0")) << r.out.toStdString();
    // A non-numeric count is a usage error, exit code 2.
    EXPECT_EQ(ctl({"chronos", "--count", "x"}).exitCode, 2);

    // A card query without a card: the reader answers "no card"; the errors said on the output
    // and in a French line.
    r = ctl({"chronos", "--command", "Carte?", "--count", "3"});
    // Each "no card" answer is measured but counted as an error, and any error gives exit code 1.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains("commandes 3, réponses mesurées 3, erreurs 3")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("readerctl : chronos : 3 erreur(s) sur 3 commandes")) << r.err.toStdString();
}
