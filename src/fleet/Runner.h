#pragma once
// Runs one job per reader of a fleet: the IP readers in parallel, each in a thread of its
// own with a tool of its own (its own connection and protection session), at most
// `parallel` at a time; the USB and serial readers one after another in the calling thread.
// The caller's thread keeps its event loop running while it waits (as every wait of the
// tool does), and receives the progress lines there.
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

#include "fleet/ReaderTool.h"
#include "fleet/Target.h"

namespace fleet {

// IP readers at a time unless told: a site's IP readers all at once, up to this many (each
// thread mostly waits for its reader).
constexpr int kDefaultParallel = 32;

// What a job did on one reader.
struct Outcome {
    bool ok = false;
    QString error;      // French, one line, when !ok
    QJsonObject record; // the job's result (the readout, the apply's report...)
    qint64 elapsedMs = 0;
    bool started = true; // false: the run was stopped before this reader's turn
};

// The job, run in the reader's thread with its tool opened (selected and synchronised).
// `say` sends a progress line for this reader to the caller's thread.
using Job = std::function<Outcome(ReaderTool &tool, const std::function<void(const QString &)> &say)>;

class Runner : public QObject {
    Q_OBJECT
public:
    explicit Runner(QObject *parent = nullptr);

    ToolChoice choice;
    int parallel = kDefaultParallel; // IP readers at a time
    // Each reader's main-log lines as progress lines too.
    bool forwardLog = false;

    // Runs `job` on every target; the outcomes in the targets' order.
    std::vector<Outcome> run(const QList<Target> &targets, const Job &job);
    // From the caller's thread, while run() waits (Ctrl+C): no reader is started any more;
    // the readers under way finish their job. The readers not started get the outcome
    // "non traité : interrompu" (Outcome::started false).
    void stop() { stopRequested_ = true; }

signals:
    // In the caller's thread: a line about target `index` ("lecture 3/9", a log line...).
    void progress(int index, const QString &line);
    // Target `index` is done.
    void done(int index, const fleet::Outcome &outcome);

private:
    bool stopRequested_ = false;
};

} // namespace fleet
