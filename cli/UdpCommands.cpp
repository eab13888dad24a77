// readerctl udp send | ipconfig | info: a reader reached by the MAC address of its module,
// over UDP datagrams, whatever its IP settings (the "UDP client" tab and its procedure).
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

#include "Args.h"
#include "Cli.h"
#include "ReaderSession.h"
#include "TerminalDialogs.h"
#include "netsetup/MacDatagram.h"
#include "protocol/Conversions.h"
#include "protocol/Tables.h"
#include "shell/Tool.h"

namespace cli {

namespace {

// Help text bound to the "udp" subcommand by the registration at the end of the file, together
// with RunUdp.
const char kUsage[] = R"(Usage : readerctl udp send --mac MAC [--reader N] TRAME
       readerctl udp ipconfig --mac MAC (--dhcp | --ip A --mask M --gateway G)
       readerctl udp info --mac MAC
Options communes : [--udp-port N] [--broadcast ADRESSE] [--json]

Atteint le lecteur par l'adresse MAC de son module réseau, en datagrammes UDP diffusés
sur le réseau de ce poste, quels que soient ses réglages IP.
  send      envoie TRAME (INS P1 P2 P3 puis les données, 37000200 ou :37:00:02:00) comme
            le bouton « send UDP » et affiche la réponse
  ipconfig  donne au lecteur une adresse fixe (--ip, --mask, --gateway) ou le DHCP
            (--dhcp) : init com°, envoi de la configuration, redémarrage, puis ping de la
            nouvelle adresse fixe
  info      la liaison active du lecteur et ses adresses (« Info Connexion »)
  --mac MAC          adresse MAC du module (00-CC-03-EA-F5-51 ou :00:CC:03:EA:F5:51)
  --reader N         numéro du lecteur (par défaut, celui que le lecteur donne au listage)
  --udp-port N       port UDP des modules (30718 par défaut)
  --broadcast A      adresse de diffusion à utiliser (sinon celle du réseau de ce poste)
Le lecteur est d'abord synchronisé par UDP (protection des trames), sauf avec --no-sync.
Code de sortie : 0 le lecteur a répondu avec un statut de succès, 1 pas de réponse ou
autre statut, 2 erreur de saisie.
)";

// The listage: any reader answers it, with its number.
constexpr quint8 kListageIns = 0x54;

// Everything one udp verb needs, filled in by Open: the dialogs and tool, the target module, and
// the reader number used to build command addresses.
struct UdpSession {
    explicit UdpSession(Context &ctx) : dialogs(ctx.err, true) {}
    // Declared before `tool`, so it is constructed before the tool is built from it and destroyed
    // after the tool.
    TerminalDialogs dialogs;
    std::unique_ptr<Tool> tool;
    netsetup::UdpTarget target;
    // Replaced in Open, either by the global --reader value or by the number from the listage
    // answer.
    int reader = 1;
    // Dereferences `tool`, so it is only usable after Open has built the tool.
    TfPrincipale &form() { return tool->form; }
    netsetup::NetSetupPanel &netsetup() { return tool->form.netsetup; }
};

// The tool, the target (MAC, broadcast address) and the module port of the options, the
// reader synchronised over UDP unless --no-sync; nullptr after an error (`exit` set).
std::unique_ptr<UdpSession> Open(Context &ctx, const ParsedArgs &a, int &exit)
{
    // Positional 0 names the verb in the message, so it reads as "udp info : ..." or "udp send :
    // ...".
    if (!a.has("--mac")) {
        exit = ctx.usageError(QStringLiteral("udp %1 : option --mac MAC manquante (l'adresse MAC du module)")
                                  .arg(a.positionals.value(0)));
        return nullptr;
    }
    const QString macText = netsetup::MacDatagram::NormaliseMacText(a.value("--mac").trimmed());
    // Returns an empty optional when the normalised text is not a MAC address, which becomes a
    // usage error below.
    const auto mac = netsetup::MacDatagram::MacBytes(macText);
    if (!mac) {
        exit = ctx.usageError(QStringLiteral("udp : adresse MAC invalide : %1").arg(a.value("--mac")));
        return nullptr;
    }
    // The module port applies unless --udp-port gives a decimal number from 1 to 65535; "0",
    // "70000" and "abc" are all refused.
    quint16 port = netsetup::MacDatagram::kModulePort;
    if (a.has("--udp-port")) {
        bool ok = false;
        const int p = a.value("--udp-port").toInt(&ok);
        if (!ok || p < 1 || p > 65535) {
            exit = ctx.usageError(QStringLiteral("udp : port UDP invalide : %1").arg(a.value("--udp-port")));
            return nullptr;
        }
        port = quint16(p);
    }
    // A broadcast address is accepted when IpToColonHex turns it into non-empty text.
    if (a.has("--broadcast") && IpToColonHex(a.value("--broadcast")).isEmpty()) {
        exit = ctx.usageError(
            QStringLiteral("udp : adresse de diffusion invalide : %1").arg(a.value("--broadcast")));
        return nullptr;
    }
    // All input checks come before this point, so a usage error never builds the tool or sends a
    // datagram.
    auto s = std::make_unique<UdpSession>(ctx);
    s->tool = BuildCliTool(ctx, s->dialogs, ctx.err);
    s->target = {*mac, a.value("--broadcast"), port};
    // A negative global reader means --reader was not given.
    if (ctx.global.reader >= 0) {
        s->reader = ctx.global.reader;
    } else {
        // No number given: the reader behind the module tells its own, in its listage answer.
        engine::Command listage;
        // The listage goes to reader 0 with INS 0x54. The reader's number is byte 1 of the answer
        // frame, which is why a frame shorter than 2 bytes counts as a failure.
        listage.reader = 0;
        listage.ins = kListageIns;
        const netsetup::UdpReply found = s->netsetup().SendUdp(s->target, listage);
        if (!found.ok || found.answer.frame.size() < 2) {
            exit = ctx.failure(QStringLiteral("udp : le numéro du lecteur n'a pas pu être lu (listage) : ") +
                               (found.reason.isEmpty() ? QStringLiteral("réponse sans numéro") : found.reason));
            return nullptr;
        }
        // For example, an answer frame whose second byte is 0x07 gives reader 7.
        s->reader = quint8(found.answer.frame.at(1));
    }
    // The protection session first, over UDP too, unless --no-sync.
    if (!ctx.global.noSync) {
        engine::Command e0;
        // The address byte comes from the INS and the reader number, the same way RunSend builds
        // its command.
        e0.reader = netsetup::NetSetupPanel::UdpReaderAddress(0xE0, s->reader);
        e0.ins = 0xE0;
        const netsetup::UdpReply sync = s->netsetup().SendUdp(s->target, e0);
        if (!sync.ok) {
            exit = ctx.failure(QStringLiteral("udp : la synchronisation avec le lecteur a échoué : ") +
                               sync.reason);
            return nullptr;
        }
    }
    return s;
}

// Takes `o` by value so the answer fields can be added without touching the caller's object. JSON
// mode prints one compact line. Text mode prints the caller's fields as "key : value" lines in
// QJsonObject's sorted key order, then the frame if there is one, then the status line.
void PrintAnswer(Context &ctx, const engine::Answer &answer, QJsonObject o)
{
    const QString message = StatusMessage(answer.status);
    if (ctx.global.json) {
        o.insert(QStringLiteral("received"), answer.received);
        o.insert(QStringLiteral("status"), int(answer.status));
        o.insert(QStringLiteral("success"), answer.ok);
        o.insert(QStringLiteral("message"), message);
        o.insert(QStringLiteral("data"), BytesToColonHex(answer.data));
        o.insert(QStringLiteral("frame"), BytesToColonHex(answer.frame));
        ctx.out << QJsonDocument(o).toJson(QJsonDocument::Compact) << '\n';
    } else {
        for (auto it = o.constBegin(); it != o.constEnd(); ++it)
            ctx.out << it.key() << QStringLiteral(" : ") << it.value().toVariant().toString() << '\n';
        if (!answer.frame.isEmpty())
            ctx.out << QStringLiteral("réponse : ") << BytesToColonHex(answer.frame) << '\n';
        // For example, status 0 prints as "statut : $00", followed by the status message in
        // parentheses when StatusMessage has one.
        ctx.out << QStringLiteral("statut : $") << HexByte(answer.status);
        if (!message.isEmpty())
            ctx.out << QStringLiteral(" (") << message << ')';
        ctx.out << '\n';
    }
    ctx.out.flush();
}

// The verdict of the job: its answer printed when the reader answered, the reason on
// stderr when it failed.
int Result(Context &ctx, const engine::Verdict &verdict, const engine::Answer &answer, const QJsonObject &o)
{
    // Prints the answer when a frame arrived or a non-zero status was recorded. A verdict failure
    // then adds its reason as a failure, exit code 1 per the help text.
    if (answer.received || answer.status != 0)
        PrintAnswer(ctx, answer, o);
    if (!verdict.ok)
        return ctx.failure(verdict.reason);
    return kExitOk;
}

// Expects exactly two positionals, the verb and the frame. The first four bytes become INS, P1, P2
// and P3, and the rest becomes the data. For example, 37000200AABB gives INS 0x37, P1 0x00, P2
// 0x02, P3 0x00 and data AA BB.
int RunSend(Context &ctx, const ParsedArgs &a)
{
    QString error;
    if (a.positionals.size() != 2)
        return ctx.usageError(QStringLiteral("udp send : une trame attendue, par exemple :37:00:02:00"));
    const auto bytes = ParseHexBytes(a.positionals[1], error);
    if (!bytes)
        return ctx.usageError(QStringLiteral("udp send : ") + error);
    // Frame checks run before Open, so malformed input sends nothing on the network.
    if (bytes->size() < 4)
        return ctx.usageError(QStringLiteral("udp send : INS, P1, P2 et P3 au moins (4 octets)"));
    int exit = kExitOk;
    const auto s = Open(ctx, a, exit);
    if (!s)
        return exit;
    engine::Command c;
    c.ins = quint8(bytes->at(0));
    c.p1 = quint8(bytes->at(1));
    c.p2 = quint8(bytes->at(2));
    c.p3 = quint8(bytes->at(3));
    c.data = bytes->mid(4);
    // The address depends on the INS, so it can only be set after c.ins.
    c.reader = netsetup::NetSetupPanel::UdpReaderAddress(c.ins, s->reader);
    const netsetup::UdpReply reply = s->netsetup().SendUdp(s->target, c);
    return Result(ctx, reply, reply.answer, {{QStringLiteral("mac"), BytesToColonHex(s->target.mac)}});
}

// --ip is a global option, so it is read from ctx.global rather than from `a`.
int RunIpConfig(Context &ctx, const ParsedArgs &a)
{
    // --ip is the new fixed address here (the global option's value).
    const QString ip = ctx.global.ip;
    const bool dhcp = a.has("--dhcp");
    const bool fixed = !ip.isEmpty() || a.has("--mask") || a.has("--gateway");
    // Exactly one mode is accepted, and a fixed address needs all three values. For example,
    // --dhcp with --mask, --ip alone, or no option at all each give a usage error.
    if (dhcp == fixed || (fixed && (ip.isEmpty() || !a.has("--mask") || !a.has("--gateway"))))
        return ctx.usageError(QStringLiteral("udp ipconfig : --dhcp, ou --ip, --mask et --gateway ensemble"));
    const std::pair<const char *, QString> addresses[] = {
        {"--ip", ip}, {"--mask", a.value("--mask")}, {"--gateway", a.value("--gateway")}};
    // Only the fixed mode validates the addresses. With --dhcp the values are empty and are not
    // checked.
    for (const auto &[option, value] : addresses) {
        if (fixed && IpToColonHex(value).isEmpty())
            return ctx.usageError(QStringLiteral("udp ipconfig : adresse invalide pour %1 : %2")
                                      .arg(QLatin1String(option), value));
    }
    // The only positional allowed is the verb "ipconfig".
    if (a.positionals.size() != 1)
        return ctx.usageError(
            QStringLiteral("udp ipconfig : argument inattendu : %1").arg(a.positionals.last()));
    int exit = kExitOk;
    const auto s = Open(ctx, a, exit);
    if (!s)
        return exit;
    TfPrincipale &f = s->form();
    netsetup::IpSettings settings;
    settings.fixed = !dhcp;
    if (fixed) {
        settings.address = ip;
        settings.mask = a.value("--mask");
        settings.gateway = a.value("--gateway");
    } else {
        // DHCP: the address fields go as the tab holds them by default.
        settings.address = f.netsetup.eIPfixe.text();
        settings.mask = f.netsetup.eMask.text();
        settings.gateway = f.netsetup.eGateway.text();
    }
    // ConfigureIp runs the procedure described in the help text and reports its init, send and
    // ping stages in `r`.
    const netsetup::IpConfigResult r = s->netsetup().ConfigureIp(s->target, s->reader, settings);
    QJsonObject o{{QStringLiteral("mac"), BytesToColonHex(s->target.mac)},
                  {QStringLiteral("mode"), dhcp ? QStringLiteral("dhcp") : QStringLiteral("fixe")},
                  {QStringLiteral("config"), r.config}};
    // The addresses and the ping result belong to the fixed mode only.
    if (fixed) {
        o.insert(QStringLiteral("ip"), settings.address);
        o.insert(QStringLiteral("mask"), settings.mask);
        o.insert(QStringLiteral("gateway"), settings.gateway);
        o.insert(QStringLiteral("ping"), r.pinged);
    }
    // If the init step failed, its answer is printed. Otherwise the answer to the configuration
    // send is printed.
    return Result(ctx, r, r.init.ok ? r.sent.answer : r.init.answer, o);
}

// JSON mode builds its object from the decoded connection info. Text mode prints the reader's own
// text with the CRs removed, so CRLF line ends become LF.
int RunInfo(Context &ctx, const ParsedArgs &a)
{
    if (a.positionals.size() != 1)
        return ctx.usageError(QStringLiteral("udp info : argument inattendu : %1").arg(a.positionals.last()));
    int exit = kExitOk;
    const auto s = Open(ctx, a, exit);
    if (!s)
        return exit;
    const netsetup::ConnectionInfoResult r = s->netsetup().ReadConnectionInfo(s->target, s->reader);
    // A failed read prints nothing on stdout; the reason is reported as a failure.
    if (!r.ok)
        return ctx.failure(r.reason);
    const auto &info = r.decoded;
    if (ctx.global.json) {
        const QJsonObject o{{QStringLiteral("mac"), BytesToColonHex(s->target.mac)},
                            {QStringLiteral("interface"), info.interfaceName()},
                            {QStringLiteral("tcp"), QJsonObject{{QStringLiteral("ip"), info.tcpAddress},
                                                                {QStringLiteral("port"), info.tcpPort}}},
                            {QStringLiteral("udp"), QJsonObject{{QStringLiteral("ip"), info.udpAddress},
                                                                {QStringLiteral("port"), info.udpPort}}}};
        ctx.out << QJsonDocument(o).toJson(QJsonDocument::Compact) << '\n';
    } else {
        ctx.out << QString(r.text).remove(u'\r') << '\n';
    }
    ctx.out.flush();
    return kExitOk;
}

// One option table serves all three verbs, so an option a verb does not use is accepted and never
// read.
int RunUdp(Context &ctx)
{
    QString error;
    const auto a = ParseOptions(ctx.args,
                                {{"--mac", true},
                                 {"--udp-port", true},
                                 {"--broadcast", true},
                                 {"--dhcp", false},
                                 {"--mask", true},
                                 {"--gateway", true}},
                                error);
    if (!a)
        return ctx.usageError(QStringLiteral("udp : ") + error);
    // With no positional, value(0) is an empty string, which reaches the usage error at the end.
    const QString what = a->positionals.value(0);
    if (what == QLatin1String("send"))
        return RunSend(ctx, *a);
    if (what == QLatin1String("ipconfig"))
        return RunIpConfig(ctx, *a);
    if (what == QLatin1String("info"))
        return RunInfo(ctx, *a);
    return ctx.usageError(QStringLiteral("udp : send, ipconfig ou info attendu"));
}

// Binds the name "udp", its summary, kUsage and RunUdp at namespace scope.
const SubcommandRegistration kUdp{
    {"udp", "commandes à un lecteur par l'adresse MAC de son module (UDP)", kUsage, RunUdp}};

} // namespace

} // namespace cli
