// The offline passage log and the reader clock: the passage blocks with empty slots, short
// blocks and impossible dates, the clock bytes (Sunday as 7, 2031 as 0x1F), and the
// "Passage" tab and readerctl passages / clock against a virtual reader.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <functional>

#include "ToolsFixture.h"
#include "platform/Clock.h"
#include "sim/core/ReaderUnit.h"
#include "support/SamplePassages.h"
#include "tools/PassageRecords.h"

using namespace tools;

namespace {

// One 16-byte slot: the 7-byte card id, the type, six date bytes, the state and a trailing zero.
// The test below shows the date order: {26,1,15,10,30,5} reads as 15/01/2026 10:30:05, i.e. year
// minus 2000, month, day, hour, minute, second.
QByteArray Record(const char *idHex, quint8 type, QList<int> date, quint8 state)
{
    QByteArray r = QByteArray::fromHex(idHex);
    r += char(type);
    for (int v : date)
        r += char(v);
    r += char(state);
    r += char(0);
    return r;
}

// An empty slot: seven 0xFF id bytes followed by nine zeros, 16 bytes in all.
const QByteArray kEmpty = QByteArray(7, char(0xFF)) + QByteArray(9, '\0');

// The reader's clock runs on the tool's clock (stopped by a test).
void SharedClock(sim::FleetOptions &o)
{
    // The reader reads Clock::now, so Clock::setFixed stops both the tool's clock and the
    // reader's.
    o.env.now = [] { return Clock::now(); };
}

} // namespace

TEST(PassageBlock, RecordsEmptySlotsAndDates)
{
    // Five slots with two of them empty: only the three records are kept. A year byte of 0 gives
    // 2000.
    const QByteArray block = Record("04A1117000005E", 0x90, {26, 1, 15, 10, 30, 5}, 1) + kEmpty +
                             Record("04A1117000005F", 5, {31, 2, 30, 10, 30, 5}, 0) + kEmpty +
                             Record("1122334455667F", 7, {0, 12, 31, 23, 59, 59}, 2);
    const PassageBlock b = DecodePassageBlock(block);
    EXPECT_FALSE(b.truncated);
    ASSERT_EQ(b.records.size(), 3);
    EXPECT_EQ(PassageLines(1, b.records[0]), QStringList({"--#1", "IdCarte: 04A1117000005E", "type: 144",
                                                          "date: 15/01/2026 10:30:05", "state: 1 =valide"}));
    // 30 February is no date; the passage is still listed.
    EXPECT_EQ(PassageLines(2, b.records[1]),
              QStringList({"--#2", "IdCarte: 04A1117000005F", "type: 5", "date: #", "state: 0 =refusé"}));
    // States 1 and 2 are both shown as "valide"; state 0 is shown as "refusé".
    EXPECT_EQ(PassageLines(3, b.records[2]).last(), "state: 2 =valide");
    EXPECT_EQ(PassageLines(3, b.records[2]).at(3), "date: 31/12/2000 23:59:59");
}

TEST(PassageBlock, EmptyShortAndOddLengths)
{
    struct Case {
        QByteArray data;
        int records;
        bool truncated;
    } cases[] = {
        {kEmpty.repeated(5), 0, false},
        {{}, 0, true},
        {Record("01020304050607", 1, {26, 1, 1, 0, 0, 0}, 1).left(15), 1, true}, // the unused byte missing
        {Record("01020304050607", 1, {26, 1, 1, 0, 0, 0}, 1).left(14), 0, true},
        {Record("01020304050607", 1, {26, 1, 1, 0, 0, 0}, 1).repeated(2) + kEmpty.left(3), 2, true},
        {Record("01020304050607", 1, {26, 1, 1, 0, 0, 0}, 1).repeated(7), 5, false}, // beyond five: ignored
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data.size());
        const PassageBlock b = DecodePassageBlock(c.data);
        EXPECT_EQ(b.records.size(), c.records);
        EXPECT_EQ(b.truncated, c.truncated);
    }
}

