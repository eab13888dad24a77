// readerctl card config-card, encode-mf and watch: configuration cards, the encoding of
// blank Mifare cards one after the other, and the card events as they come.
#include <QJsonDocument>
#include <QJsonObject>

#include "CardCommands.h"
#include "cards/CardData.h"
#include "cards/CardsPanel.h"
#include "platform/Delay.h"
#include "Interruption.h"
#include "protocol/Conversions.h"
#include "shell/TfPrincipale.h"

namespace cli::card {

// Collects and checks every field first, then writes the configuration card in one call. It prints
// the signature read back from the written image.
int ConfigCard(Context &ctx)
{
    int exit = kExitOk;
    const auto a = Options(ctx, "config-card",
                           {{"--number", true},
                            {"--app", true},
                            {"--type", true},
                            {"--centre", true},
                            {"--points", true},
                            {"--release", true},
                            {"--options", true},
                            {"--mapping", true},
                            {"--version", true}},
                           exit);
    if (!a)
        return exit;
    cards::ConfigCardFields f;
    // Each row holds the option, its French label for error texts, the int it fills and its
    // inclusive range.
    struct Field {
        const char *option;
        const char *what;
        int *target;
        int min, max;
    };
    // --app and --type are typed 1-based, with defaults 2 and 1; they are stored 0-based further
    // down.
    int appli = 2, type = 1;
    const Field fields[] = {
        {"--number", "numéro de lecteur", &f.readerNumber, 0, 65535},
        {"--app", "application", &appli, 1, 4},
        {"--type", "type", &type, 1, 4},
        {"--points", "points", &f.points, 0, 65535},
        {"--release", "libération auto", &f.releaseMinutes, 0, 65535},
        {"--mapping", "version mapping", &f.mappingVersion, 0, 255},
        {"--version", "version carte", &f.cardVersion, 0, 255},
    };
    // The first type numbers the readers and frees after 180 minutes; the others do neither.
    if (a->has("--type") && a->value("--type") != u"1") {
        // This reset runs before the options are read, so an explicit --number or --release still
        // overrides it.
        f.readerNumber = 0;
        f.releaseMinutes = 0;
    }
    for (const Field &field : fields) {
        if (!a->has(field.option))
            continue;
        const auto n =
            Number(ctx, QString::fromUtf8(field.what), a->value(field.option), field.min, field.max, exit);
        if (!n)
            return exit;
        *field.target = *n;
    }
    // For example, --app 1 stores application 0 and --type 4 stores type 3.
    f.application = appli - 1;
    f.type = type - 1;
    if (a->has("--centre")) {
        f.centre = a->value("--centre");
        if (!cards::ValidCentreCode(f.centre))
            return ctx.usageError(
                QStringLiteral("card config-card : code centre non valide (4 chiffres) : %1").arg(f.centre));
    }
    // A comma list of bit numbers from 0 to 3, OR'd together. For example, "0,2" sets 0b101, which
    // is 5. Empty items and an absent option add nothing, and a repeated number changes nothing.
    for (const QString &item : a->value("--options").split(u',', Qt::SkipEmptyParts)) {
        const auto bit = Number(ctx, QStringLiteral("option"), item.trimmed(), 0, 3, exit);
        if (!bit)
            return exit;
        f.options |= 1u << *bit;
    }

    CardSession s(ctx, true);
    if (const int opened = s.open(); opened != kExitOk)
        return opened;
    const cards::ConfigCardResult result = s.cards().WriteConfigCard(f);
    if (!result.ok)
        return ctx.failure(QStringLiteral("carte de configuration non écrite : ") + result.reason);
    // The signature is the two bytes at kCcSignature of the written image, in colon-hex.
    const QString signature = BytesToColonHex(result.image.mid(cards::kCcSignature, 2));
    if (ctx.global.json) {
        QJsonObject o = ImageJson(result.image);
        o.insert("written", true);
        o.insert("signature", signature);
        Print(ctx, o);
    } else {
        ctx.out << QStringLiteral("carte de configuration écrite, signature %1").arg(signature) << Qt::endl;
    }
    return kExitOk;
}

// Encodes --count blank cards for the four-digit centre, one after another. Ctrl+C stops the run,
// and the run's statuses are printed as they change.
int EncodeMf(Context &ctx)
{
    int exit = kExitOk;
    const auto a = Options(ctx, "encode-mf", {{"--centre", true}, {"--count", true}}, exit);
    if (!a)
        return exit;
    if (!a->has("--centre") || !a->has("--count"))
        return ctx.usageError(QStringLiteral("card encode-mf : --centre C et --count N sont attendus"));
    // The range 1000 to 9999 accepts exactly the four-digit numbers.
    const auto centre = Number(ctx, QStringLiteral("centre"), a->value("--centre"), 1000, 9999, exit);
    if (!centre)
        return exit;
    const auto count = Number(ctx, QStringLiteral("quantité"), a->value("--count"), 1, 9999, exit);
    if (!count)
        return exit;
    CardSession s(ctx, true);
    if (const int opened = s.open(); opened != kExitOk)
        return opened;
    cards::CardsPanel &c = s.cards();
    // Ctrl+C stops the run, as "Stop" does.
    const InterruptScope interruption([&c] { c.StopEncoding(); });
    // Each status of the run on its own line, once: the passing ones ("lecture carte...",
    // "écriture carte...") are left out, so that a card that is not a Mifare card says so
    // once however long it stays.
    QString last;
    // The int the callback receives is not used. Only the status text decides what is printed.
    const cards::EncodeBatch batch =
        c.EncodeMifareCards(*centre, *count, [&ctx, &last](const QString &status, int) {
            if (status == QStringLiteral("lecture carte...") ||
                status == QStringLiteral("écriture carte...") || status == last)
                return;
            // `last` remembers the status just printed; the same text coming back is skipped until
            // another one arrives. With --json nothing is printed here, so stdout holds only the
            // final document.
            last = status;
            if (!ctx.global.json)
                ctx.out << status << Qt::endl;
        });
    if (ctx.global.json)
        Print(ctx, {{"encoded", batch.encoded}, {"failed", batch.failed}, {"asked", *count}});
    else
        ctx.out << QStringLiteral("cartes encodées : %1 sur %2").arg(batch.encoded).arg(*count) << Qt::endl;
    // The totals are printed even when the batch failed; the failure reason follows through Fail.
    return batch.ok ? kExitOk : Fail(ctx, batch);
}

namespace {

QString EventLine(const cards::CardEventReport &r)
{
    using Kind = cards::CardEventReport::Kind;
    const QString head = QStringLiteral("lecteur %1 : ").arg(r.number);
    switch (r.kind) {
    case Kind::Insertion: {
        const cards::Passage &p = r.passage;
        // The id, centre and locker parts appear only when they are non-empty; the indices and
        // points are always shown.
        QString line =
            head + QStringLiteral("insertion carte (%1) - statut $%2").arg(p.type.name, HexByte(p.status));
        if (!p.identifier.isEmpty())
            line += QStringLiteral(" - id ") + p.identifier;
        if (!p.centre.isEmpty())
            line += QStringLiteral(" - centre ") + p.centre;
        line += QStringLiteral(" - indices ") + r.indices;
        line += QStringLiteral(" - points %1").arg(p.points);
        if (!p.lockerText.isEmpty())
            line += QStringLiteral(" - casier ") + p.lockerText;
        return line;
    }
    case Kind::Barcode:
        return head + QStringLiteral("code barre ") + r.passage.barcode.trimmed();
    case Kind::Removed:
        return head + QStringLiteral("retrait carte");
    case Kind::Fmi:
        return head + QStringLiteral("FMI sens 1 : %1x, sens 2 : %2x").arg(r.fmi[0]).arg(r.fmi[1]);
    case Kind::Bluetooth:
        return head + QStringLiteral("bluetooth ") + BytesToColonHex(r.bluetooth);
    }
    // Reached only for a kind outside the cases of the switch.
    return head;
}

QJsonObject EventJson(const cards::CardEventReport &r)
{
    using Kind = cards::CardEventReport::Kind;
    // Indexed by int(r.kind), so this order has to follow the declaration order of Kind.
    static const char *const kinds[] = {"insertion", "code-barre", "retrait", "fmi", "bluetooth"};
    QJsonObject o{{"event", kinds[int(r.kind)]}, {"reader", r.number}};
    // Barcode events carry a passage as well, so both kinds share the same keys.
    if (r.kind == Kind::Insertion || r.kind == Kind::Barcode) {
        const cards::Passage &p = r.passage;
        o.insert("status", int(p.status));
        o.insert("type", p.type.name);
        o.insert("id", p.identifier);
        o.insert("centre", p.centre);
        o.insert("data", p.data);
        o.insert("barcode", p.barcode.trimmed());
        o.insert("indices", r.indices);
        o.insert("points", p.points);
        o.insert("locker", p.lockerText);
    } else if (r.kind == Kind::Fmi) {
        o.insert("sens1", r.fmi[0]);
        o.insert("sens2", r.fmi[1]);
    } else if (r.kind == Kind::Bluetooth) {
        o.insert("mac", BytesToColonHex(r.bluetooth));
    }
    return o;
}

} // namespace

// Configures how passages are answered and starts watching. It then prints each card event until
// Ctrl+C, a quit request or --count events.
int Watch(Context &ctx)
{
    int exit = kExitOk;
    const auto a = Options(ctx, "watch",
                           {{"--count", true},
                            {"--action", true},
                            {"--card-id", false},
                            {"--check-indices", false},
                            {"--locker", false},
                            {"--fix-points", false}},
                           exit);
    if (!a)
        return exit;
    // A count of 0 means no limit.
    int count = 0;
    if (a->has("--count")) {
        const auto n =
            Number(ctx, QStringLiteral("nombre d'événements"), a->value("--count"), 1, 1000000, exit);
        if (!n)
            return exit;
        count = *n;
    }
    const QStringList actions{QStringLiteral("aucune"), QStringLiteral("ok"), QStringLiteral("nok")};
    const QString action = a->has("--action") ? a->value("--action") : QStringLiteral("aucune");
    if (!actions.contains(action))
        return ctx.usageError(
            QStringLiteral("card watch : action inconnue : %1 (aucune, ok ou nok)").arg(action));

    CardSession s(ctx, true);
    if (const int opened = s.open(); opened != kExitOk)
        return opened;
    cards::CardsPanel &c = s.cards();
    cards::PassageOptions options;
    // Each accepted action maps to a PassageChoice; any other text was rejected above.
    options.answer = action == u"ok"    ? engine::PassageChoice::Granted
                     : action == u"nok" ? engine::PassageChoice::Refused
                                        : engine::PassageChoice::None;
    options.cardId = a->has("--card-id");
    options.checkIndices = a->has("--check-indices");
    options.locker = a->has("--locker");
    options.fixPoints = a->has("--fix-points");
    c.WatchEvents(options);

    int seen = 0;
    bool interrupted = false;
    // The lambda captures locals by reference. That is valid only because the loop below keeps
    // this function running while events come. With --json each event is one compact line.
    QObject::connect(&c, &cards::CardsPanel::cardEventShown, &c, [&](const cards::CardEventReport &r) {
        if (ctx.global.json)
            ctx.out << QJsonDocument(EventJson(r)).toJson(QJsonDocument::Compact) << '\n';
        else
            ctx.out << EventLine(r) << '\n';
        ctx.out.flush();
        ++seen;
    });
    // Ctrl+C only sets the flag; the loop notices it at its next check.
    const InterruptScope interruption([&interrupted] { interrupted = true; });
    ctx.note(QStringLiteral("en attente des événements de carte (Ctrl+C pour arrêter)"));
    // The frames that come while no command waits are dispatched when the tool is idle:
    // the event loop runs here without a wait of the engine.
    const auto done = [&] { return interrupted || QuitRequested() || (count > 0 && seen >= count); };
    // The event loop runs inside WaitFor, 1000 at a time, and done is checked again after each
    // call.
    while (!done())
        WaitFor(done, 1000);
    return kExitOk;
}

} // namespace cli::card
