#include "fleet/Runner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include "platform/Delay.h"
#include "platform/Settings.h"
#include "shell/TfPrincipale.h"

namespace fleet {

namespace {

Outcome RunOne(const Target &target, const ToolChoice &choice, const Job &job,
               const std::function<void(const QString &)> &say, bool forwardLog)
{
    QElapsedTimer clock;
    clock.start();
    Outcome outcome;
    {
        ReaderTool tool(target, choice, forwardLog ? say : std::function<void(const QString &)>());
        // The readout's progress bar, as a line per page.
        ui::ProgressBar &bar = tool.form().shell.readProgress;
        QObject::connect(&bar, &ui::ProgressBar::positionChanged, &tool.form(), [&bar, &say] {
            if (bar.position() > 0)
                say(QStringLiteral("lecture %1/%2").arg(bar.position()).arg(bar.maximum()));
        });
        QString error;
        if (!tool.open(&error)) {
            outcome.error = error;
        } else {
            outcome = job(tool, say);
        }
    }
    outcome.elapsedMs = clock.elapsed();
    return outcome;
}

} // namespace

Runner::Runner(QObject *parent) : QObject(parent) {}

std::vector<Outcome> Runner::run(const QList<Target> &targets, const Job &job)
{
    // Read once here, before any thread may want them.
    ToolSettings::current();
    std::vector<Outcome> outcomes(size_t(targets.size()));
    // Lines from the readers' threads reach this thread through its event queue (the runner
    // outlives the threads; a line still queued when it is gone is dropped with it).
    Runner *self = this;
    const auto sayFor = [self](int index) {
        return [self, index](const QString &line) {
            QMetaObject::invokeMethod(self, [self, index, line] { emit self->progress(index, line); },
                                      Qt::QueuedConnection);
        };
    };

    // The IP readers: a thread each, `parallel` at a time.
    QList<int> waiting;
    for (int i = 0; i < targets.size(); ++i)
        if (targets[i].isIp())
            waiting << i;
    int running = 0;
    std::vector<QThread *> threads;
    QEventLoop *loop = nullptr;
    const auto notStarted = [&](int index) {
        Outcome &o = outcomes[size_t(index)];
        o.started = false;
        o.error = QStringLiteral("non traité : interrompu");
        emit done(index, o);
    };
    std::function<void()> startNext = [&] {
        if (stopRequested_) {
            for (const int index : std::as_const(waiting))
                notStarted(index);
            waiting.clear();
        }
        while (!waiting.isEmpty() && running < qMax(1, parallel)) {
            const int index = waiting.takeFirst();
            ++running;
            const Target target = targets[index];
            const ToolChoice toolChoice = choice;
            const bool forward = forwardLog;
            const auto say = sayFor(index);
            QThread *thread = QThread::create([&outcomes, index, target, toolChoice, job, say, forward] {
                outcomes[size_t(index)] = RunOne(target, toolChoice, job, say, forward);
            });
            threads.push_back(thread);
            connect(thread, &QThread::finished, this, [&, index, thread] {
                thread->wait();
                --running;
                emit done(index, outcomes[size_t(index)]);
                startNext();
                if (running == 0 && waiting.isEmpty() && loop)
                    loop->quit();
            });
            thread->start();
        }
    };
    startNext();

    // The others, one after another, here.
    for (int i = 0; i < targets.size(); ++i) {
        if (targets[i].isIp())
            continue;
        if (stopRequested_) {
            notStarted(i);
            continue;
        }
        outcomes[size_t(i)] = RunOne(targets[i], choice, job, sayFor(i), forwardLog);
        emit done(i, outcomes[size_t(i)]);
    }

    // Stopped while the serial readers ran: the IP readers still waiting do not start.
    if (stopRequested_ && !waiting.isEmpty())
        startNext();
    if (running > 0 || !waiting.isEmpty()) {
        NestedWaitScope scope;
        QEventLoop wait;
        loop = &wait;
        wait.exec();
        loop = nullptr;
    }
    for (QThread *t : threads) {
        t->wait();
        delete t;
    }
    // Progress lines still queued reach their receivers before the outcomes are used.
    QCoreApplication::sendPostedEvents(this);
    return outcomes;
}

} // namespace fleet
