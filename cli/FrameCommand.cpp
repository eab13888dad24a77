// readerctl frame: encode, decode, protect and unprotect frames by hand, without a reader.
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

#include "Args.h"
#include "Cli.h"
#include "FrameReport.h"
#include "platform/Settings.h"
#include "protocol/Codec.h"
#include "protocol/Conversions.h"

namespace cli {

namespace {

// Help text handed to the registration at the end of the file; its rule that instructions below
// :80 stay plain matches the ins >= 0x80 tests in protect and unprotect.
const char kUsage[] = R"(Usage : readerctl frame <action> [options] OCTETS

Actions (aucun lecteur n'est contacté) :
  encode CORPS
      trame complète (:FD, checksum, bourrage) d'un corps NUM INS P1 P2 P3 DATA
      (commande) ou NUM INS LEN DATA STATUS (réponse)
  decode [--command] TRAME
      champs d'une trame telle qu'elle passe sur la liaison (réponse par défaut,
      --command pour une commande), avec le verdict du checksum et du bourrage ;
      code de sortie 1 si la trame est fausse
  protect --session HHHH [--seed N] CORPS
      trame protégée d'une commande ; CORPS = NUM INS P1 P2 P3 DATA comme pour
      encode (P3 est recalculé) ; une instruction inférieure à :80 reste en clair ;
      pour :E0 la nouvelle session est affichée ; --seed N rend les octets
      aléatoires répétables
  unprotect --session HHHH [--command] TRAME
      retire la protection d'une réponse (ou d'une commande avec --command)
      capturée sur la liaison, avec la valeur de session HHHH (hexadécimal)

Les octets s'écrivent en hexadécimal (0111000008) ou en notation :XX (:01:11:00:00:08).
Une commande porte P3 octets de données à partir de l'instruction :80 (:A9 :03 avec P3 :20
en porte 20, :C1 :C1 en porte P3 + 1), aucune en dessous.
La clé de protection est celle des réglages (READERDESK_KEY) ; elle n'est jamais affichée.
Exemples : readerctl frame encode 0111000008  affiche  :FD:01:11:00:00:08:E8
           readerctl frame decode --command :FD:01:11:00:00:08:E8  (lecture de 8 octets de la carte)
)";

// Action list quoted by both usage errors of runFrame, for a missing and for an unknown action.
const char kActions[] = "encode, decode, protect ou unprotect";

// Renders the 16-bit session through HexByte with a width argument of 4, the HHHH form the usage
// asks for; text output, JSON and error messages all use it so they agree.
QString sessionText(quint16 session)
{
    return HexByte(session, 4);
}

void printJson(Context &ctx, const QJsonObject &object)
{
    ctx.out << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n';
}

// The global --json choice picks the report's JSON object; otherwise the aligned KEY value lines
// built by FormatFields.
void printReport(Context &ctx, const FrameReport &report)
{
    if (ctx.global.json)
        printJson(ctx, report.json);
    else
        ctx.out << FormatFields(report);
}

// Options of the action and its single OCTETS argument, or an exit code in `exit`.
std::optional<QByteArray> actionInput(Context &ctx, const QString &action, const QStringList &args,
                                      std::initializer_list<OptionSpec> specs, ParsedArgs &parsed, int &exit)
{
    QString error;
    // An option outside specs, or an option missing its value, comes back as an error text that
    // becomes a usage error prefixed with the action.
    const auto options = ParseOptions(args, specs, error);
    if (!options) {
        exit = ctx.usageError(QStringLiteral("frame %1 : %2").arg(action, error));
        return std::nullopt;
    }
    parsed = *options;
    // The octets must be one argument: ":FD:01:11" is one, but ":FD :01" typed with a space gives
    // two and is refused with the count 2.
    if (parsed.positionals.size() != 1) {
        exit = ctx.usageError(QStringLiteral("frame %1 attend une seule suite d'octets (%2 donnée(s))")
                                  .arg(action)
                                  .arg(parsed.positionals.size()));
        return std::nullopt;
    }
    // Both notations of the usage, plain hex and :XX, go through this parser; a bad digit becomes
    // a usage error.
    const auto bytes = ParseHexBytes(parsed.positionals.first(), error);
    if (!bytes)
        exit = ctx.usageError(QStringLiteral("frame %1 : %2").arg(action, error));
    return bytes;
}

std::optional<quint16> sessionOption(Context &ctx, const QString &action, const ParsedArgs &parsed, int &exit)
{
    // ParseOptions only knows that --session takes a value, so its presence is checked here for
    // protect and unprotect.
    if (!parsed.has("--session")) {
        exit =
            ctx.usageError(QStringLiteral("frame %1 : l'option --session HHHH est obligatoire").arg(action));
        return std::nullopt;
    }
    QString error;
    const auto session = ParseSession(parsed.value("--session"), error);
    if (!session)
        exit = ctx.usageError(QStringLiteral("frame %1 : %2").arg(action, error));
    return session;
}

