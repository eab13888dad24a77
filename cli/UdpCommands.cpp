// readerctl udp send | ipconfig | info: a reader reached by the MAC address of its module,
// over UDP datagrams, whatever its IP settings (the "UDP client" tab and its procedure).
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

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
  --reader N         numéro du lecteur (1 par défaut ; 0 pour le listage)
  --udp-port N       port UDP des modules (30718 par défaut)
  --broadcast A      adresse de diffusion à utiliser (sinon celle du réseau de ce poste)
Le lecteur est d'abord synchronisé par UDP (protection des trames), sauf avec --no-sync.
Code de sortie : 0 le lecteur a répondu avec un statut de succès, 1 pas de réponse ou
autre statut, 2 erreur de saisie.
)";

struct UdpSession {
    explicit UdpSession(Context &ctx) : dialogs(ctx.err, true) {}
    TerminalDialogs dialogs;
    std::unique_ptr<Tool> tool;
};

// The tool with the target MAC, the module port and the broadcast address of the options;
// nullptr after a usage error (`exit` set).
std::unique_ptr<UdpSession> Open(Context &ctx, const ParsedArgs &a, int &exit)
{
    const QString macText = netsetup::MacDatagram::NormaliseMacText(a.value("--mac").trimmed());
    if (!a.has("--mac") || !netsetup::MacDatagram::MacBytes(macText)) {
        exit = ctx.usageError(QStringLiteral("udp : adresse MAC invalide : %1").arg(a.value("--mac")));
        return nullptr;
    }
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
    auto s = std::make_unique<UdpSession>(ctx);
    s->tool = BuildCliTool(ctx, s->dialogs, ctx.err);
    TfPrincipale &f = s->tool->form;
    f.readers.state.searchPort = port;
    if (a.has("--broadcast")) {
        // The answer to the "Broadcast" question of "Verif BroadCast", for every exchange.
        f.readers.cbBroadcast.setChecked(true);
        s->dialogs.onCall = [&dialogs = s->dialogs, b = a.value("--broadcast")](const ui::DialogCall &call) {
            if (call.type == ui::DialogCall::Type::InputQuery || call.type == ui::DialogCall::Type::InputBox)
                dialogs.push(ui::ScriptedAnswer::withText(b));
        };
        s->dialogs.push(ui::ScriptedAnswer::withText(a.value("--broadcast")));
    }
    f.readers.eMac.setText(macText);
    if (ctx.global.reader >= 0)
        f.links.setCurrentReader(ctx.global.reader);
    // The protection session first, over UDP too (the "Synchro" preset), unless --no-sync.
    if (!ctx.global.noSync) {
        f.netsetup.FillCommandFields(QStringLiteral(":E0:00:00:00"));
        if (!f.netsetup.bSendUDPClick().ok) {
            exit = ctx.failure(
                QStringLiteral("udp : la synchronisation avec le lecteur a échoué (pas de réponse "
                               "udp de %1)")
                    .arg(macText));
            return nullptr;
        }
    }
    return s;
}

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
        ctx.out << QStringLiteral("statut : $") << HexByte(answer.status);
        if (!message.isEmpty())
            ctx.out << QStringLiteral(" (") << message << ')';
        ctx.out << '\n';
    }
    ctx.out.flush();
}

int Result(Context &ctx, const engine::Answer &answer, const QJsonObject &o)
{
    if (!answer.received && answer.status == 0)
        return ctx.failure(QStringLiteral("pas de réponse udp"));
    PrintAnswer(ctx, answer, o);
    if (!answer.ok)
        return ctx.failure(QStringLiteral("le lecteur a répondu par une erreur : %1 (statut $%2)")
                               .arg(StatusMessage(answer.status), HexByte(answer.status)));
    return kExitOk;
}

int RunSend(Context &ctx, const ParsedArgs &a)
{
    QString error;
    if (a.positionals.size() != 2)
        return ctx.usageError(QStringLiteral("udp send : une trame attendue, par exemple :37:00:02:00"));
    const auto bytes = ParseHexBytes(a.positionals[1], error);
    if (!bytes)
        return ctx.usageError(QStringLiteral("udp send : ") + error);
    if (bytes->size() < 4)
        return ctx.usageError(QStringLiteral("udp send : INS, P1, P2 et P3 au moins (4 octets)"));
    int exit = kExitOk;
    const auto s = Open(ctx, a, exit);
    if (!s)
        return exit;
    TfPrincipale &f = s->tool->form;
    const auto closing = qScopeGuard([&f] { f.FormClose(); });
    f.netsetup.FillCommandFields(BytesToColonHex(*bytes));
    const engine::Answer answer = f.netsetup.bSendUDPClick();
    return Result(ctx, answer, {{QStringLiteral("mac"), f.readers.eMac.text()}});
}

