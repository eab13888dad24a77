// readerctl card client-read, client-write and admin: the client card and the
// administrator cards of the "Carte Client/Admin" tab.
#include <QDateTime>

#include "CardCommands.h"
#include "cards/CardData.h"
#include "cards/CardsPanel.h"
#include "shell/TfPrincipale.h"

namespace cli::card {

// Takes no options and no positionals, opens the reader, reads the client card and prints its
// fields. When the read fails, Fail reports the reason, and with --json that report is the
// document too.
int ClientRead(Context &ctx)
{
    int exit = kExitOk;
    // An empty spec list with the default limit of zero positionals makes any extra argument a
    // usage error; its code comes back in `exit`.
    if (!Options(ctx, "client-read", {}, exit))
        return exit;
    // assumeYes is true here, as in every card command except write, where --yes decides it.
    CardSession s(ctx, true);
    if (const int opened = s.open(); opened != kExitOk)
        return opened;
    const cards::ClientCardRead read = s.cards().ReadClientCard();
    if (!read.ok)
        return Fail(ctx, read);
    // A null end date prints as empty text. A set date keeps minute precision in ISO form with the
    // "T" separator, the same form client-write accepts for --end.
    const QString endText =
        read.endDate.isNull() ? QString() : read.endDate.toString(QStringLiteral("yyyy-MM-ddTHH:mm"));
    // "complete" is always true here, because this point is reached only when read.ok holds.
    if (ctx.global.json) {
        Print(ctx, {{"nom", read.name.trimmed()},
                    {"prenom", read.firstName.trimmed()},
                    {"acces", read.access.trimmed()},
                    {"fin", endText},
                    {"seances", read.visits},
                    {"complete", true}});
    } else {
        // The first arg call fills %1 to %4 with the four strings; the second .arg(visits) then
        // replaces the lowest marker left, %5.
        ctx.out << QStringLiteral("nom\t%1\nprénom\t%2\naccès\t%3\nfin\t%4\nséances\t%5\n")
                       .arg(read.name.trimmed(), read.firstName.trimmed(), read.access.trimmed(), endText)
                       .arg(read.visits);
        ctx.out.flush();
    }
    return kExitOk;
}

// Checks every option before the reader is opened, so a typo never reaches the card. The fields
// are then written in one WriteClientCard call.
int ClientWrite(Context &ctx)
{
    int exit = kExitOk;
    const auto a = Options(ctx, "client-write",
                           {{"--points", true},
                            {"--index", true},
                            {"--access", true},
                            {"--end", true},
                            {"--sessions", true},
                            {"--last-name", true},
                            {"--first-name", true}},
                           exit);
    if (!a)
        return exit;
    // These defaults are written when an option is absent: points 0, access index 1, visits 0.
    int points = 0, index = 1, visits = 0;
    // Each row holds the option, the French label used in error texts, the int it fills and its
    // inclusive range. For example, --sessions 17 is rejected because the limit is 16.
    for (const auto &[option, what, target, min, max] :
         {std::tuple<const char *, const char *, int *, int, int>{"--points", "points", &points, 0, 65535},
          {"--index", "indice accès", &index, 1, 255},
          {"--sessions", "séances", &visits, 0, 16}}) {
        if (!a->has(option))
            continue;
        // When Number gives no value, `exit` already holds the usage error's code.
        const auto n = Number(ctx, QString::fromUtf8(what), a->value(option), min, max, exit);
        if (!n)
            return exit;
        *target = *n;
    }
    QDateTime end;
    if (a->has("--end")) {
        // A full "YYYY-MM-DDTHH:MM" parses here. A bare "YYYY-MM-DD" fails and is retried below as
        // that date at midnight.
        end = QDateTime::fromString(a->value("--end"), Qt::ISODate);
        if (!end.isValid())
            end = QDateTime(QDate::fromString(a->value("--end"), Qt::ISODate), QTime(0, 0));
        // Both forms failed, so the command stops with a usage error before any reader is opened.
        if (!end.isValid())
            return ctx.usageError(QStringLiteral("date de fin invalide : %1 (AAAA-MM-JJ ou AAAA-MM-JJTHH:MM)")
                                      .arg(a->value("--end")));
    }
    CardSession s(ctx, true);
    if (const int opened = s.open(); opened != kExitOk)
        return opened;
    cards::ClientCardFields fields;
    fields.points = points;
    fields.accessIndex = index;
    // value() gives empty text for an absent option, so the absent text fields are written empty,
    // as the usage text says.
    fields.accessName = a->value("--access");
    fields.endDate = end;
    fields.visits = visits;
    fields.name = a->value("--last-name");
    fields.firstName = a->value("--first-name");
    const cards::ClientCardWrite written = s.cards().WriteClientCard(fields);
    // `written.written` counts the parts stored before the failure, out of the 5 the message
    // names.
    if (!written.ok)
        return ctx.failure(QStringLiteral("écriture de la carte client incomplète (%1 sur 5) : %2")
                               .arg(written.written)
                               .arg(written.reason));
    ctx.out << QStringLiteral("carte client écrite") << Qt::endl;
    return kExitOk;
}

// Writes an administrator card from a four-digit code and a type, which defaults to douches. Both
// are validated before the reader is opened.
int Admin(Context &ctx)
{
    int exit = kExitOk;
    const auto a = Options(ctx, "admin", {{"--code", true}, {"--type", true}}, exit);
    if (!a)
        return exit;
    // --code has no default: its text, empty when absent, goes straight to ValidCentreCode.
    const QString code = a->value("--code");
    if (!cards::ValidCentreCode(code))
        return ctx.usageError(QStringLiteral("card admin : code non valide (4 chiffres) : %1").arg(code));
    // The type is lower-cased, so "Placard" or "ARMOIRE" is accepted. The error message echoes the
    // lower-cased text.
    const QString type = a->has("--type") ? a->value("--type").toLower() : QStringLiteral("douches");
    QString caption;
    // Each accepted name maps to the capitalised caption that is passed to WriteAdminCard and
    // echoed in the success line.
    if (type == u"douches")
        caption = QStringLiteral("Douches");
    else if (type == u"placard")
        caption = QStringLiteral("Placard");
    else if (type == u"armoire")
        caption = QStringLiteral("Armoire");
    else
        return ctx.usageError(
            QStringLiteral("card admin : type inconnu : %1 (douches, placard ou armoire)").arg(type));
    CardSession s(ctx, true);
    if (const int opened = s.open(); opened != kExitOk)
        return opened;
    const cards::AdminCardResult written = s.cards().WriteAdminCard(code, caption);
    if (!written.ok)
        return ctx.failure(QStringLiteral("carte administrateur non écrite : ") + written.reason);
    ctx.out << QStringLiteral("carte administrateur « %1 » écrite").arg(caption) << Qt::endl;
    return kExitOk;
}

} // namespace cli::card