int encode(Context &ctx, const QStringList &args)
{
    ParsedArgs parsed;
    // exit starts at kExitUsage; the helpers overwrite it with the code of the error they report,
    // and it is returned only when they fail.
    int exit = kExitUsage;
    // Empty specs: encode takes no option at all, so any option is a usage error.
    const auto body = actionInput(ctx, "encode", args, {}, parsed, exit);
    if (!body)
        return exit;
    // EncodeFrame adds the start byte, checksum and stuffing to the body; with the usage example,
    // 0111000008 gives :FD:01:11:00:00:08:E8.
    const QString frame = BytesToColonHex(EncodeFrame(*body));
    if (ctx.global.json)
        printJson(ctx, {{"body", BytesToColonHex(*body)}, {"frame", frame}});
    else
        ctx.out << frame << '\n';
    return kExitOk;
}

int decode(Context &ctx, const QStringList &args)
{
    ParsedArgs parsed;
    int exit = kExitUsage;
    const auto raw = actionInput(ctx, "decode", args, {{"--command", false}}, parsed, exit);
    if (!raw)
        return exit;
    const FrameReport report = DescribeWireFrame(*raw, parsed.has("--command"));
    printReport(ctx, report);
    // An invalid frame still has its report printed first; ctx.failure then reports the one-line
    // problem and gives the failure exit.
    return report.valid ? kExitOk : ctx.failure(report.problem);
}

int protect(Context &ctx, const QStringList &args)
{
    ParsedArgs parsed;
    int exit = kExitUsage;
    const auto body =
        actionInput(ctx, "protect", args, {{"--session", true}, {"--seed", true}}, parsed, exit);
    if (!body)
        return exit;
    const auto start = sessionOption(ctx, "protect", parsed, exit);
    if (!start)
        return exit;
    // A seeded source when --seed is given, so the same body, session and seed give the same
    // protected bytes; otherwise SystemRandom.
    std::unique_ptr<RandomSource> random;
    if (parsed.has("--seed")) {
        QString error;
        const auto seed = ParseUnsigned(parsed.value("--seed"), error);
        if (!seed)
            return ctx.usageError(QStringLiteral("frame protect : --seed : %1").arg(error));
        random = std::make_unique<SeededRandom>(*seed);
    } else {
        random = std::make_unique<SystemRandom>();
    }
    // The length check comes after option parsing, so a bad --session or --seed is reported first;
    // NUM INS P1 P2 P3 are 5 bytes, any more are DATA.
    if (body->size() < 5)
        return ctx.usageError(
            QStringLiteral("frame protect : corps trop court (%1 octets) : NUM INS P1 P2 P3 [DATA] attendus")
                .arg(body->size()));
    const quint8 ins = quint8(body->at(1));
    const bool protects = ins >= 0x80;
    // The data limit applies only to protected instructions other than kInsSync; a 9-byte body
    // carries 9 - 5 = 4 data bytes.
    if (protects && ins != kInsSync && body->size() - 5 > kMaxProtectedCommandData)
        return ctx.usageError(
            QStringLiteral("frame protect : %1 octets de données, une commande protégée en porte %2 au plus")
                .arg(body->size() - 5)
                .arg(kMaxProtectedCommandData));

    // ProtectCommand gets this copy as an lvalue and may change it; a change is detected by
    // comparing with *start and shown as the new session.
    quint16 session = *start;
    // NUM is cut off before protection and put back in front of the result below, then EncodeFrame
    // adds the framing; the key comes from the settings and is never printed.
    const QByteArray command = ProtectCommand(body->mid(1), session, ToolSettings::current().key, *random);
    const QString frame = BytesToColonHex(EncodeFrame(body->left(1) + command));
    // Instructions below 0x80 still go through ProtectCommand; this note only tells the user the
    // result is a plain frame.
    if (!protects)
        ctx.note(QStringLiteral("l'instruction %1 n'est jamais protégée (inférieure à :80) : trame en clair")
                     .arg(BytesToColonHex(body->mid(1, 1))));
    if (ctx.global.json) {
        // JSON always carries the session, changed or not; text output shows a SESSION line only
        // when it changed.
        printJson(ctx, {{"frame", frame}, {"protected", protects}, {"session", sessionText(session)}});
    } else {
        ctx.out << frame << '\n';
        if (session != *start)
            ctx.out << "SESSION  " << sessionText(session) << '\n';
    }
    return kExitOk;
}

