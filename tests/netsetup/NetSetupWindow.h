#pragma once
// The window with virtual readers for the network setup: the workstation made to stand on a
// loopback /24 network (so that the MAC datagrams go to its broadcast address, where the
// virtual readers' broadcast listener takes them), and the logs as the tests read them.
#include "support/WindowTest.h"

class NetSetupWindow : public WindowTest {
protected:
    // The window after its deferred initialisation; frames unprotected unless asked.
    TfPrincipale &start();
    // This computer's address and interface as the discovery sees them: `address`/24.
    void standOn(const QString &address);
    // Virtual readers from `address` on, with their modules on `udpPort` hearing the
    // broadcasts; the tool's module port follows.
    sim::Fleet &readersOn(const QString &address, quint16 udpPort, int count = 1, int firstNumber = 1);

    bool debugHas(const QString &line) const;
    QStringList debugStarting(const QString &prefix) const;
    bool mainHas(const QString &line) const;
    QString dump() const;
    // The alerts shown, "header / text" each.
    QStringList alerts() const;

    quint16 modulePort = 0;
};
