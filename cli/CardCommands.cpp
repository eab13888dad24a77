// readerctl card: the table of the card subcommands, what they share, and the simple ones
// (presence, full read, locker reset, card reset, the reader's own encoding).
#include "CardCommands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include "cards/CardData.h"
#include "cards/CardDump.h"
#include "protocol/Conversions.h"
#include "protocol/Tables.h"
#include "shell/TfPrincipale.h"

namespace cli {

namespace {

const char kUsage[] =
    R"(Usage : readerctl card SOUS-COMMANDE (--ip ADRESSE | --com PORT | --usb) [--reader N] [options]

Les cartes posées sur le lecteur, comme dans l'onglet « Carte Client/Admin » et la grille
« Carte complète ».
  present [--wait S]            carte présente ? (--wait : attend une carte S secondes)
  read                          lit les 256 octets de la carte (16 blocs de 16 octets)
  dump [--out FICHIER] [--format F]
                                lit la carte et l'écrit en dump (F : txt, csv, bin, eml,
                                json ; txt par défaut ou d'après le nom du fichier)
  write FICHIER [--format F] [--yes]
                                écrit les 256 octets d'un dump sur la carte
  load FICHIER [--format F] [--out SORTIE] [--out-format F]
                                vérifie et affiche un dump (sans lecteur), le convertit
  client-read                   lit la carte client (nom, prénom, accès, date, séances)
  client-write [--points P] [--indice N] [--acces TEXTE] [--fin AAAA-MM-JJ[THH:MM]]
               [--seances N] [--nom TEXTE] [--prenom TEXTE]
                                écrit la carte client (les champs absents sont écrits vides)
  admin --code NNNN [--type douches|placard|armoire]
                                écrit une carte administrateur
  locker-reset                  remet le casier de la carte à zéro (« RAZ Casier »)
  erase                         efface une carte Mifare (« Raz »)
  reader-encode, reader-unencode
                                le lecteur encode (ou désencode) la carte Mifare avec ses clés
  config-card [--numero N] [--appli 1-4] [--type 1-4] [--centre NNNN] [--points P]
              [--liberation MN] [--options LISTE] [--mapping V] [--version V]
                                crée une carte de configuration (« Créer carte »)
  encode-mf --centre C --count N
                                encode N cartes Mifare vierges pour le centre C, l'une après
                                l'autre (Ctrl+C arrête)
  watch [--count N] [--action aucune|ok|nok] [--card-id] [--check-indices] [--locker]
        [--fix-points]          affiche chaque événement de carte jusqu'à Ctrl+C (ou N
                                événements) ; une ligne, ou un objet JSON, par événement
Code de sortie : 0 succès, 1 pas de carte, lecteur muet ou commande refusée, 2 erreur de
saisie.
)";

struct Entry {
    const char *name;
    int (*run)(Context &);
};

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

int RunCard(Context &ctx)
{
    if (ctx.args.isEmpty())
        return ctx.usageError(
            QStringLiteral("card : une sous-commande est attendue (readerctl card --help)"));
    const QString name = ctx.args.first();
    for (const Entry &e : kEntries) {
        if (name == QLatin1String(e.name)) {
            Context sub{ctx.global, ctx.args.mid(1), ctx.out, ctx.err};
            return e.run(sub);
        }
    }
    return ctx.usageError(QStringLiteral("card : sous-commande inconnue : %1").arg(name));
}

const SubcommandRegistration registration({"card",
                                           "cartes : lecture, écriture, dumps, cartes client, admin, "
                                           "configuration, encodage, événements",
                                           kUsage, RunCard});

} // namespace

namespace card {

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
    if (a->positionals.size() > maxPositionals) {
        exit = ctx.usageError(prefix + QStringLiteral("argument inattendu : %1").arg(a->positionals.last()));
        return std::nullopt;
    }
    return a;
}

CardSession::CardSession(Context &ctx, bool assumeYes)
    : logCtx_{ctx.global, ctx.args, ctx.err, ctx.err},
      session_(logCtx_, assumeYes)
{
}

int CardSession::open()
{
    return session_.open();
}

int CardSession::readWholeCard(cards::FullCardResult &result)
{
    if (const int opened = open(); opened != kExitOk)
        return opened;
    result = cards().bReadFullCardClick();
    return result.present ? kExitOk : logCtx_.failure(QStringLiteral("aucune carte présente"));
}

cards::CardsPanel &CardSession::cards()
{
    return session_.form().cards;
}

void Print(Context &ctx, const QJsonObject &object)
{
    ctx.out << QJsonDocument(object).toJson(QJsonDocument::Indented);
    ctx.out.flush();
}

