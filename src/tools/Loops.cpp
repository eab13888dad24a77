// The echo test, the repeated UDP scan and the command loop ("Tests", "Fast"): counted
// commands with a pause between them, ended by their count, an error ("Arret si erreur")
// or "Stop". Each command counts on the answer to it (or, for "Fast", on its frame going
// out).
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScopeGuard>

#include "platform/Clock.h"
#include "platform/Speaker.h"
#include "protocol/Conversions.h"
#include "tools/ToolsPanel.h"
#include "ui/Dialogs.h"

namespace tools {

namespace {

constexpr int kEndSoundHz = 440;
constexpr int kEndSoundMs = 100;
const QString kNoMac = QStringLiteral("adresse MAC non définie");

// One command of the loop: its text as shown, reader 0 for the listage, data for writes.
struct LoopCommand {
    QString text;
    engine::Command command;
};

LoopCommand ComposeLoopCommand(const QString &item, int reader)
{
    // bounded(23) gives 0..22, so the address runs from 0x30 to 0xE0 in steps of 8 (2 gives 0x40).
    // It is drawn for every item but used only by Write and Read.
    const int address = 0x30 + 8 * int(QRandomGenerator::global()->bounded(23));
    engine::Command c;
    c.reader = reader;
    if (item == QLatin1String("Listage")) {
        // The listage always goes to reader 0, whatever reader is current.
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

// The verdict of a loop of `attempted` commands: success when none failed and no "Stop"
// cut it short; the first failure (kept in the reason meanwhile) names what failed.
void Conclude(LoopResult &r, int attempted, const QString &what)
{
    // Errors take precedence over a Stop. The reason holds the first failure up to here and is
    // then replaced by the summary, for example "2 erreur(s) sur 5 échos, la première : …".
    if (r.errors > 0)
        r.fail(QStringLiteral("%1 erreur(s) sur %2 %3, la première : %4")
                   .arg(r.errors)
                   .arg(attempted)
                   .arg(what, r.reason));
    else if (r.stopRequested)
        r.fail(QStringLiteral("arrêté (Stop) après %1 %2").arg(attempted).arg(what));
    else
        r.succeed();
}

void NoteFailure(LoopResult &r, const QString &failure)
{
    // Keeps only the first failure of the loop.
    if (r.reason.isEmpty())
        r.reason = failure;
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

void ToolsPanel::EndSound(bool wanted, int initialCount)
{
    // Silent when not wanted or when 25 or fewer commands were asked, so short runs make no sound.
    if (!wanted || initialCount <= 25)
        return;
    bool sounded = Speaker::Tone(kEndSoundHz, kEndSoundMs);
    Delay(100);
    // The second tone is called even when the first failed, because it sits on the left of &&.
    // Either failure logs the message.
    sounded = Speaker::Tone(kEndSoundHz, kEndSoundMs) && sounded;
    if (!sounded)
        LogDebug(QStringLiteral("Son de fin : 2 bips %1 Hz").arg(kEndSoundHz));
}

bool ToolsPanel::AnyLinkOpen() const
{
    // A link kind of 0 or less skips the serial check. An IP socket or a USB reader alone is
    // enough.
    const int link = port().linkKind();
    return port().IpSocketConnected() || (link > 0 && port().SerialOpenOn(link)) ||
           port().UsbReaderAttached();
}

engine::Answer ToolsPanel::TimedSend(const engine::Command &command, bool record, LoopResult &result)
{
    ResponseTimes &times = responseTimes();
    // The size before the send shows whether the send path appended a record of its own.
    const qsizetype before = times.records().size();
    QElapsedTimer chrono;
    chrono.start();
    const engine::Answer answer = port().Send(command);
    const qint64 ms = chrono.elapsed();
    // An unanswered command adds no time anywhere.
    if (!answer.received)
        return answer;
    if (times.records().size() > before) {
        // The send path recorded it ("chronos Ins" checked).
        result.times << times.records().last();
    } else if (record) {
        // Recorded in the shared store only when record() accepts it, and then also kept in the
        // result.
        if (times.record(port().linkKind(), command.ins, ms))
            result.times << times.records().last();
    } else if (ms <= ResponseTimes::kLongestRecorded) {
        result.times << ResponseTimeRecord{0, Clock::now(), qint16(port().linkKind()), command.ins,
                                           qint32(ms)};
    }
    return answer;
}

LoopResult ToolsPanel::Echo(const EchoOptions &options)
{
    LoopResult result;
    stopRequested_ = false;
    // With no link open, the echo goes by UDP even when not asked.
    const bool udp = options.udp || !AnyLinkOpen();
    if (udp) {
        // A MAC address given becomes the target; the network setup checks it
        // (targetMacChecked) before the first datagram.
        if (!options.mac.isEmpty() && options.mac != modules().targetMac())
            modules().showTargetMac(options.mac, false);
        // Checked after any target change above, and before any datagram goes.
        if (!macUsable_) {
            result.fail(kNoMac);
            return result;
        }
    }
    // A count of 0 or less means 5. A length outside 1..255 is clamped below, so 0 sends a single
    // byte.
    const int count = options.count > 0 ? options.count : 5;
    int attempted = 0;
    for (int i = 1; i <= count; ++i) {
        QElapsedTimer chrono;
        chrono.start();
        const QByteArray data = RandomBytes(std::clamp(options.length, 1, 255));
        engine::Command c;
        c.reader = port().currentReader();
        c.ins = 0xAC;
        c.data = data;
        result.lastCommand = QStringLiteral(":AC:00:00:") + HexByte(c.P3());
        result.lastData = data;
        const engine::Answer answer = udp ? macExchange().SendByMac(c) : port().Send(c);
        const qint64 ms = chrono.elapsed();
        ++attempted;
        QString failure;
        // A pass needs an accepted answer whose data equals the bytes sent.
        if (answer.ok && answer.data == data) {
            LogDebug(QStringLiteral("Echo (%1ms), comparaison ok").arg(ms));
            ++result.passed;
        } else if (answer.ok) {
            LogDebug(QStringLiteral("Echo (%1ms), erreur comparaison").arg(ms));
            ++result.mismatches;
            failure = QStringLiteral("l'écho n°%1 a renvoyé d'autres données").arg(i);
        } else {
            LogDebug(QStringLiteral("Echo (%1ms), erreur commande").arg(ms));
            failure = AnswerFailure(answer, QStringLiteral("l'écho n°%1").arg(i));
        }
        // A mismatch and a failed command both count as errors. Mismatches are also counted apart
        // for the display.
        if (!failure.isEmpty()) {
            ++result.errors;
            NoteFailure(result, failure);
        }
        // Reported before the stop checks, so the last echo always reaches the display.
        if (options.progress)
            options.progress(result);
        if (!failure.isEmpty() && options.stopOnFailure) {
            result.stoppedOnError = true;
            break;
        }
        // Checked only between echoes, so an echo under way always finishes.
        if (stopRequested_) {
            result.stopRequested = true;
            break;
        }
        // No pause after the last echo.
        if (i < count)
            Delay(options.delayMs);
    }
    // Judged on the count asked, not on attempted, so a loop of 30 stopped early still sounds.
    EndSound(options.endSound, count);
    Conclude(result, attempted, QStringLiteral("échos"));
    return result;
}

LoopResult ToolsPanel::btstEchoClick()
{
    // Ticks the UDP box itself when no link is open, the same choice that Echo makes.
    if (!AnyLinkOpen())
        cbEchoUDP.setChecked(true);
    // Refused before the counters are reset or the panel is disabled.
    if (cbEchoUDP.checked() && !macUsable_) {
        dialogs().error(kNoMac);
        LoopResult r;
        r.fail(kNoMac);
        r.stoppedOnError = true;
        return r;
    }
    lEchoOk.setCaption(QStringLiteral("0"));
    lEchoErr.setCaption(QStringLiteral("0"));
    if (spnEchoCnt.value() == 0)
        spnEchoCnt.setValue(5);
    const int count = spnEchoCnt.value();
    pEcho.setEnabled(false);
    const auto restore = qScopeGuard([this] { pEcho.setEnabled(true); });
    EchoOptions o;
    o.count = count;
    o.length = spnEchoLen.value();
    o.delayMs = spnEchoDelay.value();
    o.udp = cbEchoUDP.checked();
    o.stopOnFailure = cbStopFailEcho.checked();
    o.endSound = cbEndSound.checked();
    o.progress = [this, count](const LoopResult &r) {
        lEchoOk.setCaption(QString::number(r.passed));
        // The counters count the answers compared.
        lEchoErr.setCaption(QString::number(r.mismatches));
        // Counts down what remains. Every echo adds to passed or to errors, so 10 asked with 3
        // passed and 1 error shows 6.
        spnEchoCnt.setValue(count - r.passed - r.errors);
    };
    return Echo(o);
}

LoopResult ToolsPanel::btstUDPClick()
{
    LoopResult result;
    stopRequested_ = false;
    incompleteScans.setCaption(QStringLiteral("0"));
    completeScans.setCaption(QStringLiteral("0"));
    pUDP.setEnabled(false);
    const auto restore = qScopeGuard([this] { pUDP.setEnabled(true); });
    const int initialCount = spnUDP.value();
    int attempted = 0;
    // The spinner is the counter itself, lowered after each scan. At 0 no scan runs, and Conclude
    // reports success with 0 attempted.
    while (spnUDP.value() >= 1) {
        modules().ScanMacs();
        ++attempted;
        // Complete when at least the expected number of modules answered; more also counts as
        // complete.
        const bool complete = modules().macsFound() >= expectedReaders.value();
        if (complete) {
            completeScans.setCaption(QString::number(++result.passed));
        } else {
            incompleteScans.setCaption(QString::number(++result.errors));
            NoteFailure(result, QStringLiteral("%1 module(s) trouvé(s) sur %2 attendu(s)")
                                    .arg(modules().macsFound())
                                    .arg(expectedReaders.value()));
        }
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
    EndSound(cbEndSound.checked(), initialCount);
    Conclude(result, attempted, QStringLiteral("scans"));
    return result;
}

LoopResult ToolsPanel::CommandLoop(const CommandLoopOptions &options)
{
    LoopResult result;
    stopRequested_ = false;
    // An unknown name fails before version auto or any read/write test is touched.
    if (!LoopCommandNames().contains(options.command)) {
        result.fail(QStringLiteral("commande inconnue : %1").arg(options.command));
        return result;
    }
    const int count = options.count > 0 ? options.count : 3;
    // Version auto is switched off for the loop and not switched back on here.
    modules().setVersionAuto(false);
    // A card read/write test under way ends.
    if (rwTestRunning())
        rwTest.stopRequested = true;
    int attempted = 0;
    for (int i = 1; i <= count; ++i) {
        // Resync on listage is set on before each command and set off when that command is the
        // listage itself.
        selection().setResyncOnListage(true);
        const LoopCommand lc = ComposeLoopCommand(options.command, port().currentReader());
        if (lc.command.ins == 0x54)
            selection().setResyncOnListage(false);
        result.lastCommand = lc.text;
        result.lastData = lc.command.data;
        ++attempted;
        QString failure;
        if (options.fast) {
            // Counted only when the frame went out.
            if (port().SendNoWait(lc.command))
                ++result.passed;
            else
                failure = QStringLiteral("la trame n°%1 (%2) n'est pas partie").arg(i).arg(lc.text);
        } else {
            // Collects the response time into the result along the way; see TimedSend.
            const engine::Answer answer = TimedSend(lc.command, options.recordTimes, result);
            if (answer.ok)
                ++result.passed;
            else
                failure = AnswerFailure(answer, QStringLiteral("la commande n°%1 (%2)").arg(i).arg(lc.text));
        }
        if (!failure.isEmpty()) {
            ++result.errors;
            NoteFailure(result, failure);
        }
        if (options.progress)
            options.progress(result);
        // "Fast": errors never end the loop.
        if (!options.fast && !failure.isEmpty() && options.stopOnFailure) {
            result.stoppedOnError = true;
            break;
        }
        if (stopRequested_) {
            result.stopRequested = true;
            break;
        }
        if (i < count)
            Delay(options.delayMs);
    }
    EndSound(options.endSound, count);
    Conclude(result, attempted, options.fast ? QStringLiteral("trames") : QStringLiteral("commandes"));
    return result;
}

LoopResult ToolsPanel::btnTestsBclClick()
{
    return btnTestsBclRun(false);
}

LoopResult ToolsPanel::btnFastTestsBclClick()
{
    return btnTestsBclRun(true);
}

LoopResult ToolsPanel::btnTestsBclRun(bool fast)
{
    // A count of 0 becomes 3, the same default as CommandLoop.
    if (spnTestsBcl.value() == 0)
        spnTestsBcl.setValue(3);
    const int count = spnTestsBcl.value();
    const QString dash = QStringLiteral("-");
    // "Fast" shows dashes, because its counters are not updated during the run.
    lblBcl1.setCaption(fast ? dash : QStringLiteral("0"));
    lblBcl2.setCaption(fast ? dash : QStringLiteral("0"));
    pTestsBcl.setEnabled(false);
    const auto restore = qScopeGuard([this] { pTestsBcl.setEnabled(true); });
    CommandLoopOptions o;
    o.command = cbTestsBclCde.currentItem();
    o.count = count;
    o.delayMs = spnTestsBclDelay.value();
    o.fast = fast;
    o.stopOnFailure = cbStopFailEcho.checked();
    o.endSound = cbEndSound.checked();
    o.progress = [this, count, fast](const LoopResult &r) {
        lTestsCommande.setCaption(r.lastCommand);
        // Commands without data leave the previous data on screen.
        if (!r.lastData.isEmpty())
            lTestsDatas.setCaption(BytesToColonHex(r.lastData));
        if (!fast) {
            lblBcl1.setCaption(QString::number(r.passed));
            lblBcl2.setCaption(QString::number(r.errors));
        }
        // Counts down what remains, as in the echo test: count minus passed minus errors.
        spnTestsBcl.setValue(count - r.passed - r.errors);
    };
    return CommandLoop(o);
}

} // namespace tools
