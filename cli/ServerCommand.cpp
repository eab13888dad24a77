// readerctl server: the tool as the server of the readers that connect by themselves (the
// "IP Server" tab): prints the connections and the frames the readers send, and sends a
// beep, a strike or a card query to the reader that connected last on a typed command.
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

#include "Args.h"
#include "Cli.h"
#include "ReaderSession.h"
#include "TerminalDialogs.h"
#include "Interruption.h"
#include "protocol/Conversions.h"
#include "shell/Tool.h"

namespace cli {

namespace {

// Help text for server; the port defaults to TcpServer::kDefaultPort.
const char kUsage[] = R"(Usage : readerctl server [--port 8889] [--listen ADRESSE] [--json]

Attend les lecteurs qui se connectent d'eux-mêmes au poste (mode serveur, port 8889), les
synchronise en lecteur 1, et affiche leurs connexions, déconnexions et trames reçues.
--port 0 : un port libre, celui de l'événement « listening ».
--listen : l'adresse locale écoutée (toutes par défaut). Seules les adresses des plages
autorisées (READERDESK_ALLOW) sont servies quand des plages sont données, au plus 4
connexions par adresse ; une connexion muette est fermée au bout de 5 minutes.
Commandes lues sur l'entrée standard, une par ligne, pour le dernier lecteur connecté :
  bip      deux bips (bouton « Bips »)
  gache    la gache (bouton « Gache » : 2 s, autorisée)
  carte    la carte présente (bouton « Carte ? »)
  quit     arrête le serveur (comme la fin de l'entrée ou Ctrl+C)
Le lecteur visé est le numéro --reader (1 par défaut).
Code de sortie : 0 arrêt normal, chaque commande confirmée par le lecteur ; 1 le port est
déjà pris, ou une commande sans lecteur connecté, sans réponse ou refusée (chacune dite sur
la sortie d'erreur) ; 2 erreur de saisie.
)";

// Prints one event per call: in JSON mode the given fields plus an "event" key as one compact
// line, otherwise the text alone. It flushes after each event so that a reader of the pipe sees
// events as they happen.
class Printer {
public:
    explicit Printer(Context &ctx) : ctx_(ctx) {}
    void event(const QString &name, const QString &text, const QJsonObject &fields = {})
    {
        if (ctx_.global.json) {
            QJsonObject o = fields;
            // Inserted last, so it replaces any "event" key present in fields.
            o.insert(QStringLiteral("event"), name);
            ctx_.out << QJsonDocument(o).toJson(QJsonDocument::Compact) << '\n';
        } else {
            ctx_.out << text << '\n';
        }
        ctx_.out.flush();
    }

private:
    Context &ctx_;
};

int RunServer(Context &ctx)
{
    QString error;
    const auto a = ParseOptions(ctx.args, {{"--port", true}, {"--listen", true}}, error);
    if (!a)
        return ctx.usageError(QStringLiteral("server : ") + error);
    if (!a->positionals.isEmpty())
        return ctx.usageError(QStringLiteral("server : argument inattendu : %1").arg(a->positionals.first()));
    quint16 port = TcpServer::kDefaultPort;
    if (a->has("--port")) {
        bool ok = false;
        const int p = a->value("--port").toInt(&ok);
        // Unlike --udp-port, 0 is accepted here: it asks for a free port, which is reported later
        // through started.port.
        if (!ok || p < 0 || p > 65535)
            return ctx.usageError(QStringLiteral("server : port invalide : %1").arg(a->value("--port")));
        port = quint16(p);
    }

    TerminalDialogs dialogs(ctx.err, true);
    const std::unique_ptr<Tool> tool = BuildCliTool(ctx, dialogs, ctx.err);
    TfPrincipale &f = tool->form;
    links::LinksPanel &l = f.links;
    // Only the server was opened: only the server is closed (no word of the other links).
    const auto closing = qScopeGuard([&l] { l.StopServer(); });
    if (ctx.global.reader >= 0)
        l.setCurrentReader(ctx.global.reader);
    if (a->has("--listen")) {
        const QHostAddress listen(a->value("--listen"));
        if (listen.isNull())
            return ctx.usageError(
                QStringLiteral("server : adresse d'écoute invalide : %1").arg(a->value("--listen")));
        // Stored before StartServer, which reads it when it opens the socket.
        l.server.address = listen.toString();
    }
    const links::LinksPanel::ServerStart started = l.StartServer(port);
    if (!started.ok)
        return ctx.failure(QStringLiteral("server : ") + started.reason);

    Printer print(ctx);
    // Reports the port actually bound, which differs from the requested one when --port 0 was
    // given.
    print.event(QStringLiteral("listening"), QStringLiteral("en écoute sur le port %1").arg(started.port),
                {{QStringLiteral("port"), int(started.port)}});
    TcpServer &server = f.dm.IdTCPServer1;
    // The lambdas capture locals by reference; all of them live until RunServer returns, and the
    // connections have the form as their context object.
    QObject::connect(&server, &TcpServer::clientConnected, &f, [&](int, const QString &peer) {
        print.event(QStringLiteral("connected"), QStringLiteral("connexion de ") + peer,
                    {{QStringLiteral("peer"), peer}});
    });
    QObject::connect(&server, &TcpServer::clientDisconnected, &f, [&](int, const QString &peer) {
        print.event(QStringLiteral("disconnected"), QStringLiteral("déconnexion de ") + peer,
                    {{QStringLiteral("peer"), peer}});
    });
    // The frames of the server's readers, each taken by its connection's own receive path.
    QObject::connect(&l, &links::LinksPanel::serverFrameQueued, &f, [&](int, const QByteArray &frame) {
        print.event(QStringLiteral("frame"), QStringLiteral("trame ") + BytesToColonHex(frame),
                    {{QStringLiteral("frame"), BytesToColonHex(frame)}});
    });

    // Shared by the Ctrl+C handler, the end of input and the "quit" command; WaitFor below polls
    // it.
    bool quit = false;
    // The commands that failed: the run ends with exit 1 when there was one.
    int failed = 0;
    const InterruptScope interruption([&quit] { quit = true; });
    QByteArray input;
    QSocketNotifier stdinReady(STDIN_FILENO, QSocketNotifier::Read);
    const auto command = [&](const QString &line) {
        // Commands are trimmed and lower-cased, so " BIP" works; the French and English words are
        // both accepted.
        const QString word = line.trimmed().toLower();
        if (word.isEmpty())
            return;
        using Command = links::LinksPanel::ServerCommand;
        // A starting value only; every branch that reaches the send overwrites it.
        Command which = Command::Beep;
        if (word == QLatin1String("bip") || word == QLatin1String("beep"))
            which = Command::Beep;
        else if (word == QLatin1String("gache") || word == QLatin1String("strike"))
            which = Command::Strike;
        else if (word == QLatin1String("carte") || word == QLatin1String("card"))
            which = Command::CardQuery;
        else if (word == QLatin1String("quit")) {
            quit = true;
            return;
        } else {
            ctx.note(QStringLiteral("commande inconnue : %1 (bip, gache, carte, quit)").arg(word));
            return;
        }
        const links::LinksPanel::ServerReply reply = l.SendToCurrentClient(which);
        // Counted whenever the reply is not ok, whether or not it was sent; the reason goes to
        // stderr through ctx.note.
        if (!reply.ok) {
            ++failed;
            ctx.note(QStringLiteral("server : ") + reply.reason);
        }
        if (!reply.sent) {
            print.event(QStringLiteral("result"), QStringLiteral("%1 : aucun lecteur connecté").arg(word),
                        {{QStringLiteral("command"), word}, {QStringLiteral("sent"), false}});
            return;
        }
        // Example output: "bip : ok (statut $90)" when the reader answers $90.
        print.event(QStringLiteral("result"),
                    QStringLiteral("%1 : %2 (statut $%3)")
                        .arg(word, reply.ok ? QStringLiteral("ok") : QStringLiteral("échec"),
                             HexByte(reply.answer.status)),
                    {{QStringLiteral("command"), word},
                     {QStringLiteral("sent"), true},
                     {QStringLiteral("success"), reply.ok},
                     {QStringLiteral("status"), int(reply.answer.status)}});
    };
    QObject::connect(&stdinReady, &QSocketNotifier::activated, &f, [&] {
        char buffer[512];
        // A raw read on descriptor 0 bypasses stdio buffering, so the data the notifier signalled
        // is what gets read; at most 512 bytes per activation.
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // n is 0 at end of input and negative on a read error; both stop the server.
        if (n <= 0) {
            stdinReady.setEnabled(false);
            quit = true; // the end of the input
            return;
        }
        input.append(buffer, n);
        // One command at a time: the next lines wait while a command waits for its answer.
        stdinReady.setEnabled(false);
        qsizetype end;
        // A partial line stays in input until its newline arrives. Lines after a quit are dropped:
        // "bip\nquit\ncarte\n" sends the beep and never runs carte.
        while ((end = input.indexOf('\n')) >= 0 && !quit) {
            const QString line = QString::fromUtf8(input.left(end));
            input.remove(0, end + 1);
            command(line);
        }
        // Re-enabled only when no quit was requested, so input is no longer watched after a quit.
        stdinReady.setEnabled(!quit);
    });
    // INT_MAX as the limit: the wait lasts until quit is set.
    WaitFor([&quit] { return quit; }, INT_MAX);
    l.StopServer();
    // The server is already stopped here, so the summary of failed commands comes after the last
    // event.
    if (failed > 0)
        return ctx.failure(QStringLiteral("server : %1 commande(s) sans succès").arg(failed));
    return kExitOk;
}

const SubcommandRegistration kServer{
    {"server", "sert les lecteurs qui se connectent d'eux-mêmes (port 8889)", kUsage, RunServer}};

} // namespace

} // namespace cli
