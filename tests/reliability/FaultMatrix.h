#pragma once
// The fault matrix: every readerctl job run against a virtual reader that commits one
// fault in the middle of the job. A job says how to prepare its reader and files, which
// instruction its fault lands on, its arguments, and how to check that a success is the
// right result; a fault says which control lines commit it.
#include <QByteArray>
#include <QDir>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

#include "sim/host/Fleet.h"
#include "support/HostFleet.h"
#include "support/Readerctl.h"

namespace matrix {

enum class Fault {
    NoAnswer,
    Delay,
    BadChecksum,
    Split,
    Double,
    Stray,
    Status53,
    Cut,
    Unplug,
    RefuseRecord,
    Vanish,
    Restart,
    ModuleReboot,
    WrongNumber,
};

// Where a job's reader lives and how readerctl reaches it.
enum class Place {
    Tcp,      // in this process, on its own loopback address, --ip (--usb for the unplug fault)
    Udp,      // in this process, reached by broadcast datagrams on its loopback network
    Telnet,   // in this process, its module's Telnet menu
    TestHost, // a readersim process on a test host of the namespace (broadcast search)
    Listed,   // in this process, on its own loopback address, named by an inventory file
};

// What one cell has at hand while it runs.
struct Cell {
    QString address;   // the reader's address
    quint16 udpPort = 0;
    QString usbBridge; // HID bridge name when the job runs over USB
    bool overUsb = false;
    Place place = Place::Tcp;
    QTemporaryDir dir;
    sim::Fleet *fleet = nullptr; // Place::Tcp, Udp, Telnet
    HostFleet *hosts = nullptr;  // Place::TestHost
    testsupport::Readerctl *readerctl = nullptr;

    QString path(const QString &name) const { return dir.filePath(name); }
    // One control line of the reader; fails the test unless it answers "ok".
    void control(const QString &line) const;
    // The reader's state (the control channel's JSON).
    QJsonObject state() const;
    sim::ReaderUnit &unit() const;
    // readerctl with the link options of the cell's place.
    QStringList link() const;
    testsupport::CtlResult run(const QStringList &args, int timeoutMs, const QByteArray &input = {}) const;
    void write(const QString &name, const QByteArray &bytes) const;
    QByteArray read(const QString &name) const;
};

struct Job {
    const char *name; // the cell's name: job_fault
    Place place;
    // The exchange a passing fault hits (the exchange of `ins` after `after` of them went
    // through, in the middle of the job), and the one a lasting fault hits (the reader gone,
    // unplugged, or answering under another number: late in the job, so that the rest of the
    // job times out on fewer commands).
    quint8 ins;
    int after;
    quint8 lastIns;
    int lastAfter;
    // Ceiling of a run: the job's own time-outs with every retry it allows; readerctl still
    // running past it has hung.
    int boundMs;
    std::vector<Fault> faults; // the faults that reach this job's path
    std::function<void(Cell &)> prepare;
    std::function<QStringList(Cell &)> args;
    // Empty when a success printed the right result and left the reader in the right state;
    // otherwise what is wrong.
    std::function<QString(Cell &, const testsupport::CtlResult &)> verify;
};

const std::vector<Job> &Jobs();
// The card jobs (CardMatrixJobs.cpp), with the faults that reach their path.
void AddCardJobs(std::vector<Job> &jobs, const std::vector<Fault> &faults);

// The line that says why a run failed: readerctl's own last word, else the last line.
QString ReasonLine(const testsupport::CtlResult &r);
// A French line naming a failure: words of the tool's messages, none of the English ones a
// library would print.
bool FrenchFailure(const QString &line);

// Names: noanswer, delay, ...; the control lines that commit `fault` on `job`'s exchange.
QString FaultName(Fault fault);
QStringList FaultControls(const Job &job, Fault fault);

} // namespace matrix
