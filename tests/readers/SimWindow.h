#pragma once
// The main window with virtual readers in-process (TCP on loopback addresses,
// pseudo-terminals, the HID bridge), counting the readouts of reader information.
#include "support/WindowTest.h"

class SimWindow : public WindowTest {
protected:
    // The window after its deferred initialisation (settings applied first).
    TfPrincipale &start();

    // An IP entry for reader `number` at `address`, selected.
    void addIpEntry(const QString &address, int number = 1);
    // Selects the entry and waits until the automatic readout that follows has ended.
    bool selectAndRead(int index = 0, int timeoutMs = 15000);
    // Waits for `n` readouts (bVersion enabled again after a readout) in all.
    bool waitReadouts(int n, int timeoutMs = 15000);

    int mainIndex(const QString &line) const { return int(form->shell.MainMemo.lines().indexOf(line)); }
    bool debugHas(const QString &line) const { return form->shell.MemoDebug.lines().contains(line); }
    int debugCountStarting(const QString &prefix) const;
    QString dump() const;

    int readouts = 0;
    QString splashText;
};
