// readerctl xport: the Telnet setup of the serial-to-Ethernet module of an older IP reader
// ("Config Xport"): new address (fixed with its class, or automatic) and baud rate, then the
// wait for the module's reboot on its new address.
#include <QJsonDocument>
#include <QJsonObject>

#include "Args.h"
#include "Cli.h"
#include "ReaderSession.h"
#include "TerminalDialogs.h"
#include "protocol/Conversions.h"
#include "shell/Tool.h"

namespace cli {

namespace {

const char kUsage[] =
    R"(Usage : readerctl xport --ip ACTUELLE (--new-ip ADRESSE [--class A|B|C] | --dhcp) [--baud B]
       readerctl xport --ip ACTUELLE --baud B

Configure le module réseau d'un lecteur IP V4 par son menu Telnet (port 9999), comme le
bouton « Config Xport » : les réponses aux questions du module sont tapées d'après les
options, le module enregistre et redémarre, puis l'outil attend qu'il réponde à sa
nouvelle adresse (15 s au plus).
  --ip ACTUELLE     adresse actuelle du module
  --new-ip ADRESSE  nouvelle adresse fixe ; --class donne la taille du réseau (C par défaut)
  --dhcp            adressage automatique
  --baud B          vitesse de la liaison série : 9600, 19200, 38400, 57600 ou 115200
  --telnet-port P   port Telnet du module (9999 par défaut)
Code de sortie : 0 chaque question du module a reçu sa réponse, les réglages sont
enregistrés et le module répond à sa nouvelle adresse ; 1 connexion impossible, dialogue
interrompu ou inattendu, ou module absent après son redémarrage ; 2 erreur de saisie.
)";

// Every input check runs before any tool or Telnet dialog is built, so a usage error returns
// without touching the network; only once the options pass is the request built, SetupModule run
// and its result printed.
int RunXport(Context &ctx)
{
    QString error;
    const auto a = ParseOptions(
        ctx.args,
        {{"--new-ip", true}, {"--class", true}, {"--dhcp", false}, {"--baud", true}, {"--telnet-port", true}},
        error);
    if (!a)
        return ctx.usageError(QStringLiteral("xport : ") + error);
    if (!a->positionals.isEmpty())
        return ctx.usageError(QStringLiteral("xport : argument inattendu : %1").arg(a->positionals.first()));
    // The current address comes from the global --ip option in ctx.global, not from the
    // subcommand's own option list, so it is read before ParseOptions sees the rest.
    const QString current = ctx.global.ip;
    if (current.isEmpty())
        return ctx.usageError(QStringLiteral("xport : l'adresse actuelle du module est nécessaire (--ip)"));
    const QString next = a->value("--new-ip");
    const bool dhcp = a->has("--dhcp");
    if (dhcp && a->has("--new-ip"))
        return ctx.usageError(QStringLiteral("xport : --new-ip ou --dhcp, pas les deux"));
    if (a->has("--new-ip") && (IpToColonHex(next).isEmpty() || IpOctet(next, 1) == 0))
        return ctx.usageError(QStringLiteral("xport : nouvelle adresse invalide : %1").arg(next));
    const QString classText = a->value("--class").toUpper();
    // Without --class the index is 2 (class C); "b" is upper-cased to "B" and gives 1.
    const int classIndex = a->has("--class") ? QStringLiteral("ABC").indexOf(classText) : 2;
    // The size test refuses longer text such as "AB", which indexOf would find at 0; --class with
    // --dhcp alone is refused too.
    if (classIndex < 0 || classText.size() > 1 || (a->has("--class") && !a->has("--new-ip")))
        return ctx.usageError(QStringLiteral("xport : --class A, B ou C, avec --new-ip"));
    const QStringList bauds = {QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
                               QStringLiteral("57600"), QStringLiteral("115200")};
    if (a->has("--baud") && !bauds.contains(a->value("--baud")))
        return ctx.usageError(QStringLiteral("xport : vitesse invalide : %1 (%2)")
                                  .arg(a->value("--baud"), bauds.join(QStringLiteral(", "))));
    // --baud on its own is enough (the second usage form), leaving network false below.
    if (!a->has("--new-ip") && !dhcp && !a->has("--baud"))
        return ctx.usageError(QStringLiteral("xport : rien à configurer (--new-ip, --dhcp ou --baud)"));
    quint16 telnetPort = 9999;
    if (a->has("--telnet-port")) {
        bool ok = false;
        const int p = a->value("--telnet-port").toInt(&ok);
        if (!ok || p < 1 || p > 65535)
            return ctx.usageError(
                QStringLiteral("xport : port Telnet invalide : %1").arg(a->value("--telnet-port")));
        telnetPort = quint16(p);
    }

    netsetup::XportRequest request;
    request.current = current;
    // network marks an address change of either kind; fixed tells a fixed address from DHCP, where
    // newAddress stays empty.
    request.network = a->has("--new-ip") || dhcp;
    request.fixed = a->has("--new-ip");
    request.newAddress = next;
    static constexpr int kHostBits[] = {24, 16, 8};
    // Class A, B, C map to 24, 16, 8 host bits; with --dhcp the default index still gives 8,
    // unused when fixed is false.
    request.hostBits = kHostBits[classIndex];
    request.baud = a->value("--baud");
    request.telnetPort = telnetPort;

    // Dialog text goes to ctx.err so that ctx.out carries only the result printed below.
    TerminalDialogs dialogs(ctx.err, true);
    const std::unique_ptr<Tool> tool = BuildCliTool(ctx, dialogs, ctx.err);
    TfPrincipale &f = tool->form;
    const netsetup::XportResult r = f.netsetup.SetupModule(request);
    // Nothing was saved: no result to show, only why.
    if (!r.saved)
        return ctx.failure(r.reason);
    if (ctx.global.json) {
        // One compact JSON line; baud is the empty string when --baud was not given.
        const QJsonObject o{{QStringLiteral("address"), r.address},
                            {QStringLiteral("reached"), r.reached},
                            {QStringLiteral("dhcp"), dhcp},
                            {QStringLiteral("baud"), request.baud}};
        ctx.out << QJsonDocument(o).toJson(QJsonDocument::Compact) << '\n';
    } else {
        ctx.out << QStringLiteral("adresse : ") << r.address << '\n'
                << QStringLiteral("module joignable : ")
                << (r.reached ? QStringLiteral("oui") : QStringLiteral("non")) << '\n';
    }
    // Flushed before the ok test so a saved module that is not ok still leaves its result on
    // stdout before the failure exit.
    ctx.out.flush();
    if (!r.ok)
        return ctx.failure(r.reason);
    return kExitOk;
}

const SubcommandRegistration kXport{
    {"xport", "configure le module réseau d'un lecteur IP V4 par Telnet", kUsage, RunXport}};

} // namespace

} // namespace cli
