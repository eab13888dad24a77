// Fleet::execute: the control commands.
#include "sim/host/ControlCommands.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QStringList>

#include "sim/host/Fleet.h"

namespace sim {

// Returns the usage text printed by "help"; the parser in Fleet::execute accepts what it lists,
// plus "exit" as another word for quit.
QString ControlHelp()
{
    return QStringLiteral(
        "Control commands (stdin or the --control port; one per line; numbers decimal or 0x hex;\n"
        "<r> = reader 1..N of the fleet, <r>a = its linked antenna, e.g. 2a):\n"
        "  card <r> present <status> [type=<code>] [serial=<hex8>] [memory=<hex>] [factory]\n"
        "                   [readonly] [silent]\n"
        "        put a card on the reader (status 0x90..0x98; 0x97 with its type code) and send\n"
        "        the card event 0x16 (not with 'silent'); memory: up to 256 bytes from address 0;\n"
        "        factory: a card as it leaves the factory (its serial number, zeros elsewhere);\n"
        "        readonly: every write refused with 0x81\n"
        "  card <r> remove [silent]          take the card away, send 0x17 (not with 'silent')\n"
        "  card <r> write <addr> <hex>       change the card's memory behind the reader's back\n"
        "  passage <r> [granted|refused]     a passage of the card on the field (or a blank card):\n"
        "                                    event 0x16, recorded in degraded mode with log\n"
        "  barcode <r> <digits> [status]     event 0x1B, one digit per byte (status 0x90)\n"
        "  fmi <r> <count1> <count2>         event 0x18, the turnstile's direction counters\n"
        "  bluetooth <r> <mac>               event 0x1C with a Bluetooth identifier\n"
        "  fault <r> <kind> [n] [on <ins> [after <k>]] [always]\n"
        "                                    fault on the next exchange (with 'on': the next\n"
        "                                    exchange of that instruction, once k of them went\n"
        "                                    through): noanswer, delay <ms>,\n"
        "                                    badchecksum, split, double, stray, status53, cut,\n"
        "                                    restart (the reader restarts on the command, never\n"
        "                                    answers it), module-reboot [ms] (the command is carried\n"
        "                                    out, the network module reboots before answering: TCP,\n"
        "                                    UDP and Telnet ports gone for ms, then back),\n"
        "                                    wrongnum [n] (the answer carries reader number n, own\n"
        "                                    number + 1 by default), unplug (the USB device leaves\n"
        "                                    instead of answering), refuse [status] (the command\n"
        "                                    is not carried out, answered with status, 0x61 by\n"
        "                                    default), stay (the command is answered, the restart\n"
        "                                    it asks for never happens); 'always': the fault stays\n"
        "                                    for every later exchange too\n"
        "  fault <r> refuse-record <k> [status]  the bootloader refuses firmware record k (0x75)\n"
        "  fault <r> vanish                  the reader's next restart never ends (it does not\n"
        "                                    come back)\n"
        "  fault <r> clear                   forget pending faults and a refused record; a reader\n"
        "                                    that vanished comes back\n"
        "  usb <r> plug|unplug               plug or unplug the reader's USB device\n"
        "  server <r> connect <addr>:<port>  the reader opens its own connection to a server (the\n"
        "                                    tool's server mode) and serves its frames there\n"
        "  server <r> disconnect             the reader closes that connection\n"
        "  udp <r> foreign|short             the module's next MAC reply carries another module's\n"
        "                                    MAC, or a 4-byte datagram goes before it\n"
        "  reboot <r> [bootloader]           restart the reader (or its antenna)\n"
        "  reboot <r> module [ms]            restart the network module now (its IP ports gone\n"
        "                                    for ms, --module-reboot-ms by default)\n"
        "  clock <r> <yyyy-mm-ddThh:mm:ss>   set the reader's clock\n"
        "  state <r>                         the reader's state as one JSON line\n"
        "  list                              one line per reader\n"
        "  quit                              stop readersim\n"
        "Replies: 'ok', 'error: <reason>', or the requested text.");
}

namespace {

// The reader host picked by the command's second word, with unit holding kAntenna for an "a"
// suffix and 0 otherwise.
struct Target {
    ReaderHost *host = nullptr;
    int unit = 0;
};

// Parses decimal, or hex with a 0x/0X prefix, and accepts the value only within [min, max]; on
// failure out is left unchanged. For example "0x1F" gives 31, and "0x" or "12z" fails.
bool number(const QString &text, int &out, int min, int max)
{
    bool ok = false;
    const int v = text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16)
                                                                             : text.toInt(&ok);
    if (!ok || v < min || v > max)
        return false;
    out = v;
    return true;
}

// Removes ':' and '-' separators and then requires an even count of hex digits.
// QByteArray::fromHex skips characters that are not hex, so comparing the re-encoded bytes with
// the lower-cased input rejects strings such as "zz". For example "AA:bb-01" gives three bytes, AA
// BB 01.
bool hexBytes(const QString &text, QByteArray &out)
{
    const QString t = QString(text).remove(u':').remove(u'-');
    if (t.size() % 2)
        return false;
    out = QByteArray::fromHex(t.toLatin1());
    return out.toHex() == t.toLower().toLatin1();
}

QString err(const QString &reason)
{
    return QStringLiteral("error: ") + reason;
}

} // namespace

