#pragma once
// readerctl run as a separate process against virtual readers of the test process: the
// tool's settings of the test (key, synchronisation constant, network guard), its logs in a
// folder of the test; the test's event loop keeps serving the readers while it runs.
#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <functional>

namespace testsupport {

// The environment readerctl runs with in the tests: the test's key and synchronisation
// constant, no settings file, the network guard on loopback, its logs in `logDir`.
QProcessEnvironment ReaderctlEnvironment(const QString &logDir);

struct CtlResult {
    int exitCode = -1;
    QString out;
    QString err;
};

class Readerctl {
public:
    explicit Readerctl(const QString &logDir) : logDir_(logDir) {}

    // More environment for the next runs (a HID bridge, wider network ranges), over the
    // test's settings.
    QMap<QString, QString> extraEnvironment;
    // Run in the child before readerctl starts (another user's identity, for instance).
    std::function<void()> childSetup;

    // Runs readerctl to its end with `input` on its standard input.
    CtlResult run(const QStringList &args, const QByteArray &input = {}, int timeoutMs = 60000);

    // Starts readerctl and leaves it running (its standard input closed).
    void start(const QStringList &args);
    // Waits until its error output holds `text`.
    bool waitForError(const QString &text, int timeoutMs = 20000);
    // SIGINT, as Ctrl+C (or `signal`: SIGTERM as a service manager stops it).
    void interrupt(int signal = SIGINT);
    // Waits for its end.
    CtlResult finish(int timeoutMs = 30000);

private:
    QString logDir_;
    QProcess process_;
    QByteArray err_;
};

} // namespace testsupport
