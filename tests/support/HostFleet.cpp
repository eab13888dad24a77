/*
 * Runs readersim inside the test network namespace through "ip netns exec", after adding each
 * reader's address to vt1 there, and talks to it by lines on its standard input and output.
 * start() must succeed before control() or takeOutput() are used: it leaves out_ empty, and both
 * then read replies from that shared buffer, which keeps any unread output between calls. stop(),
 * also run by the destructor, asks readersim to quit, ends it by force if it does not, and deletes
 * every address the fleet added.
 */
#include "support/HostFleet.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QProcessEnvironment>

#include "support/Wait.h"

namespace {

// Read from the environment on each call; an empty value is what unavailableReason() reports.
QString Namespace()
{
    return QProcessEnvironment::systemEnvironment().value(QStringLiteral("READERDESK_TEST_NETNS"));
}

// Success only when the command ends within 10 s with a normal exit and code 0; a hang counts as
// failure.
bool RunInNamespace(const QStringList &command)
{
    QProcess p;
    p.start(QStringLiteral("ip"),
            QStringList{QStringLiteral("netns"), QStringLiteral("exec"), Namespace()} + command);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

QString HostFleet::unavailableReason()
{
    if (Namespace().isEmpty())
        return QStringLiteral("no test-host namespace (run the suite through scripts/netns.sh, which sets "
                              "READERDESK_TEST_NETNS)");
    return {};
}

HostFleet::~HostFleet()
{
    stop();
}

bool HostFleet::start(const Options &o, QString *error)
{
    const quint32 first = QHostAddress(o.firstAddress).toIPv4Address();
    for (int i = 0; i < o.count; ++i) {
        const QString address = QHostAddress(first + quint32(i)).toString();
        // An address left over by an earlier run is taken as it is.
        RunInNamespace({QStringLiteral("ip"), QStringLiteral("addr"), QStringLiteral("add"),
                        address + QStringLiteral("/24"), QStringLiteral("dev"), QStringLiteral("vt1")});
        // Kept even when the add failed, so stop() deletes it in any case.
        addresses_ << address;
    }
    // readersim gets only the first address and the count, not the list built above.
    QStringList args{QStringLiteral("netns"),
                     QStringLiteral("exec"),
                     Namespace(),
                     QCoreApplication::applicationDirPath() + QStringLiteral("/readersim"),
                     QStringLiteral("--address"),
                     o.firstAddress,
                     QStringLiteral("--count"),
                     QString::number(o.count),
                     QStringLiteral("--number"),
                     QString::number(o.firstNumber),
                     QStringLiteral("--udp-port"),
                     QString::number(o.udpPort),
                     QStringLiteral("--version"),
                     o.version,
                     QStringLiteral("--restart-ms"),
                     QStringLiteral("50")};
    if (!o.antenna.isEmpty())
        args << QStringLiteral("--antenna") << o.antenna;
    if (o.fmi)
        args << QStringLiteral("--fmi");
    args << o.extra;
    process_.start(QStringLiteral("ip"), args);
    // Stops waiting as soon as "ready" is seen or readersim has exited, at most 15 s.
    const bool ready = testsupport::waitUntil(
        [&] {
            out_ += process_.readAllStandardOutput();
            return out_.contains("ready") || process_.state() == QProcess::NotRunning;
        },
        15000);
    // An exit before "ready" also fails; the error carries what it printed on both outputs.
    if (!ready || !out_.contains("ready")) {
        if (error)
            *error = QString::fromUtf8(out_ + process_.readAllStandardError());
        return false;
    }
    // Dropped so that the start-up text is not taken as the reply to the first control line.
    out_.clear();
    return true;
}

// Returns the oldest complete line in out_ and removes it with its newline.
QString HostFleet::control(const QString &line)
{
    process_.write((line + u'\n').toUtf8());
    testsupport::waitUntil([&] {
        out_ += process_.readAllStandardOutput();
        return out_.contains('\n');
    });
    const qsizetype end = out_.indexOf('\n');
    const QString reply = QString::fromUtf8(out_.left(end));
    out_.remove(0, end + 1);
    return reply;
}

// The address stays in addresses_, so stop() tries to delete it again and ignores that result.
bool HostFleet::pullCable(const QString &address)
{
    return RunInNamespace({QStringLiteral("ip"), QStringLiteral("addr"), QStringLiteral("del"),
                           address + QStringLiteral("/24"), QStringLiteral("dev"), QStringLiteral("vt1")});
}

// Recorded before the command runs, so stop() removes it even if the add failed.
bool HostFleet::addAddress(const QString &address)
{
    extraAddresses_ << address;
    return RunInNamespace({QStringLiteral("ip"), QStringLiteral("addr"), QStringLiteral("add"),
                           address + QStringLiteral("/24"), QStringLiteral("dev"), QStringLiteral("vt1")});
}

QString HostFleet::takeOutput()
{
    // readersim handles its input in order: what it printed before its answer to "list"
    // (one line per reader) is everything it did until then.
    const QByteArray reply = "reader 1 address=";
    // The search starts at the old end of the buffer, so an earlier "list" answer already in out_
    // is not mistaken for this one.
    const qsizetype from = out_.size();
    process_.write("list\n");
    qsizetype at = -1;
    const bool answered = testsupport::waitUntil([&] {
        out_ += process_.readAllStandardOutput();
        at = out_.indexOf(reply, from);
        // The answer is complete once one newline per started reader follows it: with 3 addresses,
        // three newlines after `at`.
        return at >= 0 && out_.mid(at).count('\n') >= qsizetype(addresses_.size());
    });
    // On time-out the whole buffer is returned and emptied.
    if (!answered) {
        const QString text = QString::fromUtf8(out_);
        out_.clear();
        return text;
    }
    const QString text = QString::fromUtf8(out_.left(at));
    qsizetype end = at;
    // Skips the answer's lines so they are not returned by the next call.
    for (qsizetype i = 0; i < addresses_.size(); ++i)
        end = out_.indexOf('\n', end) + 1;
    out_.remove(0, end);
    return text;
}

// A polite "quit" first, then terminate() after 5 s and a further 3 s wait.
void HostFleet::stop()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.write("quit\n");
        if (!process_.waitForFinished(5000)) {
            process_.terminate();
            process_.waitForFinished(3000);
        }
    }
    for (const QString &address : addresses_ + extraAddresses_)
        RunInNamespace({QStringLiteral("ip"), QStringLiteral("addr"), QStringLiteral("del"),
                        address + QStringLiteral("/24"), QStringLiteral("dev"), QStringLiteral("vt1")});
}
