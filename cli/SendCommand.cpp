// readerctl send: one command to a reader over the link of the global options, through the
// window's send path (frame, protection, time-out, receive path, dispatcher), and its answer.
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <memory>

#include "Args.h"
#include "Cli.h"
#include "ReaderSession.h"
#include "TerminalDialogs.h"
#include "links/Tdm01.h"
#include "platform/Delay.h"
#include "platform/SerialPorts.h"
#include "protocol/Conversions.h"
#include "protocol/Tables.h"
#include "shell/TfPrincipale.h"

namespace cli {

namespace {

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

constexpr int kUsbScanMs = 5000;


QString Hex2(quint8 value)
{
    return QString::number(value, 16).toUpper().rightJustified(2, u'0');
}

// The engine with its logs on the error output.
struct Engine {
    TerminalDialogs dialogs;
    Tdm01 dm;
    std::unique_ptr<TfPrincipale> form;

    explicit Engine(Context &ctx) : dialogs(ctx.err, true)
    {
        form = std::make_unique<TfPrincipale>(dm, dialogs, QStringList());
        TfPrincipale &f = *form;
        f.Timer1.fire();
        f.cbVersionAuto.setChecked(false); // one command, not a readout
        f.cbSynchro.setChecked(!ctx.global.noSync);
        QTextStream &err = ctx.err;
        if (ctx.global.log != LogChoice::Debug)
            QObject::connect(&f.MainMemo, &ui::Memo::lineAppended, &f,
                             [&err](const QString &line) { err << line << Qt::endl; });
        if (ctx.global.log != LogChoice::Main)
            QObject::connect(&f.MemoDebug, &ui::Memo::lineAppended, &f,
                             [&err](const QString &line) { err << line << Qt::endl; });
    }
    ~Engine() { form->FormClose(); }
};

// Opens the link of the global options; returns the exit code of a failure, or -1.
int OpenLink(Context &ctx, TfPrincipale &f)
{
    const GlobalOptions &g = ctx.global;
    if (!g.ip.isEmpty()) {
        f.eAddrIpLect.setText(g.ip);
        f.send.linkKind = LINK_IP;
        if (!f.ConnectSocket(g.ip))
            return ctx.failure(QStringLiteral("pas de connexion au lecteur IP %1").arg(g.ip));
        return -1;
    }
    if (!g.com.isEmpty()) {
        const int com = ComNumberFor(g.com);
        if (com <= 0)
            return ctx.usageError(QStringLiteral("port série inconnu : %1").arg(g.com));
        f.send.linkKind = com;
        if (!f.OpenSerialPort(com))
            return ctx.failure(QStringLiteral("le port %1 (%2) ne s'ouvre pas")
                                   .arg(SerialPorts::nameFor(com), SerialPorts::pathFor(com)));
        return -1;
    }
    if (g.usb) {
        f.cbUSB.click();
        if (!WaitFor([&f] { return f.UsbReaderAttached() && !f.dm.TimerHidChange.enabled(); }, kUsbScanMs))
            return ctx.failure(QStringLiteral("aucun lecteur USB"));
        f.send.linkKind = LINK_USB;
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
    if (a->positionals.size() != 1)
        return ctx.usageError(QStringLiteral("send : une commande attendue, par exemple :37:00:02:00"));
    const auto bytes = ParseHexBytes(a->positionals.first(), error);
    if (!bytes)
        return ctx.usageError(QStringLiteral("send : ") + error);
    if (bytes->size() < 4)
        return ctx.usageError(QStringLiteral("send : INS, P1, P2 et P3 au moins (4 octets)"));
    const QByteArray data = bytes->mid(4);

    Engine engine(ctx);
    TfPrincipale &f = *engine.form;
    const int reader = ctx.global.reader >= 0 ? ctx.global.reader : 1;
    f.eNumLect.setText(QString::number(reader));
    if (const int failed = OpenLink(ctx, f); failed >= 0)
        return failed;

    if (!ctx.global.noSync) {
        f.Synchronise(reader);
        if (!f.send.answerOk)
            return ctx.failure(QStringLiteral("la synchronisation avec le lecteur %1 a échoué").arg(reader));
    }

    // The first frame the receive path queues after the send is the answer.
    QByteArray answer;
    const auto taken = QObject::connect(&f.dm.receivePath, &ReceivePath::frameQueued, &f, [&] {
        if (answer.isEmpty() && !f.recv.queue.isEmpty())
            answer = f.recv.queue.last();
    });
    f.eData.setText(BytesToColonHex(data));
    const quint8 p3 = quint8(bytes->at(3));
    f.SendCommand(QString::number(reader), QStringLiteral("FD"), Hex2(quint8(bytes->at(0))),
                  Hex2(quint8(bytes->at(1))), Hex2(quint8(bytes->at(2))), QString::number(p3),
                  data.isEmpty());
    QObject::disconnect(taken);

    const bool answered = !answer.isEmpty() || f.send.lastStatus != 0;
    if (!answered)
        return ctx.failure(QStringLiteral("pas de réponse du lecteur %1").arg(reader));
    const quint8 status = f.send.lastStatus;
    const QByteArray answerData = answer.size() >= 6 ? answer.mid(4, quint8(answer.at(3))) : QByteArray();
    const QString message = StatusMessage(status);
    if (ctx.global.json) {
        QJsonObject o{{"reader", reader},
                      {"status", int(status)},
                      {"success", IsSuccessStatus(status)},
                      {"message", message},
                      {"data", BytesToColonHex(answerData)},
                      {"frame", BytesToColonHex(answer)}};
        ctx.out << QJsonDocument(o).toJson(QJsonDocument::Compact) << '\n';
    } else {
        if (!answer.isEmpty())
            ctx.out << QStringLiteral("réponse : ") << BytesToColonHex(answer) << '\n';
        ctx.out << QStringLiteral("statut : $") << Hex2(status);
        if (!message.isEmpty())
            ctx.out << QStringLiteral(" (") << message << ')';
        ctx.out << '\n';
        ctx.out << QStringLiteral("données : ")
                << (answerData.isEmpty() ? QStringLiteral("(aucune)") : BytesToColonHex(answerData)) << '\n';
    }
    ctx.out.flush();
    return IsSuccessStatus(status) ? kExitOk : kExitFailed;
}

const SubcommandRegistration kSend{
    {"send", "envoie une commande au lecteur et affiche sa réponse", kUsage, RunSend}};

} // namespace

} // namespace cli
