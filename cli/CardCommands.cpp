// readerctl card: the table of the card subcommands, what they share, and the simple ones
// (presence, full read, locker reset, card reset, the reader's own encoding).
#include "CardCommands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include "cards/CardData.h"
#include "cards/CardDump.h"
#include "cards/CardsPanel.h"
#include "cards/ConfigCard.h"
#include "protocol/Conversions.h"
#include "protocol/Tables.h"
#include "shell/TfPrincipale.h"

namespace cli {

namespace {

// Shown for "card --help". Its list of subcommands and old option names is written by hand, so it
// must follow kEntries and the alias table when either changes.
const char kUsage[] =
    R"(Usage : readerctl card SOUS-COMMANDE (--ip ADRESSE | --com PORT | --usb) [--reader N] [options]

Les cartes posées sur le lecteur, comme dans l'onglet « Carte Client/Admin » et la grille
« Carte complète ».
  present [--time S]            carte présente ? (--time : attend une carte S secondes)
  read                          lit les 256 octets de la carte (16 blocs de 16 octets)
  dump [--out FICHIER] [--format F]
                                lit la carte et l'écrit en dump (F : txt, csv, bin, eml,
                                json ; txt par défaut ou d'après le nom du fichier)
  write FICHIER [--format F] [--yes]
                                écrit les 256 octets d'un dump sur la carte
  load FICHIER [--format F] [--out SORTIE] [--out-format F]
                                vérifie et affiche un dump (sans lecteur), le convertit
  client-read                   lit la carte client (nom, prénom, accès, date, séances)
  client-write [--points P] [--index N] [--access TEXTE] [--end AAAA-MM-JJ[THH:MM]]
               [--sessions N] [--last-name TEXTE] [--first-name TEXTE]
                                écrit la carte client (les champs absents sont écrits vides)
  admin --code NNNN [--type douches|placard|armoire]
                                écrit une carte administrateur
  locker-reset                  remet le casier de la carte à zéro (« RAZ Casier »)
  erase                         efface une carte Mifare (« Raz »)
  reader-encode, reader-unencode
                                le lecteur encode (ou désencode) la carte Mifare avec ses clés
  config-card [--number N] [--app 1-4] [--type 1-4] [--centre NNNN] [--points P]
              [--release MN] [--options LISTE] [--mapping V] [--version V]
                                crée une carte de configuration (« Créer carte »)
  encode-mf --centre C --count N
                                encode N cartes Mifare vierges pour le centre C, l'une après
                                l'autre (Ctrl+C arrête)
  watch [--count N] [--action aucune|ok|nok] [--card-id] [--check-indices] [--locker]
        [--fix-points]          affiche chaque événement de carte jusqu'à Ctrl+C (ou N
                                événements) ; une ligne, ou un objet JSON, par événement
Anciens noms acceptés : --wait (--time), --indice (--index), --acces (--access), --fin (--end),
--seances (--sessions), --nom (--last-name), --prenom (--first-name), --numero (--number),
--appli (--app), --liberation (--release).
Code de sortie : 0 succès, 1 pas de carte, lecteur muet ou commande refusée, 2 erreur de
saisie, 130 interrompu (Ctrl+C).
)";

// Pairs a subcommand's name with the function that runs it, given only that subcommand's own
// arguments.
struct Entry {
    const char *name;
    int (*run)(Context &);
};

// RunCard scans this table in order and compares names exactly. A name listed twice would only
// ever reach its first entry.
const Entry kEntries[] = {
    {"present", card::Present},
    {"read", card::Read},
    {"dump", card::Dump},
    {"write", card::Write},
    {"load", card::Load},
    {"client-read", card::ClientRead},
    {"client-write", card::ClientWrite},
    {"admin", card::Admin},
    {"locker-reset", card::LockerReset},
    {"erase", card::Erase},
    {"reader-encode", card::ReaderEncode},
    {"reader-unencode", card::ReaderUnencode},
    {"config-card", card::ConfigCard},
    {"encode-mf", card::EncodeMf},
    {"watch", card::Watch},
};

// Dispatches on the first argument. The chosen subcommand gets a Context whose args no longer hold
// the subcommand's name.
int RunCard(Context &ctx)
{
    if (ctx.args.isEmpty())
        return ctx.usageError(
            QStringLiteral("card : une sous-commande est attendue (readerctl card --help)"));
    const QString name = ctx.args.first();
    for (const Entry &e : kEntries) {
        if (name == QLatin1String(e.name)) {
            // Global options and both streams are shared; only the args shrink. For example, "dump
            // --out x.txt" reaches Dump as ["--out", "x.txt"].
            Context sub{ctx.global, ctx.args.mid(1), ctx.out, ctx.err};
            return e.run(sub);
        }
    }
    return ctx.usageError(QStringLiteral("card : sous-commande inconnue : %1").arg(name));
}

