/*
 * Reads its environment variables once. If a screenshot or dump path is set, it hooks the main
 * form's initialised signal to save a PNG of the window and/or a JSON dump of its controls one
 * event-loop pass later. A dump is also written each time the single-instance object reports a
 * raise request. With neither path set, nothing is connected.
 */
#include "Diagnostics.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QSaveFile>
#include <QTimer>

#include "MainWindow.h"
#include "platform/SingleInstance.h"
#include "shell/TfPrincipale.h"
#include "ui/ControlDump.h"

namespace {

void writeDump(const QString &path, MainWindow &window, const SingleInstance &instance)
{
    QJsonObject root;
    root.insert(QStringLiteral("title"), window.windowTitle());
    root.insert(QStringLiteral("initialised"), window.form().shell.state.initDone);
    root.insert(QStringLiteral("raiseRequests"), instance.raiseRequests());
    root.insert(QStringLiteral("controls"), ui::dumpControls(&window.form()));
    // QSaveFile replaces the target only on commit, so an earlier dump stays whole if writing
    // fails. If the file cannot be opened, the dump is skipped without a message.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(root).toJson());
        file.commit();
    }
}

void saveScreenshot(const QString &path, MainWindow &window)
{
    // Activating the layout applies pending geometry before grab renders the window.
    if (window.layout())
        window.layout()->activate();
    if (!window.grab().save(path, "PNG"))
        qWarning("readerdesk: cannot save the screenshot to %s", qPrintable(path));
}

} // namespace

void installDiagnostics(MainWindow &window, SingleInstance &instance)
{
    const QString screenshot = qEnvironmentVariable("READERDESK_SCREENSHOT");
    // Only the exact value "1" turns quitting on, and quitting happens only when a screenshot path
    // is set.
    const bool quit = qEnvironmentVariable("READERDESK_SCREENSHOT_QUIT") == QLatin1String("1");
    const QString dump = qEnvironmentVariable("READERDESK_DUMP");
    if (screenshot.isEmpty() && dump.isEmpty())
        return;

    // The window is the context object, so these lambdas are dropped with it. The instance is
    // captured by reference and must outlive the window.
    QObject::connect(&window.form(), &TfPrincipale::initialised, &window,
                     [&window, &instance, screenshot, dump, quit] {
                         // Once the window has taken its new size.
                         QTimer::singleShot(0, &window, [&window, &instance, screenshot, dump, quit] {
                             if (!screenshot.isEmpty())
                                 saveScreenshot(screenshot, window);
                             if (!dump.isEmpty())
                                 writeDump(dump, window, instance);
                             if (!screenshot.isEmpty() && quit)
                                 window.close();
                         });
                     });
    if (!dump.isEmpty())
        QObject::connect(&instance, &SingleInstance::raiseRequested, &window,
                         [&window, &instance, dump] { writeDump(dump, window, instance); });
}
