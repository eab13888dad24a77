// Every readerctl job against every fault of the virtual reader, one cell per pair
// (Matrix/FaultMatrix.Cell/<job>_<fault>). A cell ends in one of two ways: exit 0 with the
// right result (checked on the reader and in the files and output), or exit 1 with a French
// line saying what failed; never another exit code, a signal, or a run past the job's own
// time-outs. Where only one ending is right (a fault the link recovers by itself), the cell
// asserts that one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <iostream>
#include <map>

#include "FaultMatrix.h"
#include "sim/core/ReaderUnit.h"
#include "support/Wait.h"
#include "support/WindowTest.h"
#include "support/ScriptTimers.h"

namespace matrix {

QString FaultName(Fault fault)
{
    switch (fault) {
    case Fault::NoAnswer:
        return QStringLiteral("noanswer");
    case Fault::Delay:
        return QStringLiteral("delay");
    case Fault::BadChecksum:
        return QStringLiteral("badchecksum");
    case Fault::Split:
        return QStringLiteral("split");
    case Fault::Double:
        return QStringLiteral("double");
    case Fault::Stray:
        return QStringLiteral("stray");
    case Fault::Status53:
        return QStringLiteral("status53");
    case Fault::Cut:
        return QStringLiteral("cut");
    case Fault::Unplug:
        return QStringLiteral("unplug");
    case Fault::RefuseRecord:
        return QStringLiteral("refuserecord");
    case Fault::Vanish:
        return QStringLiteral("vanish");
    case Fault::Restart:
        return QStringLiteral("restart");
    case Fault::ModuleReboot:
        return QStringLiteral("modulereboot");
    case Fault::WrongNumber:
        return QStringLiteral("wrongnum");
    }
    return {};
}

QStringList FaultControls(const Job &job, Fault fault)
{
    const bool lasting = fault == Fault::Vanish || fault == Fault::Unplug || fault == Fault::WrongNumber;
    const QString on = QStringLiteral(" on 0x%1 after %2")
                           .arg(lasting ? job.lastIns : job.ins, 2, 16, QLatin1Char('0'))
                           .arg(lasting ? job.lastAfter : job.after);
    const bool firmware = job.ins == 0xD0;
    switch (fault) {
    case Fault::NoAnswer:
    case Fault::BadChecksum:
    case Fault::Split:
    case Fault::Double:
    case Fault::Stray:
    case Fault::Status53:
    case Fault::Cut:
    case Fault::Unplug:
    case Fault::Restart:
    case Fault::WrongNumber:
        return {QStringLiteral("fault 1 ") + FaultName(fault) + on};
    case Fault::Delay:
        // Just past the answer time-out of 1000 ms.
        return {QStringLiteral("fault 1 delay 1100") + on};
    case Fault::RefuseRecord:
        return {QStringLiteral("fault 1 refuse-record 2")};
    case Fault::Vanish:
        // A firmware update restarts the reader by itself; other jobs get a restart in the
        // middle. The reader never comes back.
        if (firmware)
            return {QStringLiteral("fault 1 vanish")};
        return {QStringLiteral("fault 1 vanish"), QStringLiteral("fault 1 restart") + on};
    case Fault::ModuleReboot:
        return {QStringLiteral("fault 1 module-reboot 300") + on};
    }
    return {};
}

void Cell::control(const QString &line) const
{
    const QString reply = hosts ? hosts->control(line) : fleet->execute(line);
    ASSERT_EQ(reply, QStringLiteral("ok")) << line.toStdString();
}

QJsonObject Cell::state() const
{
    if (hosts)
        return QJsonDocument::fromJson(hosts->control(QStringLiteral("state 1")).toUtf8()).object();
    return fleet->reader(1)->state();
}

sim::ReaderUnit &Cell::unit() const
{
    return fleet->reader(1)->core().unit(0);
}

QStringList Cell::link() const
{
    if (overUsb)
        return {QStringLiteral("--usb"), QStringLiteral("--reader"), QStringLiteral("1")};
    if (place == Place::Tcp || place == Place::Telnet)
        return {QStringLiteral("--ip"), address};
    return {};
}

testsupport::CtlResult Cell::run(const QStringList &args, int timeoutMs, const QByteArray &input) const
{
    return readerctl->run(args + link(), input, timeoutMs);
}

void Cell::write(const QString &name, const QByteArray &bytes) const
{
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray Cell::read(const QString &name) const
{
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The line that says why a run failed: readerctl's own last word, else the last line.
QString ReasonLine(const testsupport::CtlResult &r)
{
    const QStringList lines = (r.err + u'\n' + r.out).split(u'\n', Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (it->startsWith(QStringLiteral("readerctl : ")))
            return *it;
    const QStringList errLines = r.err.split(u'\n', Qt::SkipEmptyParts);
    return errLines.isEmpty() ? QString() : errLines.last();
}

// A French line naming a failure: words of the tool's messages, none of the English ones a
// library would print.
bool FrenchFailure(const QString &line)
{
    static const QStringList french = {"pas de", "impossible", "échec", "erreur", "refus", "absent", "aucun",
                                       "n'a pas", "ne répond", "incorrect", "introuvable", "inattendu",
                                       "perdu", "interrompu", "échoué", "invalide", "muet", "non lu",
                                       "non écrit", "annulé", "n'est pas", "incompl", "coupé"};
    static const QStringList english = {"error", "failed", "timeout", "timed out", "not found", "unknown"};
    const QString l = line.toLower();
    bool isFrench = false;
    for (const QString &w : french)
        isFrench = isFrench || l.contains(w);
    for (const QString &w : english)
        if (l.contains(w))
            return false;
    return isFrench;
}

namespace {

enum class Outcome { Either, Recovered, Fails };

// The cells whose ending is fixed: the receive path puts a frame back together from its
// pieces and sets aside what is not the answer; a refused firmware record fails the update.
Outcome Expected(const Job &, Fault fault)
{
    switch (fault) {
    case Fault::Split:
    case Fault::Double:
    case Fault::Stray:
        return Outcome::Recovered;
    case Fault::RefuseRecord:
        return Outcome::Fails;
    default:
        return Outcome::Either;
    }
}

struct Param {
    int job;
    Fault fault;
};

// The cell's name in the test names.
void PrintTo(const Param &p, std::ostream *os)
{
    *os << Jobs()[p.job].name << '_' << FaultName(p.fault).toStdString();
}

std::vector<Param> Cells()
{
    std::vector<Param> cells;
    for (int j = 0; j < int(Jobs().size()); ++j)
        for (Fault f : Jobs()[j].faults)
            cells.push_back({j, f});
    return cells;
}

class FaultMatrix : public ::testing::TestWithParam<Param> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(logDir.isValid());
        settings = ToolSettings::current();
    }
    void TearDown() override { ToolSettings::setCurrent(settings); }

    QTemporaryDir logDir;
    ToolSettings settings;
};

TEST_P(FaultMatrix, Cell)
{
    const Job &job = Jobs()[GetParam().job];
    const Fault fault = GetParam().fault;
    const int j = GetParam().job;
    const int f = int(fault);

    Cell cell;
    ASSERT_TRUE(cell.dir.isValid());
    testsupport::Readerctl readerctl(logDir.path());
    readerctl.extraEnvironment.insert(QStringLiteral("READERDESK_ALLOW"),
                                      QStringLiteral("127.0.0.0/8,192.168.77.0/24"));
    readerctl.extraEnvironment.insert(testsupport::ScriptTimersVariable(), testsupport::ScriptTimersValue());
    cell.readerctl = &readerctl;
    cell.overUsb = fault == Fault::Unplug;
    cell.place = job.place;

    std::unique_ptr<sim::Fleet> fleet;
    std::unique_ptr<HostFleet> hosts;
    if (job.place == Place::TestHost) {
        const QString reason = HostFleet::unavailableReason();
        if (!reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        cell.address = QStringLiteral("192.168.77.%1").arg(150 + f);
        cell.udpPort = quint16(33600 + f);
        hosts = std::make_unique<HostFleet>();
        HostFleet::Options o;
        o.firstAddress = cell.address;
        o.udpPort = cell.udpPort;
        o.extra = {QStringLiteral("--module-reboot-ms"), QStringLiteral("80")};
        QString error;
        ASSERT_TRUE(hosts->start(o, &error)) << error.toStdString();
        cell.hosts = hosts.get();
    } else {
        cell.address = QStringLiteral("127.1.%1.%2").arg(j + 1).arg(f + 2);
        cell.udpPort = quint16(33000 + j * 16 + f);
        cell.usbBridge = QStringLiteral("matrix-%1-%2-%3").arg(QCoreApplication::applicationPid()).arg(j).arg(f);
        fleet = testsupport::StartFleet(cell.address, [&](sim::FleetOptions &o) {
            o.host.udpPort = cell.udpPort;
            o.broadcastListener = job.place == Place::Udp;
            if (cell.overUsb) {
                o.host.usb = true;
                o.usbName = cell.usbBridge;
            }
        });
        ASSERT_TRUE(fleet && fleet->size() == 1);
        cell.fleet = fleet.get();
        if (cell.overUsb)
            readerctl.extraEnvironment.insert(QStringLiteral("READERDESK_HID_BRIDGE"), cell.usbBridge);
    }
    if (job.prepare) {
        job.prepare(cell);
        if (HasFatalFailure())
            return;
    }

    // The fault, armed for the middle of the job.
    QMetaObject::Connection rebootOnTelnet;
    if (job.place == Place::Telnet) {
        // The module reboots while the Telnet dialogue runs.
        rebootOnTelnet = QObject::connect(fleet.get(), &sim::Fleet::traced, fleet.get(), [&](const QString &line) {
            if (line.contains(QStringLiteral("[telnet] connection from")))
                QTimer::singleShot(0, fleet.get(), [&] { cell.control(QStringLiteral("reboot 1 module 300")); });
        });
    } else {
        for (const QString &line : FaultControls(job, fault))
            cell.control(line);
    }
    if (HasFatalFailure())
        return;

    const testsupport::CtlResult r = readerctl.run(job.args(cell) + cell.link(), {}, job.boundMs);
    QObject::disconnect(rebootOnTelnet);
    const QString show = QStringLiteral("exit %1\n--- out\n%2\n--- err\n%3").arg(r.exitCode).arg(r.out, r.err);

    // Never a signal, a hang (killed: -1) or another code.
    ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1) << show.toStdString();
    // The fault did happen on the job's path.
    if (job.place != Place::Telnet && fault != Fault::RefuseRecord) {
        EXPECT_EQ(cell.state()["pendingFaults"].toInt(), 0) << "the fault never struck\n" << show.toStdString();
    }

    QString reason;
    if (r.exitCode == 0) {
        const QString wrong = job.verify(cell, r);
        EXPECT_TRUE(wrong.isEmpty()) << "exit 0 with a wrong result: " << wrong.toStdString() << "\n"
                                     << show.toStdString();
    } else {
        reason = ReasonLine(r);
        EXPECT_TRUE(FrenchFailure(reason)) << "no French reason: " << reason.toStdString() << "\n"
                                           << show.toStdString();
    }
    const Outcome expected = Expected(job, fault);
    if (expected == Outcome::Recovered) {
        EXPECT_EQ(r.exitCode, 0) << show.toStdString();
    }
    if (expected == Outcome::Fails) {
        EXPECT_EQ(r.exitCode, 1) << show.toStdString();
    }
    // One line per cell for the table of outcomes.
    if (const QString table = qEnvironmentVariable("MATRIX_TABLE"); !table.isEmpty()) {
        QFile out(table);
        if (out.open(QIODevice::Append))
            out.write(QStringLiteral("%1|%2|%3|%4\n").arg(job.name, FaultName(fault)).arg(r.exitCode).arg(reason).toUtf8());
    }
    if (qEnvironmentVariableIsSet("MATRIX_SHOW"))
        std::cout << show.toStdString() << std::endl;
    std::cout << "MATRIX|" << job.name << '|' << FaultName(fault).toStdString() << '|' << r.exitCode << '|'
              << reason.toStdString() << std::endl;
}

std::string CellName(const ::testing::TestParamInfo<Param> &info)
{
    return std::string(Jobs()[info.param.job].name) + "_" + FaultName(info.param.fault).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Matrix, FaultMatrix, ::testing::ValuesIn(Cells()), CellName);

} // namespace

} // namespace matrix
