// readerdesk: the desktop tool. At most one argument: a mode keyword ("CLIENT", "TECH",
// "RIVEVE") or the path of the settings file; more arguments are ignored. "--version" prints
// the version and ends.
// A second start while the tool runs brings the running window to the front and ends.
#include <QApplication>
#include <QMessageBox>
#include <QStyle>

#include <cstdio>

#include "Diagnostics.h"
#include "MainWindow.h"
#include "QtDialogs.h"
#include "platform/Settings.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "platform/Version.h"
#include "shell/Tool.h"

int main(int argc, char **argv)
{
    // Answered before any window system is needed (a terminal without a display).
    for (int i = 1; i < argc; ++i)
        if (QLatin1String(argv[i]) == QLatin1String("--version")) {
            std::printf("readerdesk %s\n", ToolVersion().toUtf8().constData());
            return 0;
        }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("readerdesk"));
    // The same look on every desktop.
    QApplication::setStyle(QStringLiteral("Fusion"));
    const QStringList arguments = QApplication::arguments().mid(1);

    // A setting that could not be read: the guard or the key would not be the ones meant.
    if (const QStringList errors = ToolSettings::current().errors; !errors.isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral("readerdesk"),
                              QStringLiteral("Réglages invalides, readerdesk ne démarre pas :\n") +
                                  errors.join(u'\n'));
        return 2;
    }

    SingleInstance instance;
    if (!instance.claim())
        return 0;

    QtDialogs dialogs;
    // The window initialises itself on its first Timer1 tick, once it is shown.
    Tool tool(dialogs, {arguments, false, false});
    MainWindow window(tool.form, ToolSettings::filePath(QProcessEnvironment::systemEnvironment()));
    dialogs.setParentWindow(&window);
    QObject::connect(&instance, &SingleInstance::raiseRequested, &window, &MainWindow::bringToFront);
    OnTerminationSignal([&window] { window.close(); });
    installDiagnostics(window, instance);

    window.show();
    return app.exec();
}
