// Every readerctl subcommand of the diagnostics tools against a reader that refuses its key
// command (status 0x53) and one that leaves it unanswered: exit 1, and readerctl's last line
// names the subcommand and what failed, in French. Never exit 0.
#include <QFile>

#include "ToolsFixture.h"
#include "sim/core/ReaderUnit.h"
#include "sim/host/ReaderHost.h"
#include "support/SamplePassages.h"

namespace {

// One readerctl subcommand under test: how it is typed, the instruction byte on which the fault is
// armed, an optional setup of the simulated reader, and the prefix that readerctl's reason line
// must start with.
struct Job {
    const char *name; // the case's name
    // Arguments as typed. An argument beginning with '@' names a file in the test's directory and
    // is turned into that file's path just before the run.
    QStringList args;
    quint8 ins; // the key command the fault lands on
    // What the reader holds first (a card, a file, passages).
    std::function<void(ToolsFixture &, sim::ReaderUnit &)> prepare;
    // The start of readerctl's reason line.
    const char *reason;
};

// Refuses arms a "status53" fault and Silent arms a "noanswer" fault. Each kind has its own French
// wording in the reason line.
enum class Fault { Refuses, Silent };

// Pairs an index into Jobs() with a fault kind. The index also picks the case's reader address, so
// it must stay stable.
struct Case {
    int job;
    Fault fault;
};

// A 256-byte card memory, zero except its first eight bytes. It is loaded into a card present in
// slot 1, so the jobs that work on a card have one.
QByteArray CardImage()
{
    QByteArray image(256, '\0');
    image.replace(0, 8, QByteArray::fromHex("04A1117000005E11"));
    return image;
}

const std::vector<Job> &Jobs()
{
    // Built once and returned by reference, so Cases(), CaseName and the test body all index the
    // same vector. Inserting a job in the middle shifts the reader address of every later job.
    static const std::vector<Job> jobs = {
        {"displaytext", {"display", "text", "Bonjour"}, 0xC1, {}, "display text : "},
        {"displaysendfile",
         {"display", "send-file", "@image.png", "--chunk", "20"},
         0xC1,
         {},
         "display send-file : "},
        {"displayshow",
         {"display", "show", "custom\\x.png"},
         0xC1,
         [](ToolsFixture &, sim::ReaderUnit &u) {
             u.display().putFile("custom\\x.png", QByteArray(20, 'x'));
         },
         "display show : "},
        {"displaydelete",
         {"display", "delete", "custom\\x.png"},
         0xC1,
         [](ToolsFixture &, sim::ReaderUnit &u) {
             u.display().putFile("custom\\x.png", QByteArray(20, 'x'));
         },
         "display delete : "},
        {"clockget", {"clock", "get"}, 0x28, {}, "clock get : "},
        {"clockset", {"clock", "set", "2031-07-06 05:04:03"}, 0xA8, {}, "clock set : "},
        {"passages",
         {"passages"},
         0x15,
         [](ToolsFixture &, sim::ReaderUnit &u) {
             for (int i = 0; i < 3; ++i)
                 u.log().record(testsupport::SamplePassage(i));
         },
         "passages : "},
        {"passagesmemory", {"passages", "--memory"}, 0x15, {}, "passages : "},
        {"testrw", {"test", "rw", "--count", "2"}, 0xA1, {}, "test rw : "},
        {"testecho", {"test", "echo", "--count", "3", "--delay", "0"}, 0xAC, {}, "test echo : "},
        {"testloop",
         {"test", "loop", "--command", "Bip", "--count", "3", "--delay", "0"},
         0x37,
         {},
         "test loop : "},
        {"playlist", {"playlist", "@liste.csv"}, 0x37, {}, "playlist : "},
        {"chronos", {"chronos", "--command", "Bip", "--count", "3"}, 0x37, {}, "chronos : "},
    };
    return jobs;
}

// Cross product in job-major order: 13 jobs times 2 fault kinds gives 26 cases.
std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (int j = 0; j < int(Jobs().size()); ++j)
        for (Fault f : {Fault::Refuses, Fault::Silent})
            cases.push_back({j, f});
    return cases;
}