int RunIpConfig(Context &ctx, const ParsedArgs &a)
{
    // --ip is the new fixed address here (the global option's value).
    const QString ip = ctx.global.ip;
    const bool dhcp = a.has("--dhcp");
    const bool fixed = !ip.isEmpty() || a.has("--mask") || a.has("--gateway");
    if (dhcp == fixed || (fixed && (ip.isEmpty() || !a.has("--mask") || !a.has("--gateway"))))
        return ctx.usageError(QStringLiteral("udp ipconfig : --dhcp, ou --ip, --mask et --gateway ensemble"));
    const std::pair<const char *, QString> addresses[] = {
        {"--ip", ip}, {"--mask", a.value("--mask")}, {"--gateway", a.value("--gateway")}};
    for (const auto &[option, value] : addresses) {
        if (fixed && IpToColonHex(value).isEmpty())
            return ctx.usageError(QStringLiteral("udp ipconfig : adresse invalide pour %1 : %2")
                                      .arg(QLatin1String(option), value));
    }
    if (a.positionals.size() != 1)
        return ctx.usageError(
            QStringLiteral("udp ipconfig : argument inattendu : %1").arg(a.positionals.last()));
    int exit = kExitOk;
    const auto s = Open(ctx, a, exit);
    if (!s)
        return exit;
    TfPrincipale &f = s->tool->form;
    const auto closing = qScopeGuard([&f] { f.FormClose(); });
    netsetup::NetSetupPanel &n = f.netsetup;
    n.bStep2Click();
    n.cbIpFix.setChecked(!dhcp);
    if (fixed) {
        n.eIPfixe.setText(ip);
        n.eMask.setText(a.value("--mask"));
        n.eGateway.setText(a.value("--gateway"));
    }
    n.RebuildIpConfigData();
    const QString config = n.eData2.text();
    const engine::Answer answer = n.bStep4Click();
    QJsonObject o{{QStringLiteral("mac"), f.readers.eMac.text()},
                  {QStringLiteral("mode"), dhcp ? QStringLiteral("dhcp") : QStringLiteral("fixe")},
                  {QStringLiteral("config"), config}};
    if (fixed) {
        o.insert(QStringLiteral("ip"), n.eIPfixe.text());
        o.insert(QStringLiteral("mask"), n.eMask.text());
        o.insert(QStringLiteral("gateway"), n.eGateway.text());
    }
    return Result(ctx, answer, o);
}

int RunInfo(Context &ctx, const ParsedArgs &a)
{
    if (a.positionals.size() != 1)
        return ctx.usageError(QStringLiteral("udp info : argument inattendu : %1").arg(a.positionals.last()));
    int exit = kExitOk;
    const auto s = Open(ctx, a, exit);
    if (!s)
        return exit;
    TfPrincipale &f = s->tool->form;
    const auto closing = qScopeGuard([&f] { f.FormClose(); });
    const engine::Answer answer = f.netsetup.bInfoCnxClick();
    if (answer.data.isEmpty())
        return ctx.failure(QStringLiteral("pas de réponse udp"));
    const auto info = netsetup::MacDatagram::DecodeConnectionInfo(answer.data);
    if (ctx.global.json) {
        const QJsonObject o{{QStringLiteral("mac"), f.readers.eMac.text()},
                            {QStringLiteral("interface"), info.interfaceName()},
                            {QStringLiteral("tcp"), QJsonObject{{QStringLiteral("ip"), info.tcpAddress},
                                                                {QStringLiteral("port"), info.tcpPort}}},
                            {QStringLiteral("udp"), QJsonObject{{QStringLiteral("ip"), info.udpAddress},
                                                                {QStringLiteral("port"), info.udpPort}}}};
        ctx.out << QJsonDocument(o).toJson(QJsonDocument::Compact) << '\n';
    } else {
        ctx.out << QString(netsetup::MacDatagram::ConnectionInfoText(answer.data)).remove(u'\r') << '\n';
    }
    ctx.out.flush();
    return kExitOk;
}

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
    const QString what = a->positionals.value(0);
    if (what == QLatin1String("send"))
        return RunSend(ctx, *a);
    if (what == QLatin1String("ipconfig"))
        return RunIpConfig(ctx, *a);
    if (what == QLatin1String("info"))
        return RunInfo(ctx, *a);
    return ctx.usageError(QStringLiteral("udp : send, ipconfig ou info attendu"));
}

const SubcommandRegistration kUdp{
    {"udp", "commandes à un lecteur par l'adresse MAC de son module (UDP)", kUsage, RunUdp}};

} // namespace

} // namespace cli