QString ImageLines(const QByteArray &image)
{
    QString text;
    for (int b = 0; b < 16; ++b)
        text += u'$' + HexByte(b * 16) + QStringLiteral(" ") +
                BytesToSeparatedHex(image.mid(b * 16, 16), u' ') + u'\n';
    return text;
}

QJsonObject ImageJson(const QByteArray &image)
{
    QJsonArray blocks;
    for (int b = 0; b < 16; ++b)
        blocks.append(QString::fromLatin1(image.mid(b * 16, 16).toHex().toUpper()));
    return {{"serial", QString::fromLatin1(image.left(cards::kSerialSize).toHex().toUpper())},
            {"image", QString::fromLatin1(image.toHex().toUpper())},
            {"blocks", blocks}};
}

int Present(Context &ctx)
{
    int exit = kExitOk;
    const auto a = Options(ctx, "present", {{"--wait", true}}, exit);
    if (!a)
        return exit;
    int wait = 0;
    if (a->has("--wait")) {
        const auto n = Number(ctx, QStringLiteral("attente"), a->value("--wait"), 1, 3600, exit);
        if (!n)
            return exit;
        wait = *n;
    }
    CardSession s(ctx, true);
    if (const int opened = s.open(); opened != kExitOk)
        return opened;
    cards::CardsPanel &c = s.cards();
    const engine::Answer answer = wait > 0 ? c.WaitForCard(wait * 5) : c.CardPresent(false);
    const QString type = cards::CardTypeName(AnswerFrame(answer.frame)).name;
    if (ctx.global.json) {
        Print(ctx, {{"present", answer.ok}, {"status", int(answer.status)}, {"type", type}});
    } else if (answer.ok) {
        ctx.out << QStringLiteral("carte présente (statut $%1%2)")
                       .arg(HexByte(answer.status), type.isEmpty() ? QString() : QStringLiteral(", ") + type)
                << Qt::endl;
    } else {
        ctx.out << QStringLiteral("pas de carte") << Qt::endl;
    }
    return answer.ok ? kExitOk : kExitFailed;
}

int Read(Context &ctx)
{
    int exit = kExitOk;
    if (!Options(ctx, "read", {}, exit))
        return exit;
    CardSession s(ctx, true);
    cards::FullCardResult r;
    if (const int read = s.readWholeCard(r); read != kExitOk)
        return read;
    cards::CardsPanel &c = s.cards();
    const QByteArray &image = c.state.card.image;
    if (ctx.global.json) {
        QJsonObject o = ImageJson(image);
        QJsonArray failed;
        for (int b : r.failedBlocks)
            failed.append(b * 16);
        o.insert("failedBlocks", failed);
        o.insert("ms", r.ms);
        o.insert("check", c.grid()->checkLabel.caption());
        Print(ctx, o);
    } else {
        ctx.out << ImageLines(image);
        ctx.out.flush();
    }
    if (!r.failedBlocks.isEmpty())
        return ctx.failure(QStringLiteral("%1 bloc(s) non lu(s)").arg(r.failedBlocks.size()));
    return kExitOk;
}

int LockerReset(Context &ctx)
{
    int exit = kExitOk;
    if (!Options(ctx, "locker-reset", {}, exit))
        return exit;
    CardSession s(ctx, true);
    if (const int opened = s.open(); opened != kExitOk)
        return opened;
    if (!s.cards().RAZCasier1Click())
        return ctx.failure(QStringLiteral("remise à zéro du casier impossible"));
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
    cards::CardsPanel &c = s.cards();
    if (!c.CardPresent(false).ok)
        return ctx.failure(QStringLiteral("aucune carte présente"));
    c.bRAZMFClick();
    return kExitOk;
}

namespace {

int ReaderEncoding(Context &ctx, const char *name, bool encode)
{
    int exit = kExitOk;
    if (!Options(ctx, name, {}, exit))
        return exit;
    CardSession s(ctx, true);
    if (const int opened = s.open(); opened != kExitOk)
        return opened;
    cards::CardsPanel &c = s.cards();
    QString status;
    QObject::connect(&c.encodeStatus, &ui::Control::captionChanged, &c, [&status](const QString &text) {
        if (!text.isEmpty())
            status = text;
    });
    const bool ok = encode ? c.btnEncoderClick() : c.btnRestEncodClick();
    if (!status.isEmpty())
        ctx.out << status << Qt::endl;
    if (!ok)
        return ctx.failure(status.isEmpty()
                               ? QStringLiteral("aucune carte présente")
                               : QStringLiteral("le lecteur a refusé : ") + c.encodeStatus.hint());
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
