// The contract of every readerctl job that talks to a reader: against a reader that refuses
// the job's key command (an error status on every exchange of that instruction) and one
// that stays silent on it, the job exits 1 with a French line saying what failed. Never 0:
// a job is a success only when the reader confirmed each of its steps.
// (Contract/JobContract.Refused/<job>_<refuse|silent>)
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <functional>
#include <sstream>
#include <vector>

#include "FaultMatrix.h"
#include "sim/core/ReaderUnit.h"
#include "support/ScriptTimers.h"
#include "support/WindowTest.h"

namespace matrix {

namespace {

enum class Refusal { Refuse, Silent };

struct Contract {
    const char *name;
    // The job's key command: the instruction the reader refuses or leaves unanswered.
    quint8 ins;
    // Exchanges of that instruction let through first (a job that reads before it writes).
    int after;
    std::function<void(Cell &)> prepare;
    std::function<QStringList(Cell &)> args;
    // The status of the refusal (a card that refuses a write answers 0x81).
    quint8 status = 0x61;
    int boundMs = 60000;
    Place place = Place::Tcp;
};

// The jobs that no area's own contract table covers (cards, configuration, diagnostics,
// readers, network setup and firmware each have theirs, next to their tests), with faults
// that last: the reader refuses, or ignores, every exchange of the key instruction.
std::vector<Contract> Contracts()
{
    const auto none = [](Cell &) {};
    std::vector<Contract> c;
    c.push_back({"send", 0x37, 0, none, [](Cell &) { return QStringList{"send", ":37:00:02:00"}; }});
    c.push_back({"configsave", 0x15, 0, none,
                 [](Cell &cell) { return QStringList{"config", "save", "--out", cell.path("p.json")}; }});
    // A page the reader answers with an error (not 0x61, the page a reader does not have).
    c.push_back({"version", 0x15, 2, none, [](Cell &) { return QStringList{"version"}; }, 0x75});
    return c;
}

struct Param {
    int contract;
    Refusal refusal;
};

void PrintTo(const Param &p, std::ostream *os)
{
    *os << Contracts()[p.contract].name << (p.refusal == Refusal::Refuse ? "_refuse" : "_silent");
}

std::vector<Param> Params()
{
    std::vector<Param> params;
    for (int i = 0; i < int(Contracts().size()); ++i)
        for (Refusal r : {Refusal::Refuse, Refusal::Silent})
            params.push_back({i, r});
    return params;
}

class JobContract : public ::testing::TestWithParam<Param> {
protected:
    void SetUp() override { ASSERT_TRUE(logDir.isValid()); }
    QTemporaryDir logDir;
};

TEST_P(JobContract, Refused)
{
    const std::vector<Contract> contracts = Contracts();
    const Contract &job = contracts[GetParam().contract];
    const bool refuse = GetParam().refusal == Refusal::Refuse;
    Cell cell;
    ASSERT_TRUE(cell.dir.isValid());
    testsupport::Readerctl readerctl(logDir.path());
    readerctl.extraEnvironment.insert(testsupport::ScriptTimersVariable(), testsupport::ScriptTimersValue());
    cell.readerctl = &readerctl;
    cell.place = job.place;
    cell.address = QStringLiteral("127.2.%1.%2").arg(GetParam().contract + 1).arg(refuse ? 2 : 3);
    const std::unique_ptr<sim::Fleet> fleet = testsupport::StartFleet(cell.address, [](sim::FleetOptions &) {});
    ASSERT_TRUE(fleet && fleet->size() == 1);
    cell.fleet = fleet.get();
    if (job.prepare) {
        job.prepare(cell);
        if (HasFatalFailure())
            return;
    }
    const QString on = QStringLiteral(" on 0x%1 after %2 always").arg(job.ins, 2, 16, QLatin1Char('0')).arg(job.after);
    cell.control(refuse ? QStringLiteral("fault 1 refuse 0x%1").arg(job.status, 2, 16, QLatin1Char('0')) + on
                        : QStringLiteral("fault 1 noanswer") + on);
    if (HasFatalFailure())
        return;

    const testsupport::CtlResult r = cell.run(job.args(cell), job.boundMs);
    const QString show = QStringLiteral("exit %1\n--- out\n%2\n--- err\n%3").arg(r.exitCode).arg(r.out, r.err);
    EXPECT_GT(cell.state()["faultsStruck"].toInt(), 0) << "the reader was never asked\n" << show.toStdString();
    EXPECT_EQ(r.exitCode, 1) << show.toStdString();
    const QString reason = ReasonLine(r);
    EXPECT_TRUE(FrenchFailure(reason)) << "no French reason: " << reason.toStdString() << "\n" << show.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Contract, JobContract, ::testing::ValuesIn(Params()),
                         [](const ::testing::TestParamInfo<Param> &info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

} // namespace

} // namespace matrix