// Eight bytes: year minus 2000, month, day, day of week with Sunday as 7, hour, minute, second and
// a trailing 00. For example 13/12/2026 10:00:00 gives 1A 0C 0D 07 0A 00 00 00.
TEST(ReaderClock, SettingBytes)
{
    struct Case {
        QDateTime time;
        const char *bytes;
    } cases[] = {
        {QDateTime(QDate(2026, 12, 13), QTime(10, 0, 0)), "1A0C0D070A000000"}, // a Sunday: 7
        {QDateTime(QDate(2031, 3, 3), QTime(23, 59, 58)), "1F030301173B3A00"}, // a Monday in 2031: 0x1F
        {QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)), "0001010600000000"},    // a Saturday
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(ClockSettingBytes(c.time).toHex().toUpper(),
                  QByteArray(c.bytes).replace(' ', "").toUpper());
    }
}

TEST(ReaderClock, AnswersWithoutSevenBytesOrAPossibleDateAreRefused)
{
    // Each entry is refused for its length or for a field out of range.
    const char *refused[] = {"",
                             "1A0C0D070A00",
                             "1A0D0D070A0000",
                             "1A021E070A0000",
                             "1A0C0D07180000",
                             "1A0C0D070A3C00",
                             "1A000D070A0000"};
    for (const char *hex : refused)
        EXPECT_FALSE(DecodeClock(QByteArray::fromHex(hex)).has_value()) << hex;
    // Seven bytes decode as 2031-12-13 10:27:44 with day of week 7.
    const auto r = DecodeClock(QByteArray::fromHex("1F0C0D070A1B2C"));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->time, QDateTime(QDate(2031, 12, 13), QTime(10, 27, 44)));
    EXPECT_EQ(r->dayOfWeek, 7);
}

class PassageTab : public ToolsFixture {
protected:
    void recordPassages(int count)
    {
        // Each record must be accepted, otherwise the download counts below are off.
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(unit().log().record(testsupport::SamplePassage(i)));
    }
};

TEST_F(PassageTab, DownloadsEveryBlockUntilTheEmptyOne)
{
    selectReader(QStringLiteral("127.0.118.10"));
    recordPassages(7);
    const PassageDownload d = form->tools.btnPassGetClick();
    EXPECT_EQ(d.records.size(), 7);
    // Each block read asks for 80 bytes, five 16-byte slots. Seven passages fill the first block,
    // and the second ends at an empty slot, so there is no third read.
    EXPECT_EQ(commands(), QStringList({"15 07 02 0", "15 07 03 80", "15 07 03 80"}));
    const QStringList lines = form->tools.mmoDegrade.lines();
    // The header line plus five lines per passage.
    ASSERT_EQ(lines.size(), 1 + 7 * 5);
    EXPECT_EQ(lines.first(), ">> récupération passages");
    EXPECT_EQ(lines.mid(1, 5), QStringList({"--#1", "IdCarte: 04A11170000001", "type: 144",
                                            "date: 01/12/2026 08:00:00", "state: 0 =refusé"}));
    EXPECT_EQ(lines.last(), "state: 0 =refusé");
    EXPECT_TRUE(form->tools.btnPassGet.enabled());

    // An empty memory: one read, nothing listed.
    unit().log().erasePassages();
    received->clear();
    EXPECT_TRUE(form->tools.btnPassGetClick().records.isEmpty());
    // An empty memory needs only the opening frame and one block read.
    EXPECT_EQ(commands(), QStringList({"15 07 02 0", "15 07 03 80"}));
}

