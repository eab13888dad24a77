/*
 * Fixture helpers shared by the network setup tests. start() and readersOn() share modulePort, so
 * the reader fleet and the window's search port agree whichever is called first. standOn()
 * replaces the network discovery with one chosen /24 interface. The remaining helpers read the
 * main and debug memos and the recorded alerts.
 */
#include "NetSetupWindow.h"

#include "readers/NetworkInterfaces.h"
#include "ui/Memo.h"

TfPrincipale &NetSetupWindow::start()
{
    startWindow();
    // Frames go unprotected and no version is read, unless a test ticks these again.
    form->links.cbSynchro.setChecked(false);
    form->readers.cbVersionAuto.setChecked(false);
    // Zero means no port was chosen, and the window keeps its own search port.
    if (modulePort)
        form->readers.state.searchPort = modulePort;
    return *form;
}

void NetSetupWindow::standOn(const QString &address)
{
    TInterfaceReseau nic;
    nic.Adresse = address;
    nic.Masque = QStringLiteral("255.255.255.0");
    nic.Active = true;
    nic.DiffusionPossible = true;
    nic.HorsBouclage = true;
    nic.Nom = QStringLiteral("lo");
    NetworkSystem &n = form->readers.networkSystem;
    // The interface is captured by value, so the provider keeps working after standOn returns.
    n.interfaces = [nic] { return std::optional<QList<TInterfaceReseau>>(QList<TInterfaceReseau>{nic}); };
    n.computerName = [] { return QStringLiteral("POSTE"); };
    // Any name resolves to the chosen address only.
    n.resolve = [address](const QString &) { return QStringList{address}; };
}

sim::Fleet &NetSetupWindow::readersOn(const QString &address, quint16 udpPort, int count, int firstNumber)
{
    modulePort = udpPort;
    // readersOn may come before or after start(). The form gets the port now if it exists;
    // otherwise start() copies it from modulePort.
    if (form)
        form->readers.state.searchPort = udpPort;
    return startReaders(address, [&](sim::FleetOptions &o) {
        o.count = count;
        o.firstNumber = firstNumber;
        o.host.udpPort = udpPort;
        o.broadcastListener = true;
    });
}

bool NetSetupWindow::debugHas(const QString &line) const
{
    // Whole-line match; debugStarting is the one for prefixes.
    return form->shell.MemoDebug.lines().contains(line);
}

QStringList NetSetupWindow::debugStarting(const QString &prefix) const
{
    QStringList out;
    for (const QString &l : form->shell.MemoDebug.lines())
        if (l.startsWith(prefix))
            out << l;
    return out;
}

bool NetSetupWindow::mainHas(const QString &line) const
{
    return form->shell.MainMemo.lines().contains(line);
}

QString NetSetupWindow::dump() const
{
    return QStringLiteral("--- main\n") + form->shell.MainMemo.text() + QStringLiteral("\n--- debug\n") +
           form->shell.MemoDebug.text();
}

QStringList NetSetupWindow::alerts() const
{
    QStringList out;
    for (const ui::DialogCall &c : dialogs.calls(ui::DialogCall::Type::Alert))
        out << c.alert.header + QStringLiteral(" / ") + c.alert.text;
    return out;
}
