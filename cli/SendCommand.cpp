// readerctl send: one command to a reader over the link of the global options, through the
// window's send path (frame, protection, time-out, receive path, dispatcher), and its answer.
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTimer>

#include <memory>

#include "Args.h"
#include "Cli.h"
#include "ReaderSession.h"
#include "TerminalDialogs.h"
#include "platform/Delay.h"
#include "platform/SerialPorts.h"
#include "protocol/Conversions.h"
#include "protocol/Tables.h"
#include "shell/Tool.h"

namespace cli {

namespace {

// Help text for send; its example sends INS $37, P1 $00, P2 $02, P3 $00 with no data.
const char kUsage[] =
    R"(Usage : readerctl (--ip ADRESSE | --com PORT | --usb) [--reader N] [--no-sync] send OCTETS

Envoie une commande au lecteur et affiche sa réponse.
  OCTETS   INS P1 P2 P3 puis les données, en hexadécimal (37000200) ou en notation :XX
           (:37:00:02:00) ; P3 part tel quel, les données suivent
La liaison est ouverte, le lecteur synchronisé (sauf --no-sync : sans protection des
trames), puis la commande envoyée comme par le bouton « send » ; la réponse est décodée :
statut, message du statut, données en :XX.
Les journaux vont sur la sortie d'erreur (--log main, debug ou both).
Code de sortie : 0 statut de succès ($90 à $9F), 1 autre statut ou pas de réponse,
2 erreur de saisie.
Exemple : readerctl --ip 127.0.0.2 send :37:00:02:00
)";

// Passed to StartUsb as its time limit when the USB link is chosen.
constexpr int kUsbScanMs = 5000;

// Opens the link of the global options; returns the exit code of a failure, or -1.
int OpenLink(Context &ctx, TfPrincipale &f)
{
    // Precedence is --ip, then --com, then --usb; only the first one given is opened. Success
    // returns -1 because every exit code is 0 or more, which lets the caller test failed >= 0.
    const GlobalOptions &g = ctx.global;
    links::LinksPanel &l = f.links;
    if (!g.ip.isEmpty()) {
        l.setLinkKind(LINK_IP);
        if (!l.ConnectSocket(g.ip))
            return ctx.failure(QStringLiteral("pas de connexion au lecteur IP %1").arg(g.ip));
        return -1;
    }
    if (!g.com.isEmpty()) {
        const int com = ComNumberFor(g.com);
        if (com <= 0)
            return ctx.usageError(QStringLiteral("port série inconnu : %1").arg(g.com));
        // For a serial link, the link kind is the port number itself.
        l.setLinkKind(com);
        if (!l.OpenSerialPort(com)) {
            // A port the user may not open: the port and the group to join, not a bare failure.
            const QString refusal = l.AccessRefusal(com);
            if (!refusal.isEmpty())
                return ctx.failure(refusal);
            return ctx.failure(QStringLiteral("le port %1 (%2) ne s'ouvre pas")
                                   .arg(SerialPorts::nameFor(com), SerialPorts::pathFor(com)));
        }
        return -1;
    }
    if (g.usb) {
        if (!l.StartUsb(kUsbScanMs))
            return ctx.failure(QStringLiteral("aucun lecteur USB"));
        // A reader found but that the user may not open: the device and the fix.
        if (const QString refusal = l.AccessRefusal(LINK_USB); !refusal.isEmpty())
            return ctx.failure(refusal);
        // The kind is set only after the access check passes, so a refused USB device never
        // becomes the current link.
        l.setLinkKind(LINK_USB);
        return -1;
    }
    return ctx.usageError(QStringLiteral("une liaison est nécessaire : --ip ADRESSE, --com PORT ou --usb"));
}

int RunSend(Context &ctx)
{
    QString error;
    const auto a = ParseOptions(ctx.args, {}, error);
    if (!a)
        return ctx.usageError(QStringLiteral("send : ") + error);
    // Exactly one positional, the byte string; options of send's own are not accepted.
    if (a->positionals.size() != 1)
        return ctx.usageError(QStringLiteral("send : une commande attendue, par exemple :37:00:02:00"));
    const auto bytes = ParseHexBytes(a->positionals.first(), error);
    if (!bytes)
        return ctx.usageError(QStringLiteral("send : ") + error);
    // Example: ":37:00:02:00" is 4 bytes: INS $37, P1 $00, P2 $02, P3 $00, with empty data.
    if (bytes->size() < 4)
        return ctx.usageError(QStringLiteral("send : INS, P1, P2 et P3 au moins (4 octets)"));

    // The engine with its logs on the error output.
    TerminalDialogs dialogs(ctx.err, true);
    const std::unique_ptr<Tool> tool = BuildCliTool(ctx, dialogs, ctx.err);
    TfPrincipale &f = tool->form;
    // Only the link the command went over is closed (nothing is said about the others).
    const bool usb = ctx.global.ip.isEmpty() && ctx.global.com.isEmpty() && ctx.global.usb;
    // The guard runs on every return below, OpenLink failures included. USB is named directly
    // because a refused USB device never had its kind set, so linkKind() would not name it.
    const auto closing = qScopeGuard([&f, usb] { f.links.CloseLink(usb ? LINK_USB : f.links.linkKind()); });
    links::LinksPanel &l = f.links;
    // A negative global reader means none was given; reader 1 is then used.
    const int reader = ctx.global.reader >= 0 ? ctx.global.reader : 1;
    l.setCurrentReader(reader);
    if (const int failed = OpenLink(ctx, f); failed >= 0)
        return failed;

    if (!ctx.global.noSync && !l.Synchronise(reader).ok)
        return ctx.failure(QStringLiteral("la synchronisation avec le lecteur %1 a échoué").arg(reader));

    engine::Command command;
    command.reader = reader;
    command.ins = quint8(bytes->at(0));
    command.p1 = quint8(bytes->at(1));
    command.p2 = quint8(bytes->at(2));
    command.p3 = quint8(bytes->at(3));
    // Data is whatever follows the four header bytes; P3 is sent as typed and is not recomputed
    // from the data length.
    command.data = bytes->mid(4);
    const engine::Answer answer = l.Send(command);
    // "No answer" only when nothing was received and the status is still 0; any other outcome is
    // decoded and printed.
    if (!answer.received && answer.status == 0)
        return ctx.failure(QStringLiteral("pas de réponse du lecteur %1").arg(reader));
    const quint8 status = answer.status;
    const QString message = StatusMessage(status);
    if (ctx.global.json) {
        QJsonObject o{{"reader", reader},
                      {"status", int(status)},
                      {"success", answer.ok},
                      {"message", message},
                      {"data", BytesToColonHex(answer.data)},
                      {"frame", BytesToColonHex(answer.frame)}};
        // Compact JSON on a single line.
        ctx.out << QJsonDocument(o).toJson(QJsonDocument::Compact) << '\n';
    } else {
        if (!answer.frame.isEmpty())
            ctx.out << QStringLiteral("réponse : ") << BytesToColonHex(answer.frame) << '\n';
        ctx.out << QStringLiteral("statut : $") << HexByte(status);
        if (!message.isEmpty())
            ctx.out << QStringLiteral(" (") << message << ')';
        ctx.out << '\n';
        ctx.out << QStringLiteral("données : ")
                << (answer.data.isEmpty() ? QStringLiteral("(aucune)") : BytesToColonHex(answer.data))
                << '\n';
    }
    ctx.out.flush();
    // The exit code follows answer.ok, not the printed status.
    return answer.ok ? kExitOk : kExitFailed;
}

const SubcommandRegistration kSend{
    {"send", "envoie une commande au lecteur et affiche sa réponse", kUsage, RunSend}};

} // namespace

} // namespace cli