TEST_F(PassageTab, CountersAndErases)
{
    selectReader(QStringLiteral("127.0.118.11"));
    recordPassages(3);
    form->tools.btnPassMemClick();
    EXPECT_EQ(mainLines("mémoire passage libre: ").size(), 1);
    EXPECT_TRUE(form->tools.mmoDegrade.lines().contains("!! mode dégradé non activé"));
    EXPECT_TRUE(form->tools.mmoDegrade.lines().contains("!! log mode dégradé non activé"));

    // Cancel: nothing sent.
    received->clear();
    dialogs.answer(ui::DialogButton::Cancel);
    form->tools.btnPassRazLogClick();
    EXPECT_TRUE(commands().isEmpty());
    EXPECT_EQ(unit().log().passages().size(), 3u);

    dialogs.answer(ui::DialogButton::Ok);
    form->tools.btnPassRazLogClick();
    // Erasing the log sends the erase frame and then a fresh opening frame.
    EXPECT_EQ(commands(), QStringList({"A9 07 01 0", "15 07 00 0"}));
    EXPECT_TRUE(unit().log().passages().empty());
    EXPECT_TRUE(form->tools.mmoDegrade.lines().contains(">> raz mémoire passages"));

    received->clear();
    dialogs.answer(ui::DialogButton::Ok);
    form->tools.btnPassRazUsrClick();
    // Erasing the users differs only in P2.
    EXPECT_EQ(commands(), QStringList({"A9 07 00 0", "15 07 00 0"}));
}

TEST_F(PassageTab, ReadsAndSetsTheClock)
{
    // The PC and the reader share one stopped clock: the reading is exact.
    const QDateTime pcTime(QDate(2031, 5, 4), QTime(12, 0, 0));
    Clock::setFixed(pcTime);
    const auto restore = qScopeGuard([] { Clock::reset(); });
    selectReader(QStringLiteral("127.0.118.12"), SharedClock);
    const QDateTime readerTime(QDate(2031, 5, 4), QTime(12, 34, 56));
    unit().clock().setTime(readerTime, Clock::now());
    const ClockRead r = form->tools.btnPassReadRTCClick();
    ASSERT_TRUE(r.ok) << r.reason.toStdString();
    EXPECT_EQ(r.reading.time, readerTime);
    // Shows PC time minus reader time in seconds: 12:00:00 - 12:34:56 = -(34*60+56) = -2096.
    EXPECT_EQ(r.difference, -(34 * 60 + 56));
    EXPECT_EQ(form->tools.edtPassDate.dateTime(), r.reading.time);
    EXPECT_EQ(debugLines("RTC timestamp: ").size(), 1);

    // A silent reader: the fields keep what they showed, and the tab says why.
    fleet->reader(1)->core().injectFault({sim::Fault::Kind::NoAnswer});
    EXPECT_FALSE(form->tools.btnPassReadRTCClick().ok);
    // A failed read leaves the date field as it was.
    EXPECT_EQ(form->tools.edtPassDate.dateTime(), r.reading.time);
    EXPECT_EQ(form->tools.mmoDegrade.lines().last(),
              "!! pas de réponse du lecteur, date et heure inchangées");

    // The PC time on a Sunday: day of the week 7.
    Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 0, 0)));
    received->clear();
    // Yes writes the PC time. 13/12/2026 is a Sunday, hence the 07 byte.
    dialogs.answer(ui::DialogButton::Yes);
    QDateTime sent;
    EXPECT_TRUE(form->tools.btnPassWriteRTCClick(&sent));
    EXPECT_EQ(commands(), QStringList({"A8 00 00 8 :1A:0C:0D:07:0A:00:00:00"}));
    EXPECT_EQ(form->tools.mmoDegrade.lines().mid(form->tools.mmoDegrade.lineCount() - 2),
              QStringList({">> set rtc to 13/12/2026 10:00:00", "< ok"}));
    // The time field then shows the time that was sent.
    EXPECT_EQ(form->tools.edtPassTime.dateTime(), sent);

    // Typed: the date of one field and the time of the other; Abort sends nothing.
    form->tools.edtPassDate.setDateTime(QDateTime(QDate(2031, 1, 2), QTime(1, 1, 1)));
    form->tools.edtPassTime.setDateTime(QDateTime(QDate(2020, 1, 1), QTime(7, 8, 9)));
    received->clear();
    // No writes the typed fields: the date from edtPassDate and the time from edtPassTime.
    // 02/01/2031 is a Thursday, hence 04. Abort sends nothing and returns false.
    dialogs.answer(ui::DialogButton::No);
    EXPECT_TRUE(form->tools.btnPassWriteRTCClick());
    EXPECT_EQ(commands(), QStringList({"A8 00 00 8 :1F:01:02:04:07:08:09:00"}));
    received->clear();
    dialogs.answer(ui::DialogButton::Abort);
    EXPECT_FALSE(form->tools.btnPassWriteRTCClick());
    EXPECT_TRUE(commands().isEmpty());
}

