// The echo test, the repeated UDP scan and the command loop ("Tests", "Fast"): counted
// commands with a pause between them, ended by their count, an error ("Arret si erreur")
// or "Stop".
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScopeGuard>

#include "platform/Speaker.h"
#include "protocol/Conversions.h"
#include "tools/ToolsPanel.h"
#include "ui/Dialogs.h"

namespace tools {

namespace {

constexpr int kEndSoundHz = 440;
constexpr int kEndSoundMs = 100;

// One command of the loop: its text as shown, reader 0 for the listage, data for writes.
struct LoopCommand {
    QString text;
    engine::Command command;
};

LoopCommand ComposeLoopCommand(const QString &item, int reader)
{
    const int address = 0x30 + 8 * int(QRandomGenerator::global()->bounded(23));
    engine::Command c;
    c.reader = reader;
    if (item == QLatin1String("Listage")) {
        c.reader = 0;
        c.ins = 0x54;
    } else if (item == QLatin1String("Bip")) {
        c.ins = 0x37;
        c.p2 = 0x01;
    } else if (item == QLatin1String("Gache")) {
        c.ins = 0x34;
        c.p2 = 0x01;
    } else if (item == QLatin1String("Carte?")) {
        c.ins = 0x64;
    } else if (item == QLatin1String("Write")) {
        c.ins = 0xA1;
        c.p2 = quint8(address);
        c.data = ToolsPanel::RandomBytes(8);
    } else { // "Read"
        c.ins = 0x11;
        c.p2 = quint8(address);
        c.p3 = 8;
    }
    return {QStringLiteral(":%1:%2:%3:%4").arg(HexByte(c.ins), HexByte(c.p1), HexByte(c.p2), HexByte(c.P3())),
            c};
}

} // namespace

QByteArray ToolsPanel::RandomBytes(int count)
{
    QByteArray out(count, '\0');
    for (int i = 0; i < count; ++i)
        out[i] = char(1 + QRandomGenerator::global()->bounded(253));
    return out;
}

void ToolsPanel::spnEchoLenChange()
{
    spnEchoLen.setFontColor(spnEchoLen.value() % 2 ? ui::Color::fromRgb(0xFF0000)
                                                   : ui::Color::fromRgb(0x000000));
}

void ToolsPanel::EndSound()
{
    if (!cbEndSound.checked() || initialCount_ <= 25)
        return;
    bool sounded = Speaker::Tone(kEndSoundHz, kEndSoundMs);
    Delay(100);
    sounded = Speaker::Tone(kEndSoundHz, kEndSoundMs) && sounded;
    if (!sounded)
        LogDebug(QStringLiteral("Son de fin : 2 bips %1 Hz").arg(kEndSoundHz));
}

LoopResult ToolsPanel::btstEchoClick()
{
    LoopResult result;
    stopRequested_ = false;
    const int link = port().linkKind();
    if (!port().IpSocketConnected() && !(link > 0 && port().SerialOpenOn(link)) &&
        !port().UsbReaderAttached())
        cbEchoUDP.setChecked(true);
    const bool udp = cbEchoUDP.checked();
    if (udp && !macUsable_) {
        dialogs().error(QStringLiteral("adresse MAC non définie"));
        result.stoppedOnError = true;
        return result;
    }
    lEchoOk.setCaption(QStringLiteral("0"));
    lEchoErr.setCaption(QStringLiteral("0"));
    if (spnEchoCnt.value() == 0)
        spnEchoCnt.setValue(5);
    initialCount_ = spnEchoCnt.value();
    pEcho.setEnabled(false);
    const auto restore = qScopeGuard([this] { pEcho.setEnabled(true); });
    while (spnEchoCnt.value() > 0) {
        QElapsedTimer chrono;
        chrono.start();
        const QByteArray data = RandomBytes(spnEchoLen.value());
        engine::Command c;
        c.reader = port().currentReader();
        c.ins = 0xAC;
        c.data = data;
        const engine::Answer answer = udp ? macExchange().SendByMac(c) : port().Send(c);
        const qint64 ms = chrono.elapsed();
        bool failed = false;
        if (answer.ok && answer.data == data) {
            LogDebug(QStringLiteral("Echo (%1ms), comparaison ok").arg(ms));
            lEchoOk.setCaption(QString::number(++result.ok));
        } else if (answer.ok) {
            LogDebug(QStringLiteral("Echo (%1ms), erreur comparaison").arg(ms));
            lEchoErr.setCaption(QString::number(++result.errors));
            failed = true;
        } else {
            LogDebug(QStringLiteral("Echo (%1ms), erreur commande").arg(ms));
            ++result.errors; // shown nowhere: the counters count the answers compared
            failed = true;
        }
        spnEchoCnt.setValue(spnEchoCnt.value() - 1);
        if (failed && cbStopFailEcho.checked()) {
            result.stoppedOnError = true;
            break;
        }
        if (stopRequested_) {
            result.stopRequested = true;
            break;
        }
        Delay(spnEchoDelay.value());
    }
    EndSound();
    return result;
}

LoopResult ToolsPanel::btstUDPClick()
{
    LoopResult result;
    stopRequested_ = false;
    incompleteScans.setCaption(QStringLiteral("0"));
    completeScans.setCaption(QStringLiteral("0"));
    pUDP.setEnabled(false);
    const auto restore = qScopeGuard([this] { pUDP.setEnabled(true); });
    initialCount_ = spnUDP.value();
    while (spnUDP.value() >= 1) {
        modules().ScanMacs();
        const bool complete = modules().macsFound() >= expectedReaders.value();
        if (complete)
            completeScans.setCaption(QString::number(++result.ok));
        else
            incompleteScans.setCaption(QString::number(++result.errors));
        lastScanMac.setCaption(modules().targetMac());
        spnUDP.setValue(spnUDP.value() - 1);
        // An incomplete scan is the failure of this loop.
        if (!complete && cbStopFailEcho.checked()) {
            result.stoppedOnError = true;
            break;
        }
        if (stopRequested_) {
            result.stopRequested = true;
            break;
        }
    }
    return result;
}

LoopResult ToolsPanel::btnTestsBclClick()
{
    return CommandLoop(false);
}

LoopResult ToolsPanel::btnFastTestsBclClick()
{
    return CommandLoop(true);
}

LoopResult ToolsPanel::CommandLoop(bool fast)
{
    LoopResult result;
    stopRequested_ = false;
    if (spnTestsBcl.value() == 0)
        spnTestsBcl.setValue(3);
    initialCount_ = spnTestsBcl.value();
    modules().setVersionAuto(false);
    rwTest.counter = -1;
    const QString dash = QStringLiteral("-");
    lblBcl1.setCaption(fast ? dash : QStringLiteral("0"));
    lblBcl2.setCaption(fast ? dash : QStringLiteral("0"));
    pTestsBcl.setEnabled(false);
    const auto restore = qScopeGuard([this] { pTestsBcl.setEnabled(true); });
    const QString item = cbTestsBclCde.currentItem();
    while (spnTestsBcl.value() >= 1) {
        selection().setResyncOnListage(true);
        const LoopCommand lc = ComposeLoopCommand(item, port().currentReader());
        if (lc.command.ins == 0x54)
            selection().setResyncOnListage(false);
        lTestsCommande.setCaption(lc.text);
        if (!lc.command.data.isEmpty())
            lTestsDatas.setCaption(BytesToColonHex(lc.command.data));
        bool ok = true;
        if (fast) {
            port().SendNoWait(lc.command);
            ++result.ok;
        } else {
            ok = port().Send(lc.command).ok;
            if (ok)
                lblBcl1.setCaption(QString::number(++result.ok));
            else
                lblBcl2.setCaption(QString::number(++result.errors));
        }
        spnTestsBcl.setValue(spnTestsBcl.value() - 1);
        if (!fast && !ok && cbStopFailEcho.checked()) {
            result.stoppedOnError = true;
            break;
        }
        if (stopRequested_) {
            result.stopRequested = true;
            break;
        }
        Delay(spnTestsBclDelay.value());
    }
    EndSound();
    return result;
}

} // namespace tools
