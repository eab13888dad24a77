// readerctl number, centres, wifi, ble: the reader's number (with a card), its authorised
// centres, its Wi-Fi credentials and its Bluetooth levels, as the window writes them.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

#include "Args.h"
#include "Cli.h"
#include "ReaderSession.h"
#include "shell/TfPrincipale.h"

namespace cli {

namespace {

// The password is one line; a Wi-Fi password has at most 63 characters, nothing beyond this
// is read.
constexpr qint64 kMaxPasswordLine = 1024;

const char kNumberUsage[] = R"(Usage : readerctl number (--ip ADRESSE | --com PORT | --usb) [--reader N] NOUVEAU

Donne le numéro NOUVEAU au lecteur auquel on présente une carte (bouton « Numéroter ») :
1 à 128 pour un lecteur, 129 à 252 pour l'antenne active du lecteur NOUVEAU - 128. Le
lecteur attend la carte (« Passez une carte »), puis un listage suit.
Code de sortie : 0 lecteur numéroté, 1 pas de carte ou numéro refusé, 2 erreur de saisie.
)";

const char kCentresUsage[] =
    R"(Usage : readerctl centres (--ip ADRESSE | --com PORT | --usb) [--reader N] write CENTRE... | clear

write : écrit la liste des centres autorisés (chaque CENTRE en quatre chiffres hexadécimaux,
        120 au plus), comme « Ecrire » à côté de la liste ;
clear : efface la liste du lecteur (« RAZ »).
Code de sortie : 0 le lecteur a accepté, 1 sinon, 2 erreur de saisie.
)";

const char kWifiUsage[] =
    R"(Usage : readerctl wifi (--ip ADRESSE | --com PORT | --usb) [--reader N] SSID [--password-file FICHIER]

Écrit les identifiants Wi-Fi du lecteur (version 6, « Définir SSID (v6) »). Le mot de passe
est lu dans FICHIER (première ligne) ou demandé sur le terminal, jamais sur la ligne de
commande ; il n'apparaît dans aucun journal.
Code de sortie : 0 le lecteur a accepté, 1 sinon, 2 erreur de saisie.
)";

const char kBleUsage[] =
    R"(Usage : readerctl ble (--ip ADRESSE | --com PORT | --usb) [--reader N] get | set (HAUT [BAS] | --range R) [--json]

get : lit les niveaux Bluetooth (page 8, par le relais A6 pour un gros/aa) ;
set : écrit le niveau haut (détection) HAUT et le niveau bas (oubli) BAS, 0 à 255 ; sans
      BAS, HAUT - 5. Avec --range R (1 à 10), HAUT = (11 - R)² + 74.
Code de sortie : 0 le lecteur a accepté, 1 sinon, 2 erreur de saisie.
)";

int RunNumber(Context &ctx)
{
    int exit = kExitOk;
    if (ctx.args.size() != 1)
        return ctx.usageError(QStringLiteral("number : un nouveau numéro, et un seul"));
    const auto number = Number(ctx, QStringLiteral("numéro"), ctx.args.first(), 1, 252, exit);
    if (!number)
        return exit;
    ReaderSession session(ctx, true);
    if (const int opened = session.open(); opened != kExitOk)
        return opened;
    session.dialogs().push(ui::ScriptedAnswer::withText(QString::number(*number)));
    if (!session.form().config.bNumClick())
        return ctx.failure(QStringLiteral("number : le lecteur n'a pas été numéroté"));
    ctx.out << "lecteur numéroté\t" << *number << Qt::endl;
    return kExitOk;
}

int RunCentres(Context &ctx)
{
    const QString action = ctx.args.value(0);
    const QStringList centres = ctx.args.mid(1);
    if (action == QLatin1String("clear")) {
        if (!centres.isEmpty())
            return ctx.usageError(QStringLiteral("centres clear : argument inattendu : %1").arg(centres.first()));
    } else if (action == QLatin1String("write")) {
        static const QRegularExpression code(QStringLiteral("^[0-9A-Fa-f]{4}$"));
        if (centres.isEmpty())
            return ctx.usageError(QStringLiteral("centres write : au moins un centre"));
        for (const QString &c : centres)
            if (!code.match(c).hasMatch())
                return ctx.usageError(QStringLiteral("centres write : centre invalide : %1 (quatre chiffres "
                                                     "hexadécimaux)")
                                          .arg(c));
    } else {
        return ctx.usageError(QStringLiteral("centres : write ou clear attendu"));
    }
    ReaderSession session(ctx, true);
    if (const int opened = session.open(); opened != kExitOk)
        return opened;
    config::ConfigPanel &c = session.form().config;
    const bool clear = action == QLatin1String("clear");
    if (!clear)
        c.mCentres.setText(centres.join(QStringLiteral("\r\n")).toUpper());
    if (!c.WriteCentres(clear))
        return ctx.failure(QStringLiteral("centres : le lecteur n'a pas accepté la liste"));
    ctx.out << (clear ? QStringLiteral("centres effacés") : QStringLiteral("centres écrits\t%1").arg(centres.size()))
            << Qt::endl;
    return kExitOk;
}

// One line typed on the terminal without echo (or read from a pipe).
std::optional<QString> ReadSecret(Context &ctx, const QString &prompt)
{
    const bool tty = isatty(STDIN_FILENO);
    termios saved{};
    if (tty) {
        ctx.err << prompt << Qt::flush;
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QFile in;
    std::optional<QString> line;
    if (in.open(stdin, QIODevice::ReadOnly)) {
        const QByteArray bytes = in.readLine(kMaxPasswordLine);
        if (!bytes.isEmpty())
            line = QString::fromUtf8(bytes).remove(u'\n').remove(u'\r');
    }
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        ctx.err << Qt::endl;
    }
    return line;
}