QString Fleet::execute(const QString &line)
{
    // Words are split on runs of whitespace. A line that is empty or whose first word starts with
    // '#' gives an empty reply, which callers never send.
    const QStringList w = line.simplified().split(u' ', Qt::SkipEmptyParts);
    if (w.isEmpty() || w[0].startsWith(u'#'))
        return {};
    const QString cmd = w[0].toLower();
    if (cmd == "help")
        return ControlHelp();
    if (cmd == "quit" || cmd == "exit") {
        emit quitRequested();
        return QStringLiteral("ok");
    }
    if (cmd == "list") {
        QStringList lines;
        for (ReaderHost *r : readers_)
            lines << r->describe();
        return lines.join(u'\n');
    }
    if (w.size() < 2)
        return err(QStringLiteral("reader missing (help)"));

    // A reader token such as "2a" selects unit kAntenna of reader 2. The number must be 1..size().
    // An "a" on a reader with fewer units than kAntenna+1 is refused.
    Target t;
    {
        QString r = w[1].toLower();
        if (r.endsWith(u'a')) {
            t.unit = ReaderCore::kAntenna;
            r.chop(1);
        }
        int index = 0;
        if (!number(r, index, 1, size()))
            return err(QStringLiteral("unknown reader: %1").arg(w[1]));
        t.host = reader(index);
        if (t.unit >= t.host->core().unitCount())
            return err(QStringLiteral("reader %1 has no antenna").arg(index));
    }
    ReaderCore &core = t.host->core();
    const QStringList args = w.mid(2);

    if (cmd == "state") {
        QJsonObject s = t.host->state();
        // For the antenna, only the "antenna" object nested in the host's state is returned.
        if (t.unit == ReaderCore::kAntenna)
            s = s["antenna"].toObject();
        return QString::fromUtf8(QJsonDocument(s).toJson(QJsonDocument::Compact));
    }
    if (cmd == "card") {
        const QString sub = args.value(0).toLower();
        // "silent" anywhere in the arguments, in any case, suppresses the card event.
        const bool silent = args.contains(QStringLiteral("silent"), Qt::CaseInsensitive);
        if (sub == "present") {
            int status = 0;
            if (!number(args.value(1), status, 0x90, 0x98))
                return err(QStringLiteral("card status 0x90 to 0x98 expected"));
            // The counter is shared by every reader and only grows (its byte wraps at 256). Bytes
            // 2 and 3 of the default serial are replaced by the host's index() and this counter,
            // so reader 2's third card gets 02 03 there.
            static int presented = 0;
            QByteArray serial = QByteArray::fromHex("04A1000000005E11");
            serial[2] = char(t.host->index());
            serial[3] = char(++presented);
            const bool virgin = args.contains(QStringLiteral("factory"), Qt::CaseInsensitive);
            Card card = virgin ? Card::virgin(quint8(status), serial) : Card::blank(quint8(status), serial);
            // Arguments after the status are read in order, so a memory= after serial= overwrites
            // the serial bytes, and the reverse also holds. memory= may hold at most
            // Card::kMemorySize bytes, starting at address 0.
            for (const QString &a : args.mid(2)) {
                const QString key = a.section(u'=', 0, 0).toLower();
                const QString value = a.section(u'=', 1);
                QByteArray bytes;
                int n = 0;
                if (key == "type" && number(value, n, 0, 255))
                    card.typeCode = quint8(n);
                else if (key == "serial" && hexBytes(value, bytes) && bytes.size() == 8)
                    card.memory.replace(0, 8, bytes);
                else if (key == "memory" && hexBytes(value, bytes) && bytes.size() <= Card::kMemorySize)
                    card.memory.replace(0, bytes.size(), bytes);
                else if (key == "readonly")
                    card.readOnly = true;
                else if (key != "silent" && key != "factory")
                    return err(QStringLiteral("unknown argument: %1").arg(a));
            }
            t.host->apply(core.presentCard(t.unit, card, !silent));
            return QStringLiteral("ok");
        }
        if (sub == "remove") {
            t.host->apply(core.removeCard(t.unit, !silent));
            return QStringLiteral("ok");
        }
        if (sub == "write") {
            int address = 0;
            QByteArray bytes;
            // Changes the card in place without sending any event. The written range must lie
            // within Card::kMemorySize.
            auto &card = core.unit(t.unit).field().card();
            if (!card)
                return err(QStringLiteral("no card on the reader"));
            if (!number(args.value(1), address, 0, 255) || !hexBytes(args.value(2), bytes) ||
                address + bytes.size() > Card::kMemorySize)
                return err(QStringLiteral("card <r> write <addr> <hex>"));
            card->memory.replace(address, bytes.size(), bytes);
            return QStringLiteral("ok");
        }
        return err(QStringLiteral("card <r> present|remove|write"));
    }
    if (cmd == "passage") {
        // With no argument granted stays empty, which is passed through to core.passage as a
        // passage with no verdict.
        std::optional<bool> granted;
        if (args.value(0).compare("granted", Qt::CaseInsensitive) == 0)
            granted = true;
        else if (args.value(0).compare("refused", Qt::CaseInsensitive) == 0)
            granted = false;
        else if (!args.isEmpty())
            return err(QStringLiteral("passage <r> [granted|refused]"));
        t.host->apply(core.passage(t.unit, granted));
        return QStringLiteral("ok");
    }
    if (cmd == "barcode") {
        const QString digits = args.value(0);
        int status = 0x90;
        // The status defaults to 0x90. There must be 1 to 64 characters, and each must be a digit;
        // "407" is sent as the three bytes 04 00 07.
        if (digits.isEmpty() || digits.size() > 64 || (args.size() > 1 && !number(args[1], status, 0, 255)))
            return err(QStringLiteral("barcode <r> <digits> [status]"));
        QByteArray data;
        for (QChar c : digits) {
            if (!c.isDigit())
                return err(QStringLiteral("digits expected"));
            data.append(char(c.digitValue()));
        }
        t.host->apply(core.barcode(t.unit, data, quint8(status)));
        return QStringLiteral("ok");
    }
    if (cmd == "fmi") {
        int a = 0, b = 0;
        if (!number(args.value(0), a, 0, 255) || !number(args.value(1), b, 0, 255))
            return err(QStringLiteral("fmi <r> <count1> <count2>"));
        t.host->apply(core.fmiCounters(t.unit, quint8(a), quint8(b)));
        return QStringLiteral("ok");
    }
    if (cmd == "bluetooth") {
        QByteArray mac;
        // 1 to 16 bytes, with separators allowed as in hexBytes.
        if (!hexBytes(args.value(0), mac) || mac.isEmpty() || mac.size() > 16)
            return err(QStringLiteral("bluetooth <r> <mac>"));
        t.host->apply(core.bluetooth(t.unit, mac));
        return QStringLiteral("ok");
    }
    if (cmd == "fault") {
        const QString kind = args.value(0).toLower();
        if (kind == "clear") {
            core.clearFaults();
            // Record number 0, which refuse-record itself never sets since it requires k ≥ 1,
            // replaces any refused record.
            core.unit(t.unit).bootloader().refuseRecord(0, 0x75);
            t.host->comeBack();
            return QStringLiteral("ok");
        }
        if (kind == "vanish") {
            t.host->vanishOnNextRestart();
            return QStringLiteral("ok");
        }
        if (kind == "refuse-record") {
            int k = 0, status = 0x75;
            if (!number(args.value(1), k, 1, 1 << 20) ||
                (args.size() > 2 && !number(args[2], status, 0, 255)))
                return err(QStringLiteral("fault <r> refuse-record <k> [status]"));
            core.unit(t.unit).bootloader().refuseRecord(k, quint8(status));
            return QStringLiteral("ok");
        }
        // The general form is kind, then an optional value, then optional "on <ins> [after <k>]",
        // then optional "always". "always" is taken off the end first, and the "on" clause next.
        const auto k = Fault::kindFromName(kind);
        if (!k)
            return err(QStringLiteral("unknown fault: %1").arg(args.value(0)));
        Fault f{*k, 0, {}};
        QStringList rest = args.mid(1);
        if (!rest.isEmpty() && rest.last().compare(QStringLiteral("always"), Qt::CaseInsensitive) == 0) {
            f.lasting = true;
            rest.removeLast();
        }
        const qsizetype on = rest.indexOf(QStringLiteral("on"));
        if (on >= 0) {
            int ins = 0;
            // "on" must be followed by exactly one word, or by three words where the second is
            // "after". For "delay 500 on 0x20 after 3", ins is 0x20, skip is 3, and rest shrinks
            // to ["500"].
            const bool after = on + 4 == rest.size() && rest[on + 2] == QStringLiteral("after");
            if ((on + 2 != rest.size() && !after) || !number(rest.value(on + 1), ins, 0, 255) ||
                (after && !number(rest[on + 3], f.skip, 0, 1 << 20)))
                return err(QStringLiteral("fault <r> <kind> [n] on <ins> [after <k>]"));
            f.ins = quint8(ins);
            rest = rest.mid(0, on);
        }
        // Only delay, module-reboot, wrongnum and refuse accept a value. wrongnum and refuse
        // values are bytes (0..255), and the others are milliseconds up to 600000.
        const bool takesValue = *k == Fault::Kind::Delay || *k == Fault::Kind::ModuleReboot ||
                                *k == Fault::Kind::WrongNumber || *k == Fault::Kind::Refuse;
        const bool byteValue = *k == Fault::Kind::WrongNumber || *k == Fault::Kind::Refuse;
        // Delay is the only kind whose value is required; the check below then reads the same
        // value again.
        if (*k == Fault::Kind::Delay && !number(rest.value(0), f.value, 0, 600000))
            return err(QStringLiteral("fault <r> delay <ms>"));
        // Any word left over is an error for kinds without a value, and so is more than one word.
        if (!rest.isEmpty() && (!takesValue || rest.size() > 1 ||
                                !number(rest.value(0), f.value, 0, byteValue ? 255 : 600000)))
            return err(QStringLiteral("fault <r> %1: unexpected %2").arg(kind, rest.join(u' ')));
        if (*k == Fault::Kind::Unplug && !t.host->usbEnabled())
            return err(QStringLiteral("reader without USB (--usb)"));
        core.injectFault(f);
        return QStringLiteral("ok");
    }
    if (cmd == "usb") {
        if (!t.host->usbEnabled())
            return err(QStringLiteral("reader without USB (--usb)"));
        const QString sub = args.value(0).toLower();
        if (sub != "plug" && sub != "unplug")
            return err(QStringLiteral("usb <r> plug|unplug"));
        t.host->setUsbPlugged(sub == "plug");
        return QStringLiteral("ok");
    }
    if (cmd == "reboot") {
        if (args.value(0).compare("module", Qt::CaseInsensitive) == 0) {
            int ms = 0;
            // Only the whole reader, not "<r>a", can reboot its module. When no ms is given, 0 is
            // passed to rebootModule.
            if (t.unit != ReaderCore::kReader || (args.size() > 1 && !number(args[1], ms, 1, 600000)))
                return err(QStringLiteral("reboot <r> module [ms]"));
            if (!t.host->options().ip)
                return err(QStringLiteral("reader without IP"));
            t.host->rebootModule(ms);
            return QStringLiteral("ok");
        }
        const bool boot = args.value(0).compare("bootloader", Qt::CaseInsensitive) == 0;
        // Any argument other than "bootloader", or none, is an ordinary reboot.
        t.host->apply(core.restart(t.unit, boot ? RestartKind::Bootloader : RestartKind::Reboot));
        return QStringLiteral("ok");
    }
    if (cmd == "clock") {
        const QDateTime time = QDateTime::fromString(args.value(0), Qt::ISODate);
        // Only ISO date-times from year 2000 through 2255 are accepted; the clock is set relative
        // to the core's current time.
        if (!time.isValid() || time.date().year() < 2000 || time.date().year() > 2255)
            return err(QStringLiteral("clock <r> <yyyy-mm-ddThh:mm:ss>"));
        core.unit(t.unit).clock().setTime(time, core.now());
        return QStringLiteral("ok");
    }
    // Any command not handled above is offered to ExecuteModuleCommand. Only when it has no answer
    // is the command reported unknown.
    if (const auto reply = ExecuteModuleCommand(*t.host, cmd, args))
        return *reply;
    return err(QStringLiteral("unknown command: %1 (help)").arg(w[0]));
}

} // namespace sim
