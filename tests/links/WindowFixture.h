#pragma once
// The main window without widgets with the virtual reader, for the tests of the send path,
// the links and their supervision.
#include "support/WindowTest.h"

class WindowFixture : public WindowTest {
protected:
    // The window after its deferred initialisation, without the automatic version readout
    // after each synchronisation (the tests look at one command).
    TfPrincipale &start();

    // Waits until the debug log holds `line` (after position `from`); returns its index or -1.
    int waitForDebug(const QString &line, int from = 0, int timeoutMs = 5000);
    int waitForMain(const QString &line, int from = 0, int timeoutMs = 5000);
    QStringList debugFrom(int from) const;
    QStringList mainFrom(int from) const;
    int debugCount() const { return form->shell.MemoDebug.lineCount(); }
    int mainCount() const { return form->shell.MainMemo.lineCount(); }

    // Synchronises with reader 1 over the current link and empties the logs and the queue.
    void synchronised();
};

// The unstuffed frame FD NUM INS LEN DATA STATUS CHK of a queued answer, its INS.
inline quint8 InsOf(const QByteArray &frame)
{
    return frame.size() > 2 ? quint8(frame.at(2)) : 0;
}