TEST_F(PassageTab, ButtonsAreDisabledWhileTheirCommandWaits)
{
    selectReader(QStringLiteral("127.0.118.14"));
    tools::ToolsPanel &t = form->tools;
    struct Case {
        const char *name;
        ui::Button &button;
        std::function<void()> click;
        quint8 ins;
    } cases[] = {
        {"info mémoire", t.btnPassMem, [&] { t.btnPassMemClick(); }, 0x15},
        {"récupérer passages", t.btnPassGet, [&] { t.btnPassGetClick(); }, 0x15},
        {"lire datetime", t.btnPassReadRTC, [&] { t.btnPassReadRTCClick(); }, 0x28},
        {"ecrire datetime", t.btnPassWriteRTC,
         [&] {
             dialogs.answer(ui::DialogButton::Yes);
             t.btnPassWriteRTCClick();
         },
         0xA8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The button's state each time the reader receives the command.
        QList<bool> enabledMeanwhile;
        // The trace line the reader prints on receiving the instruction, e.g. 0xa8 gives "<< NUM 1
        // INS A8".
        const QString received = QStringLiteral("<< NUM 1 INS %1").arg(c.ins, 2, 16, QLatin1Char('0')).toUpper();
        const QMetaObject::Connection watch =
            QObject::connect(fleet.get(), &sim::Fleet::traced, form, [&](const QString &line) {
                if (line.contains(received))
                    enabledMeanwhile << c.button.enabled();
            });
        c.click();
        QObject::disconnect(watch);
        // At least one receipt must be seen, the button must be disabled at every one, and enabled
        // again once the click returns.
        ASSERT_FALSE(enabledMeanwhile.isEmpty());
        EXPECT_FALSE(enabledMeanwhile.contains(true));
        EXPECT_TRUE(c.button.enabled());
    }
}

TEST_F(PassageTab, Readerctl)
{
    Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 0, 0)));
    const auto restore = qScopeGuard([] { Clock::reset(); });
    startReader(QStringLiteral("127.0.118.13"), SharedClock);
    recordPassages(6);
    testsupport::CtlResult r = ctl({"passages", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const QJsonArray list = o["passages"].toArray();
    ASSERT_EQ(list.size(), 6);
    EXPECT_EQ(list[0].toObject()["id"].toString(), "04A11170000001");
    EXPECT_EQ(list[1].toObject()["granted"].toBool(), true);
    // The sample passages fall on the fixed clock's dates, so the sixth one's time is exact.
    EXPECT_EQ(list[5].toObject()["time"].toString(), "2026-12-06T08:00:05");

    r = ctl({"passages"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("--#6\nIdCarte: 04A11170000006\n"));

    r = ctl({"clock", "set", "2031-07-06 05:04:03"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The reader's clock is stopped with the tool's, so "clock get" returns exactly what was set.
    // 06/07/2031 is a Sunday, hence "(7)".
    EXPECT_EQ(r.out.trimmed(), "06/07/2031 05:04:03");
    r = ctl({"clock", "get"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed().toStdString(), "06/07/2031 05:04:03 (7)");

    // An impossible date, a missing time and an unknown subcommand are usage errors (exit 2).
    EXPECT_EQ(ctl({"clock", "set", "2031-02-30 05:04:03"}).exitCode, 2);
    EXPECT_EQ(ctl({"clock", "set"}).exitCode, 2);
    EXPECT_EQ(ctl({"clock", "tick"}).exitCode, 2);
}
