/*
 * Helpers for readout tests on the main window. start installs a dialog hook that counts each
 * closing of the "Lecture informations..." splash as one readout. selectAndRead and waitReadouts
 * poll that counter together with the link's busy flag, and the other helpers read the main and
 * debug memos.
 */
#include "SimWindow.h"

#include "support/Wait.h"

TfPrincipale &SimWindow::start()
{
    startWindow();
    // A readout ends when its splash window "Lecture informations..." closes.
    dialogs.onCall = [this](const ui::DialogCall &call) {
        // The last splash text is kept so that a HideSplash counts only when it closes the readout
        // splash.
        if (call.type == ui::DialogCall::Type::ShowSplash)
            splashText = call.text;
        if (call.type == ui::DialogCall::Type::HideSplash &&
            splashText == QLatin1String("Lecture informations..."))
            ++readouts;
    };
    return *form;
}

void SimWindow::addIpEntry(const QString &address, int number)
{
    form->readers.AddReaderEntry(LINK_IP, number, false, false, QString(), QStringLiteral("V4/5 IP"),
                                 address);
    form->readers.rgReader.setItemIndex(form->readers.rgReader.count() - 1);
}

bool SimWindow::waitReadouts(int n, int timeoutMs)
{
    // A readout counts only once send.busy is also false.
    return testsupport::waitUntil([&] { return readouts >= n && !form->links.send.busy; }, timeoutMs);
}

bool SimWindow::selectAndRead(int index, int timeoutMs)
{
    // Waits for one more than the current total, so earlier readouts do not end the wait.
    const int before = readouts;
    form->readers.rgReader.setItemIndex(index);
    form->readers.SelectReader();
    return waitReadouts(before + 1, timeoutMs);
}

int SimWindow::debugCountStarting(const QString &prefix) const
{
    int n = 0;
    for (const QString &l : form->shell.MemoDebug.lines())
        n += l.startsWith(prefix) ? 1 : 0;
    return n;
}

QString SimWindow::dump() const
{
    return QStringLiteral("--- main\n") + form->shell.MainMemo.text() + QStringLiteral("\n--- debug\n") +
           form->shell.MemoDebug.text();
}