// A namespace-scope object, built at static initialisation from the command's name, one-line
// description, usage text and RunCard.
const SubcommandRegistration registration({"card",
                                           "cartes : lecture, écriture, dumps, cartes client, admin, "
                                           "configuration, encodage, événements",
                                           kUsage, RunCard});

} // namespace

namespace card {

// Wraps ParseOptions so that every error of a card subcommand starts with "card NAME : ". It also
// enforces a limit on positionals.
std::optional<ParsedArgs> Options(Context &ctx, const char *command, std::initializer_list<OptionSpec> specs,
                                  int &exit, int maxPositionals)
{
    QString error;
    auto a = ParseOptions(ctx.args, specs, error);
    const QString prefix = QStringLiteral("card %1 : ").arg(QLatin1String(command));
    if (!a) {
        exit = ctx.usageError(prefix + error);
        return std::nullopt;
    }
    // Only the last extra positional is named. For example, write with two files (limit 1) reports
    // the second file.
    if (a->positionals.size() > maxPositionals) {
        exit = ctx.usageError(prefix + QStringLiteral("argument inattendu : %1").arg(a->positionals.last()));
        return std::nullopt;
    }
    return a;
}

// logCtx_ sends both its out and err streams to ctx.err, so the engine's log lines and questions
// never mix with results on stdout. logCtx_ is declared before session_, so it is built first;
// session_ gets it already constructed.
CardSession::CardSession(Context &ctx, bool assumeYes)
    : logCtx_{ctx.global, ctx.args, ctx.err, ctx.err},
      session_(logCtx_, assumeYes)
{
}

int CardSession::open()
{
    return session_.open();
}

// A card that is present returns kExitOk even when some blocks failed. Callers must still check
// result.ok and result.failedBlocks.
int CardSession::readWholeCard(cards::FullCardResult &result)
{
    if (const int opened = open(); opened != kExitOk)
        return opened;
    result = cards().ReadWholeCard();
    return result.present ? kExitOk : logCtx_.failure(result.reason);
}

// The panel belongs to the session's form and lives only as long as this CardSession.
cards::CardsPanel &CardSession::cards()
{
    return session_.form().cards;
}

// Flushes at once, so a script reading a pipe gets the whole document without waiting for the
// process to end.
void Print(Context &ctx, const QJsonObject &object)
{
    ctx.out << QJsonDocument(object).toJson(QJsonDocument::Indented);
    ctx.out.flush();
}

// One line per 16-byte block: "$", the block's offset in hex, a space, then its bytes separated by
// spaces. Block 3, for example, starts "$30". The function expects a 256-byte image; a shorter one
// gives short or empty lines.
QString ImageLines(const QByteArray &image)
{
    QString text;
    for (int b = 0; b < 16; ++b)
        text += u'$' + HexByte(b * 16) + QStringLiteral(" ") +
                BytesToSeparatedHex(image.mid(b * 16, 16), u' ') + u'\n';
    return text;
}

// "serial" is the first cards::kSerialSize bytes. "image" is the whole card as one upper-case hex
// string. "blocks" holds 16 strings of 32 hex digits each.
QJsonObject ImageJson(const QByteArray &image)
{
    QJsonArray blocks;
    for (int b = 0; b < 16; ++b)
        blocks.append(QString::fromLatin1(image.mid(b * 16, 16).toHex().toUpper()));
    return {{"serial", QString::fromLatin1(image.left(cards::kSerialSize).toHex().toUpper())},
            {"image", QString::fromLatin1(image.toHex().toUpper())},
            {"blocks", blocks}};
}

int Fail(Context &ctx, const engine::Verdict &verdict)
{
    // With --json the failure is the document too: a script reads it where it reads results.
    if (ctx.global.json)
        Print(ctx, {{"ok", false}, {"error", verdict.reason}});
    return ctx.failure(verdict.reason);
}

// Checks once, or waits up to --time seconds (1 to 3600) for a card. A wait of 0 means a single
// check.
int Present(Context &ctx)
{
    int exit = kExitOk;
    const auto a = Options(ctx, "present", {{"--time", true}}, exit);
    if (!a)
        return exit;
    int wait = 0;
    if (a->has("--time")) {
        const auto n = Number(ctx, QStringLiteral("attente"), a->value("--time"), 1, 3600, exit);
        if (!n)
            return exit;
        wait = *n;
    }
    CardSession s(ctx, true);
    if (const int opened = s.open(); opened != kExitOk)
        return opened;
    cards::CardsPanel &c = s.cards();
    // "No card" is a normal answer, marked by noCard. Only a reader refusal or silence leaves both
    // ok and noCard false.
    const cards::CardPresence presence = wait > 0 ? c.WaitCardPresent(wait) : c.CheckCardPresent();
    // No card is an answer of the reader: said on stdout; a refusal or no answer is a failure.
    if (!presence.ok && !presence.noCard)
        return Fail(ctx, presence);
    // The JSON document is printed whether or not a card is there; "present" tells which.
    if (ctx.global.json) {
        Print(ctx, {{"present", presence.ok}, {"status", int(presence.status)}, {"type", presence.type}});
    } else if (presence.ok) {
        ctx.out << QStringLiteral("carte présente (statut $%1%2)")
                       .arg(HexByte(presence.status),
                            presence.type.isEmpty() ? QString() : QStringLiteral(", ") + presence.type)
                << Qt::endl;
    } else {
        ctx.out << QStringLiteral("pas de carte") << Qt::endl;
    }
    // No card still ends with a failure code after the answer is printed, so scripts can test the
    // exit status alone.
    return presence.ok ? kExitOk : ctx.failure(presence.reason);
}

int Read(Context &ctx)
{
    int exit = kExitOk;
    if (!Options(ctx, "read", {}, exit))
        return exit;
    CardSession s(ctx, true);
    cards::FullCardResult r;
    // When no card is present, readWholeCard has already printed the reason; its code is returned
    // as is.
    if (const int read = s.readWholeCard(r); read != kExitOk)
        return read;
    const QByteArray &image = r.image;
    if (ctx.global.json) {
        QJsonObject o = ImageJson(image);
        QJsonArray failed;
        // Failed block numbers are turned into byte offsets, so block 2 shows as 32, matching the
        // "$20" of the text form.
        for (int b : r.failedBlocks)
            failed.append(b * 16);
        o.insert("failedBlocks", failed);
        o.insert("ms", r.ms);
        o.insert("check", cards::CheckIndicator(image).text);
        Print(ctx, o);
    } else {
        ctx.out << ImageLines(image);
        ctx.out.flush();
    }
    // A partial read still prints the image, including its unread blocks, and then fails with the
    // reason.
    return r.ok ? kExitOk : Fail(ctx, r);
}

int LockerReset(Context &ctx)
{
    int exit = kExitOk;
    if (!Options(ctx, "locker-reset", {}, exit))
        return exit;
    CardSession s(ctx, true);
    if (const int opened = s.open(); opened != kExitOk)
        return opened;
    // The JSON form gives the locker value after the reset and the raw locker block in hex.
    const cards::LockerReset reset = s.cards().ResetLocker();
    if (!reset.ok)
        return Fail(ctx, reset);
    if (ctx.global.json)
        Print(ctx, {{"locker", reset.lockerAfter},
                    {"block", QString::fromLatin1(reset.lockerBlock.toHex().toUpper())}});
    else
        ctx.out << QStringLiteral("casier remis à zéro") << Qt::endl;
    return kExitOk;
}

int Erase(Context &ctx)
{
    int exit = kExitOk;
    if (!Options(ctx, "erase", {}, exit))
        return exit;
    CardSession s(ctx, true);
    if (const int opened = s.open(); opened != kExitOk)
        return opened;
    const cards::CardErase erased = s.cards().EraseCard();
    if (!erased.ok)
        return Fail(ctx, erased);
    if (ctx.global.json)
        Print(ctx, {{"erased", true}});
    else
        ctx.out << QStringLiteral("carte effacée") << Qt::endl;
    return kExitOk;
}

namespace {

// Shared by reader-encode and reader-unencode. `name` only prefixes the error texts; `encode`
// chooses the direction passed to EncodeOnReader.
int ReaderEncoding(Context &ctx, const char *name, bool encode)
{
    int exit = kExitOk;
    if (!Options(ctx, name, {}, exit))
        return exit;
    CardSession s(ctx, true);
    if (const int opened = s.open(); opened != kExitOk)
        return opened;
    const cards::ReaderEncoding job = s.cards().EncodeOnReader(encode);
    if (!job.ok)
        return Fail(ctx, job);
    if (ctx.global.json)
        Print(ctx, {{"status", int(job.status)}});
    else
        ctx.out << QStringLiteral("ok") << Qt::endl;
    return kExitOk;
}

} // namespace

int ReaderEncode(Context &ctx)
{
    return ReaderEncoding(ctx, "reader-encode", true);
}

int ReaderUnencode(Context &ctx)
{
    return ReaderEncoding(ctx, "reader-unencode", false);
}

} // namespace card

} // namespace cli
