// readersim: virtual readers for readerdesk and readerctl (see readersim --help).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

#include <cstdio>

#include "platform/Settings.h"
#include "platform/Version.h"
#include "sim/core/ModuleConfig.h"
#include "sim/host/ControlChannel.h"
#include "sim/host/ControlCommands.h"
#include "sim/host/Fleet.h"
#include "sim/host/HelpText.h"

namespace {

// Writes one line to stdout and flushes at once, so a program reading readersim through a pipe
// gets each reader line and the "ready" line as soon as it is printed, not when the stdio buffer
// fills.
void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Prints the message after the program name on stderr and ends the process with status 2; it never
// returns, so the checks below need nothing after calling it.
[[noreturn]] void fail(const QString &message)
{
    std::fputs(("readersim: " + message + "\n").toUtf8().constData(), stderr);
    std::exit(2);
}

// Parses with base 0, so C-style prefixes work ("0x10" gives 16); text that is not a number, or
// lies outside min..max, ends the program, e.g. --count 0 against 1..128.
int intOption(const QCommandLineParser &p, const QString &name, int min, int max)
{
    bool ok = false;
    const int v = p.value(name).toInt(&ok, 0);
    if (!ok || v < min || v > max)
        fail(QStringLiteral("--%1: a number from %2 to %3").arg(name).arg(min).arg(max));
    return v;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("readersim");

    QCommandLineParser p;
    p.setApplicationDescription(
        "Virtual RFID readers: the reader firmware, its bootloader and the serial-to-Ethernet module\n"
        "as readerdesk expects them, on TCP (data port), UDP (search and MAC datagrams), Telnet\n"
        "(module setup), pseudo-terminals and a HID bridge. Prints one line per reader, then\n"
        "'ready', and runs until SIGINT/SIGTERM or the control command 'quit'.\n"
        "The protection key and synchronisation constant come from the tool's settings\n"
        "(READERDESK_KEY / READERDESK_SYNC or the settings file).");
    p.addHelpOption();
    // Options with a fourth value take it as default, so p.value() returns it when the option is
    // absent while p.isSet() stays false; update-version, antenna, usb, scenario, control and
    // server have none and read as empty text.
    const QList<QCommandLineOption> options = {
        {"address", "First reader's address; the next readers take the next addresses (127.0.0.2).", "A",
         "127.0.0.2"},
        {"count", "Number of readers (1).", "N", "1"},
        {"number", "First reader's number, 1..128; the next readers take the next numbers (1).", "N", "1"},
        {"version", "Firmware version text (Reader V5.74 Mifare). Alone (last, or before another option): "
                    "readersim's own version.",
         "TEXT", "Reader V5.74 Mifare"},
        {"boot-version", "Bootloader version text (Boot 1.2).", "TEXT", "Boot 1.2"},
        {"update-version", "Version after a firmware update without version text.", "TEXT"},
        {"antenna", "Give every reader a linked active antenna with this version.", "TEXT"},
        {"mac", "First reader's MAC address; the next readers count on (02:52:53:00:00:01).", "MAC",
         "02:52:53:00:00:01"},
        {"mask", "Subnet mask of the readers' modules (255.255.255.0).", "MASK", "255.255.255.0"},
        {"fmi", "Readers are turnstile (FMI) readers: they answer the listage 0x55."},
        {"no-protection", "Readers without the protection layer (E0 refused with 0x52)."},
        {"pty", "Give every reader a pseudo-terminal (its path is printed)."},
        {"usb", "Expose the readers as USB devices on the HID bridge socket NAME.", "NAME"},
        {"no-ip", "No TCP, UDP or Telnet ports."},
        {"scenario", "JSON scenario file (readers' kinds, pages, cards, antennas...).", "FILE"},
        {"control", "Control port on 127.0.0.1 (0: any free port; stdin works always).", "PORT"},
        {"trace", "Print every frame in and out, decoded."},
        {"tcp-port", "TCP data port (10001).", "PORT", "10001"},
        {"udp-port", "UDP module port (30718).", "PORT", "30718"},
        {"telnet-port", "Telnet setup port (9999).", "PORT", "9999"},
        {"restart-ms", "How long a reader restart lasts (1500).", "MS", "1500"},
        {"module-reboot-ms", "How long the module restart after its Telnet setup lasts (3000).", "MS",
         "3000"},
        {"no-broadcast", "Do not listen for broadcasts on the wildcard address."},
        {"server", "Every reader connects by itself to the server at ADDR:PORT (the tool's server mode).",
         "ADDR:PORT"},
    };
    p.addOptions(options);
    // Help is handled before p.process() so the control, behaviour and scenario sections can
    // follow Qt's option list; it returns before any reader starts.
    if (app.arguments().contains("--help") || app.arguments().contains("-h")) {
        say(p.helpText());
        say(sim::ControlHelp());
        say(QString());
        say(sim::BehaviourHelp());
        say(sim::ScenarioHelp());
        return 0;
    }
    // "--version TEXT" is the readers' firmware text; "--version" with no text is the program's.
    const QStringList args = app.arguments();
    // Scans the raw arguments: "--version" last, or followed by an argument starting with "-",
    // prints the program's version, e.g. "--version --count 2"; "--version 'Reader V6'" goes on
    // and sets the firmware text.
    for (qsizetype i = 1; i < args.size(); ++i)
        if (args[i] == QLatin1String("--version") && (i + 1 == args.size() || args[i + 1].startsWith(u'-'))) {
            say(QStringLiteral("readersim ") + ToolVersion());
            return 0;
        }
    // An unknown option or a missing value makes QCommandLineParser print an error and exit;
    // below, fail() stops at the first settings error, so only that one is printed.
    p.process(app);
    // The readers speak with the tool's key: a key that could not be read is never replaced.
    for (const QString &error : ToolSettings::current().errors)
        fail(QStringLiteral("invalid setting: ") + error);

    sim::FleetOptions o;
    // Text that is not an address gives a null QHostAddress whose protocol is not IPv4, so bad
    // text and IPv6 addresses fail alike.
    o.firstAddress = QHostAddress(p.value("address"));
    if (o.firstAddress.protocol() != QAbstractSocket::IPv4Protocol)
        fail("--address: an IPv4 address");
    o.count = intOption(p, "count", 1, 128);
    o.firstNumber = intOption(p, "number", 1, 128);
    o.version = p.value("version");
    o.bootVersion = p.value("boot-version");
    o.updateVersion = p.value("update-version");
    o.antennaVersion = p.value("antenna");
    const auto mac = sim::ParseMac(p.value("mac"));
    if (!mac)
        fail("--mac: a MAC address such as 02:52:53:00:00:01");
    o.firstMac = *mac;
    bool maskOk = false;
    // The mask is kept as a 32-bit number; any text that reads as an IPv4 address passes, anything
    // else leaves maskOk false.
    o.mask = QHostAddress(p.value("mask")).toIPv4Address(&maskOk);
    if (!maskOk)
        fail("--mask: an IPv4 mask");
    o.fmi = p.isSet("fmi");
    o.protection = !p.isSet("no-protection");
    o.host.pty = p.isSet("pty");
    o.usbName = p.value("usb");
    // The HID bridge is on exactly when --usb names a socket.
    o.host.usb = !o.usbName.isEmpty();
    o.host.ip = !p.isSet("no-ip");
    o.scenarioPath = p.value("scenario");
    o.host.tcpPort = quint16(intOption(p, "tcp-port", 1, 65535));
    o.host.udpPort = quint16(intOption(p, "udp-port", 1, 65535));
    o.host.telnetPort = quint16(intOption(p, "telnet-port", 1, 65535));
    // Restart times may be 0 and reach at most 600000 ms, ten minutes.
    o.host.restartMs = intOption(p, "restart-ms", 0, 600000);
    o.host.moduleRebootMs = intOption(p, "module-reboot-ms", 0, 600000);
    o.broadcastListener = !p.isSet("no-broadcast");
    o.host.trace = p.isSet("trace");

    sim::QuitOnSignals();
    sim::Fleet fleet;
    // Fleet problems carry the same prefix as fail() but do not end the process.
    QObject::connect(&fleet, &sim::Fleet::problem, [](const QString &m) {
        std::fputs(("readersim: " + m + "\n").toUtf8().constData(), stderr);
    });
    // Trace lines reach stdout only with --trace, which also set o.host.trace above.
    if (p.isSet("trace"))
        QObject::connect(&fleet, &sim::Fleet::traced, [](const QString &line) { say(line); });
    // Queued, so a quit request is carried out by the event loop after the code that emitted it
    // has returned, not inside it.
    QObject::connect(&fleet, &sim::Fleet::quitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    QString error;
    if (!fleet.start(o, &error))
        fail(error);

    // The control channel is built only once the fleet has started; its replies go to stdout, and
    // a port is opened only with --control, where 0 lets the system choose one.
    sim::ControlChannel control(&fleet);
    QObject::connect(&control, &sim::ControlChannel::reply, [](const QString &r) { say(r); });
    if (p.isSet("control") && !control.listen(quint16(intOption(p, "control", 0, 65535)), &error))
        fail(error);
    control.watchStdin();

    // One description line per reader comes before the "ready" line.
    for (sim::ReaderHost *r : fleet.readers())
        say(r->describe());
    if (p.isSet("server")) {
        for (int i = 1; i <= fleet.size(); ++i) {
            const QString reply =
                fleet.execute(QStringLiteral("server %1 connect %2").arg(i).arg(p.value("server")));
            if (reply != QLatin1String("ok"))
                fail(QStringLiteral("--server: ") + reply);
        }
    }
    // E.g. "ready readers=2 control=40123 usb=bridge"; control appears only when port() is
    // nonzero, usb only when the fleet has a bridge.
    QString ready = QStringLiteral("ready readers=%1").arg(fleet.size());
    if (control.port())
        ready += QStringLiteral(" control=%1").arg(control.port());
    if (fleet.usbBridge())
        ready += QStringLiteral(" usb=%1").arg(o.usbName);
    say(ready);
    // Runs until quit; "stopped" is printed once the event loop ends, and its code becomes the
    // exit status.
    const int rc = app.exec();
    say("stopped");
    return rc;
}
