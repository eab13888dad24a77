// The contract of every readerctl job that talks to a reader: against a reader that refuses
// the job's key command (an error status on every exchange of that instruction) and one
// that stays silent on it, the job exits 1 with a French line saying what failed. Never 0:
// a job is a success only when the reader confirmed each of its steps.
// (Contract/JobContract.Refused/<job>_<refuse|silent>)
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <functional>
#include <vector>

#include "FaultMatrix.h"
#include "sim/core/ReaderUnit.h"
#include "support/FirmwarePackage.h"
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

void Card(Cell &c)
{
    QByteArray memory(256, 0);
    memory.replace(0, 8, QByteArray::fromHex("04A1770000005E11"));
    c.control(QStringLiteral("card 1 present 0x94 memory=%1 silent").arg(QString::fromLatin1(memory.toHex())));
}

void BlankMifare(Cell &c)
{
    c.control(QStringLiteral("card 1 factory silent"));
}

std::vector<Contract> Contracts()
{
    const auto none = [](Cell &) {};
    const auto fixed = [](QStringList args) { return [args](Cell &) { return args; }; };
    std::vector<Contract> c;
    c.push_back({"version", 0x15, 0, none, fixed({"version"})});
    c.push_back({"writeconfig", 0xA9, 0, none, fixed({"write-config", "--set", "Douche", "--yes"})});
    c.push_back({"beep", 0x37, 0, none, fixed({"beep", "2", "--json"})});
    c.push_back({"strike", 0x34, 0, none, fixed({"strike", "--time", "3", "--json"})});
    c.push_back({"reboot", 0x01, 0, none, fixed({"reboot", "--json"})});
    c.push_back({"bootloader", 0x35, 0, none, fixed({"bootloader"})});
    c.push_back({"firmware", 0xD0, 0,
                 [](Cell &cell) { cell.write("new.fGovl", testsupport::SmallFirmwarePackage()); },
                 [](Cell &cell) { return QStringList{"firmware", cell.path("new.fGovl"), "--yes"}; }, 0x75, 100000});
    c.push_back({"number", 0xD7, 0, Card, fixed({"number", "5"})});
    c.push_back({"centres", 0xA9, 0, none, fixed({"centres", "write", "1000", "2000", "--json"})});
    c.push_back({"wifi", 0xA9, 0, [](Cell &cell) { cell.write("mdp.txt", "secret-du-site\n"); },
                 [](Cell &cell) { return QStringList{"wifi", "SALLE", "--password-file", cell.path("mdp.txt"), "--yes"}; }});
    c.push_back({"bleget", 0x15, 0, none, fixed({"ble", "get", "--json"})});
    c.push_back({"bleset", 0xA9, 0, none, fixed({"ble", "set", "80", "70", "--json"})});
    c.push_back({"cardpresent", 0x64, 0, Card, fixed({"card", "present"})});
    c.push_back({"cardread", 0x11, 3, Card, fixed({"card", "read"})});
    c.push_back({"carddump", 0x11, 3, Card,
                 [](Cell &cell) { return QStringList{"card", "dump", "--out", cell.path("d.bin"), "--format", "bin"}; }});
    c.push_back({"cardwrite", 0xA1, 2,
                 [](Cell &cell) {
                     Card(cell);
                     QByteArray dump(256, char(0x5A));
                     dump.replace(0, 8, QByteArray::fromHex("04A1770000005E11"));
                     cell.write("carte.bin", dump);
                 },
                 [](Cell &cell) { return QStringList{"card", "write", cell.path("carte.bin"), "--yes"}; }, 0x81});
    c.push_back({"clientread", 0x11, 0, Card, fixed({"card", "client-read"})});
    c.push_back({"clientwrite", 0xA1, 0, Card, fixed({"card", "client-write", "--nom", "DUPONT", "--points", "7"}),
                 0x81});
    c.push_back({"admin", 0xA1, 0, Card, fixed({"card", "admin", "--code", "1234"}), 0x81});
    c.push_back({"lockerreset", 0xA1, 0, Card, fixed({"card", "locker-reset"}), 0x81});
    c.push_back({"erase", 0xA1, 0, Card, fixed({"card", "erase", "--yes"}), 0x81});
    c.push_back({"readerencode", 0x20, 0, BlankMifare, fixed({"card", "reader-encode"})});
    c.push_back({"readerunencode", 0x21, 0, Card, fixed({"card", "reader-unencode"})});
    c.push_back({"configcard", 0xA1, 0, Card, fixed({"card", "config-card", "--yes"}), 0x81});
    c.push_back({"encodemf", 0x20, 0, BlankMifare, fixed({"card", "encode-mf", "--centre", "1000", "--count", "1"})});
    c.push_back({"displaytext", 0xC1, 0, none, fixed({"display", "text", "BONJOUR"})});
    c.push_back({"displayfile", 0xC1, 0, [](Cell &cell) { cell.write("image.png", QByteArray(40, 'x')); },
                 [](Cell &cell) { return QStringList{"display", "send-file", cell.path("image.png")}; }});
    c.push_back({"displayshow", 0xC1, 0, none, fixed({"display", "show", "custom\\x.png"})});
    c.push_back({"displaydelete", 0xC1, 0, none, fixed({"display", "delete", "custom\\x.png"})});
    c.push_back({"passages", 0x15, 0, none, fixed({"passages", "--json"})});
    c.push_back({"clockget", 0x28, 0, none, fixed({"clock", "get"})});
    c.push_back({"clockset", 0xA8, 0, none, fixed({"clock", "set", "2031-07-06 05:04:03"})});
    c.push_back({"testrw", 0x11, 0, Card, fixed({"test", "rw", "--count", "2"})});
    c.push_back({"testecho", 0xAC, 0, none, fixed({"test", "echo", "--count", "3"})});
    c.push_back({"testloop", 0x37, 0, none, fixed({"test", "loop", "--command", "Bip", "--count", "3"})});
    c.push_back({"testloopfast", 0x37, 0, none, fixed({"test", "loop", "--command", "Bip", "--count", "3", "--fast"})});
    c.push_back({"playlist", 0x37, 0,
                 [](Cell &cell) { cell.write("liste.csv", "Wait;Ins;P1;P2;P3;Data\r\n;37;00;02;0;\r\n"); },
                 [](Cell &cell) { return QStringList{"playlist", cell.path("liste.csv")}; }});
    c.push_back({"chronos", 0x37, 0, none, fixed({"chronos", "--command", "Bip", "--count", "3"})});
    c.push_back({"send", 0x37, 0, none, fixed({"send", ":37:00:02:00"})});
    c.push_back({"configsave", 0x15, 0, none, [](Cell &cell) { return QStringList{"config", "save", "--out", cell.path("p.json")}; }});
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

INSTANTIATE_TEST_SUITE_P(Contract, JobContract, ::testing::ValuesIn(Params()));

} // namespace

} // namespace matrix
