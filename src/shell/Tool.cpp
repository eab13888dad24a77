/*
 * Builds the window on the communications module, which the member order in the header constructs
 * first. When isolated, it stubs the shell's probes of other programs and of the local address
 * before the initialisation runs.
 */
#include "shell/Tool.h"

Tool::Tool(ui::Dialogs &dialogs, const ToolOptions &options) : form(dm, dialogs, options.arguments)
{
    if (options.isolated) {
        shell::ShellServices &s = form.shell.services;
        s.semaphoreExists = [](const QString &) { return false; };
        s.closeOtherProgram = [](const QString &, const QString &) { return false; };
        s.localAddress = [] { return QStringLiteral("127.0.0.1"); };
    }
    if (options.initialise)
        form.shell.formTimer.fire();
    form.readers.cbVersionAuto.setChecked(options.versionAuto);
}