int RunWifi(Context &ctx)
{
    QString error;
    const auto a = ParseOptions(ctx.args, {{"--password-file", true}}, error);
    if (!a)
        return ctx.usageError(QStringLiteral("wifi : ") + error);
    if (a->positionals.size() != 1)
        return ctx.usageError(QStringLiteral("wifi : un SSID, et un seul (le mot de passe n'est jamais sur la "
                                             "ligne de commande)"));
    const QString ssid = a->positionals.first().trimmed();
    QString password;
    if (a->has("--password-file")) {
        QFile file(a->value("--password-file"));
        if (!file.open(QIODevice::ReadOnly))
            return ctx.usageError(QStringLiteral("wifi : fichier illisible : %1").arg(a->value("--password-file")));
        password = QString::fromUtf8(file.readLine(kMaxPasswordLine)).remove(u'\n').remove(u'\r');
    } else {
        const auto typed = ReadSecret(ctx, QStringLiteral("Mot de passe Wi-Fi : "));
        if (!typed)
            return ctx.usageError(QStringLiteral("wifi : mot de passe non saisi"));
        password = *typed;
    }
    if (ssid.isEmpty() || password.trimmed().isEmpty())
        return ctx.usageError(QStringLiteral("wifi : SSID et mot de passe non vides"));
    ReaderSession session(ctx, true);
    if (const int opened = session.open(); opened != kExitOk)
        return opened;
    config::ConfigPanel &c = session.form().config;
    c.edtSSID.setText(ssid);
    c.edtPassword.setText(password);
    const bool ok = c.Label39Click();
    c.edtPassword.setText(QString());
    if (!ok)
        return ctx.failure(QStringLiteral("wifi : le lecteur n'a pas accepté les identifiants"));
    ctx.out << "identifiants Wi-Fi écrits\t" << ssid << Qt::endl;
    return kExitOk;
}

int RunBle(Context &ctx)
{
    int exit = kExitOk;
    QString error;
    const auto a = ParseOptions(ctx.args, {{"--range", true}}, error);
    if (!a)
        return ctx.usageError(QStringLiteral("ble : ") + error);
    const QString action = a->positionals.value(0);
    const QStringList values = a->positionals.mid(1);
    std::optional<int> high, low, range;
    if (action == QLatin1String("get")) {
        if (!values.isEmpty() || a->has("--range"))
            return ctx.usageError(QStringLiteral("ble get : argument inattendu"));
    } else if (action == QLatin1String("set")) {
        if (a->has("--range")) {
            if (!values.isEmpty())
                return ctx.usageError(QStringLiteral("ble set : --range ou des niveaux, pas les deux"));
            if (!(range = Number(ctx, QStringLiteral("portée"), a->value("--range"), 1, 10, exit)))
                return exit;
        } else {
            if (values.isEmpty() || values.size() > 2)
                return ctx.usageError(QStringLiteral("ble set : HAUT [BAS] ou --range R"));
            if (!(high = Number(ctx, QStringLiteral("niveau haut"), values[0], 0, 255, exit)))
                return exit;
            if (values.size() == 2 && !(low = Number(ctx, QStringLiteral("niveau bas"), values[1], 0, 255, exit)))
                return exit;
        }
    } else {
        return ctx.usageError(QStringLiteral("ble : get ou set attendu"));
    }
    ReaderSession session(ctx, true);
    if (const int opened = session.open(ReaderSession::Need::Readout); opened != kExitOk)
        return opened;
    config::ConfigPanel &c = session.form().config;
    if (action == QLatin1String("get")) {
        c.btnGetLevelBLEClick();
        if (!session.form().links.lastAnswer().ok)
            return ctx.failure(QStringLiteral("ble : le lecteur n'a pas donné ses niveaux"));
    } else {
        if (range)
            c.JvTrackBar1.setValue(*range), c.JvTrackBar1Change();
        else
            c.bleHigh.setValue(*high);
        c.jvSpinBLE_HChange();
        if (low)
            c.bleLow.setValue(*low);
        c.jvSpinBLE_LChange();
        if (!c.btnSetLevelBLEAAClick())
            return ctx.failure(QStringLiteral("ble : le lecteur n'a pas accepté les niveaux"));
    }
    if (ctx.global.json) {
        QJsonObject o;
        o[QStringLiteral("high")] = c.bleHigh.value();
        o[QStringLiteral("low")] = c.bleLow.value();
        ctx.out << QJsonDocument(o).toJson(QJsonDocument::Compact) << Qt::endl;
    } else {
        ctx.out << "haut\t" << c.bleHigh.value() << '\t' << c.Label43.caption() << "\nbas\t" << c.bleLow.value()
                << '\t' << c.Label44.caption() << Qt::endl;
    }
    return kExitOk;
}

const SubcommandRegistration numberCommand({"number", "numéroter un lecteur avec une carte", kNumberUsage,
                                            RunNumber});
const SubcommandRegistration centresCommand({"centres", "écrire ou effacer les centres autorisés", kCentresUsage,
                                             RunCentres});
const SubcommandRegistration wifiCommand({"wifi", "écrire les identifiants Wi-Fi d'un lecteur", kWifiUsage,
                                          RunWifi});
const SubcommandRegistration bleCommand({"ble", "lire ou écrire les niveaux Bluetooth", kBleUsage, RunBle});

} // namespace

} // namespace cli