int unprotect(Context &ctx, const QStringList &args)
{
    ParsedArgs parsed;
    int exit = kExitUsage;
    const auto raw =
        actionInput(ctx, "unprotect", args, {{"--session", true}, {"--command", false}}, parsed, exit);
    if (!raw)
        return exit;
    const auto session = sessionOption(ctx, "unprotect", parsed, exit);
    if (!session)
        return exit;
    const bool isCommand = parsed.has("--command");
    // The raw frame must scan as valid before any key is used; otherwise the decode report
    // explains what is wrong and the command fails.
    const AnswerScan scan = isCommand ? ScanCommand(*raw) : ScanAnswer(*raw);
    if (scan.state != AnswerScan::State::Valid) {
        const FrameReport report = DescribeWireFrame(*raw, isCommand);
        printReport(ctx, report);
        return ctx.failure(report.problem);
    }
    const CipherKey &key = ToolSettings::current().key;
    // scan.frame is unstuffed: index 0 is the start byte, 1 NUM, 2 INS, 3 LEN for an answer or P1
    // for a command, and the last byte is the checksum.
    QByteArray frame = scan.frame;
    const quint8 ins = quint8(frame[2]);
    const QString sessionHex = sessionText(*session);

    FrameReport report;
    if (!isCommand) {
        // These two answer forms are shown field by field as captured and still exit 0, with no
        // session check.
        if (quint8(frame[3]) == 0 || ins == kInsUnprotectedAnswer) {
            ctx.note(
                QStringLiteral("cette réponse n'est jamais protégée (LEN 0 ou INS :18) : champs tels quels"));
            printReport(ctx, DescribePlainFrame(frame, false));
            return kExitOk;
        }
        // UnprotectAnswer rewrites frame in place; a false result means the protection check
        // failed, which the message puts down to the session or the key.
        if (!UnprotectAnswer(frame, *session, key))
            return ctx.failure(
                QStringLiteral(
                    "contrôle de protection faux avec la session %1 : mauvaise session ou mauvaise clé")
                    .arg(sessionHex));
        report = DescribePlainFrame(frame, false);
    } else {
        if (ins < 0x80) {
            ctx.note(QStringLiteral(
                         "l'instruction %1 n'est jamais protégée (inférieure à :80) : champs tels quels")
                         .arg(BytesToColonHex(frame.mid(2, 1))));
            printReport(ctx, DescribePlainFrame(frame, true));
            return kExitOk;
        }
        // Bytes from INS up to, not including, the checksum: a 10-byte frame gives mid(2, 7),
        // leaving out the start byte, NUM and CHK.
        QByteArray command = frame.mid(2, frame.size() - 3);
        // Passed by reference so UnprotectCommand can set the session a sync command establishes;
        // the --session value itself stays for the messages.
        quint16 readerSession = *session;
        if (!UnprotectCommand(command, readerSession, key))
            return ctx.failure(
                QStringLiteral("commande illisible avec la session %1 : mauvaise session, mauvaise "
                               "clé ou partie protégée mal formée")
                    .arg(sessionHex));
        // Start byte and NUM are put back in front so describeFields finds NUM and INS at indexes
        // 1 and 2.
        report = DescribePlainFrame(frame.left(2) + command, true);
        if (ins == kInsSync) {
            report.fields.append(
                {"SESSION", sessionText(readerSession) + QStringLiteral(" (nouvelle session)")});
            report.json["newSession"] = sessionText(readerSession);
        }
    }
    // A sync command is checked against a constant rather than the session, hence its own wording.
    report.fields.append({"PROTECTION", isCommand && ins == kInsSync
                                            ? QStringLiteral("vérifiée (constante de synchronisation)")
                                            : QStringLiteral("vérifiée avec la session %1").arg(sessionHex)});
    report.json["session"] = sessionHex;
    printReport(ctx, report);
    return kExitOk;
}

int runFrame(Context &ctx)
{
    if (ctx.args.isEmpty())
        return ctx.usageError(QStringLiteral("frame : action manquante (%1)").arg(QLatin1String(kActions)));
    const QString action = ctx.args.first();
    const QStringList rest = ctx.args.mid(1);
    if (action == "encode")
        return encode(ctx, rest);
    if (action == "decode")
        return decode(ctx, rest);
    if (action == "protect")
        return protect(ctx, rest);
    if (action == "unprotect")
        return unprotect(ctx, rest);
    return ctx.usageError(
        QStringLiteral("frame : action inconnue : %1 (%2)").arg(action, QLatin1String(kActions)));
}

// Namespace-scope object, so its constructor runs during static initialization and hands the name,
// summary, usage and runFrame to SubcommandRegistration.
const SubcommandRegistration registration(
    {"frame", "encoder, décoder, protéger ou déprotéger une trame (sans lecteur)", kUsage, runFrame});

} // namespace

} // namespace cli