// Gives names such as "clockget_silent" or "playlist_refuses". They must be unique and valid gtest
// names, hence the underscore.
std::string CaseName(const ::testing::TestParamInfo<Case> &info)
{
    return std::string(Jobs()[info.param.job].name) +
           (info.param.fault == Fault::Refuses ? "_refuses" : "_silent");
}

class Contract : public ToolsFixture, public ::testing::WithParamInterface<Case> {};

} // namespace

TEST_P(Contract, FailsWithAFrenchReason)
{
    const Job &job = Jobs()[GetParam().job];
    const bool refuses = GetParam().fault == Fault::Refuses;
    startReader(QStringLiteral("127.0.119.%1").arg(10 + 2 * GetParam().job + (refuses ? 0 : 1)));
    // startReader reports its own failures through assertions; this stops the body after one of
    // them instead of driving a reader that is not there.
    if (HasFatalFailure())
        return;
    // Every job gets the card, even those that never read it, so that test rw can reach its key
    // command.
    control("card 1 present 0x94 silent memory=" + QString::fromLatin1(CardImage().toHex()));
    {
        // Inputs for the '@image.png' and '@liste.csv' arguments: a 45-byte picture and a playlist
        // with a header and two rows. The scope closes both QFile objects, so the bytes are on
        // disk before readerctl opens them.
        QFile image(path("image.png"));
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        image.write(QByteArray(45, 'p'));
        QFile list(path("liste.csv"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("Wait;Ins;P1;P2;P3;Data\r\n;37;00;01;0;\r\n;37;00;02;0;\r\n");
    }
    // Runs before the fault is armed. It fills the reader directly through unit(), not through
    // commands.
    if (job.prepare)
        job.prepare(*this, unit());
    // The instruction is written as two lowercase hex digits, e.g. 0xC1 gives "fault 1 status53 on
    // 0xc1" and 0x15 gives "fault 1 noanswer on 0x15".
    control(QStringLiteral("fault 1 %1 on 0x%2")
                .arg(refuses ? "status53" : "noanswer")
                .arg(job.ins, 2, 16, QLatin1Char('0')));

    QStringList args;
    // Expands '@' arguments. Any other argument passes through unchanged.
    for (const QString &a : job.args)
        args << (a.startsWith(u'@') ? path(a.mid(1)) : a);
    const testsupport::CtlResult r = ctl(args, {}, 40000);
    const QString show =
        QStringLiteral("exit %1\n--- out\n%2\n--- err\n%3").arg(r.exitCode).arg(r.out, r.err);
    EXPECT_EQ(r.exitCode, 1) << show.toStdString();
    // A pending count of 0 proves that the armed fault was consumed, i.e. the job really sent its
    // key command. An exit 1 for some other reason would leave the fault pending.
    EXPECT_EQ(fleet->reader(1)->state()["pendingFaults"].toInt(), 0) << "the fault never struck\n"
                                                                     << show.toStdString();

    QString reason;
    const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
    // Walks the lines from the end, so the last "readerctl : " line is the reason. mid(12) drops
    // that 12-character prefix. With no such line, reason stays empty and the next check fails.
    for (auto it = lines.crbegin(); it != lines.crend() && reason.isEmpty(); ++it)
        if (it->startsWith(QStringLiteral("readerctl : ")))
            reason = it->mid(12);
    EXPECT_TRUE(reason.startsWith(QString::fromUtf8(job.reason))) << show.toStdString();
    const QString what =
        refuses ? QStringLiteral("le lecteur a refusé") : QStringLiteral("pas de réponse du lecteur");
    EXPECT_TRUE(reason.contains(what)) << "expected \"" << what.toStdString() << "\"\n" << show.toStdString();
}

// One instance per Case, named by CaseName, e.g.
// Readerctl/Contract.FailsWithAFrenchReason/testecho_silent.
INSTANTIATE_TEST_SUITE_P(Readerctl, Contract, ::testing::ValuesIn(Cases()), CaseName);
