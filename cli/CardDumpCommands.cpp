// readerctl card dump, write and load: card images in the dump formats of the grid window
// and of the usual card tools (txt, csv, bin, eml, json).
#include <QJsonArray>

#include "CardCommands.h"
#include "cards/CardDump.h"
#include "cards/CardsPanel.h"
#include "cards/DumpFiles.h"
#include "shell/TfPrincipale.h"

namespace cli::card {

namespace {

// The format of --format (or of the file name's suffix); a usage error otherwise.
std::optional<cards::DumpFormat> FormatOption(Context &ctx, const ParsedArgs &a, const char *option,
                                              const QString &path, int &exit)
{
    // Without the option, the format comes from the file name's suffix. With it, the option's name
    // wins over the suffix.
    if (!a.has(option))
        return cards::DumpFormatOfPath(path);
    // For an unknown name, `exit` gets the usage error and the empty optional is passed back to
    // the caller.
    const auto format = cards::DumpFormatNamed(a.value(option));
    if (!format)
        exit = ctx.usageError(
            QStringLiteral("format inconnu : %1 (txt, csv, bin, eml ou json)").arg(a.value(option)));
    return format;
}

// Writes `image` in `format` to `path`, or to stdout without a path (not the binary form).
int Output(Context &ctx, const QByteArray &image, cards::DumpFormat format, const QString &path)
{
    // The image is converted once. With no path, the bytes go through the text stream as UTF-8,
    // which is why Dump refuses bin without --out.
    const QByteArray bytes = cards::ImageToDump(image, format);
    if (path.isEmpty()) {
        ctx.out << QString::fromUtf8(bytes);
        ctx.out.flush();
        return kExitOk;
    }
    // An empty error text means the file was written.
    const QString error = cards::WriteDumpFile(path, bytes);
    if (!error.isEmpty())
        return ctx.failure(error);
    // Reported through note, not as a result on ctx.out.
    ctx.note(QStringLiteral("dump écrit : %1").arg(path));
    return kExitOk;
}

// The image of a dump file; a usage error (bad file) otherwise.
std::optional<QByteArray> Input(Context &ctx, const QString &path, cards::DumpFormat format, int &exit)
{
    QString error;
    // The size cap depends on the format, so an oversized file is rejected before any parsing.
    const std::optional<QByteArray> bytes = cards::ReadDumpFile(path, cards::MaxDumpFileSize(format), error);
    if (!bytes) {
        exit = ctx.usageError(error);
        return std::nullopt;
    }
    // The parser's notes are reported with the file's path but do not stop the command; only a
    // missing image does.
    const cards::DumpLoad load = cards::DumpToImage(*bytes, format);
    if (!load.image) {
        exit = ctx.usageError(QStringLiteral("%1 : %2").arg(path, load.error));
        return std::nullopt;
    }
    for (const QString &note : load.notes)
        ctx.note(QStringLiteral("%1 : %2").arg(path, note));
    return load.image;
}

} // namespace

// Reads the card and writes it as a dump. The format and the output path are checked before the
// reader is opened.
int Dump(Context &ctx)
{
    int exit = kExitOk;
    const auto a = Options(ctx, "dump", {{"--out", true}, {"--format", true}}, exit);
    if (!a)
        return exit;
    const QString path = a->value("--out");
    const auto format = FormatOption(ctx, *a, "--format", path, exit);
    if (!format)
        return exit;
    if (*format == cards::DumpFormat::Bin && path.isEmpty())
        return ctx.usageError(QStringLiteral("card dump : le format bin demande --out FICHIER"));
    // An unusable output file fails here, before any card is read.
    if (!path.isEmpty() && !OutputFileUsable(ctx, QStringLiteral("card dump"), path, exit))
        return exit;
    CardSession s(ctx, true);
    cards::FullCardResult r;
    if (const int read = s.readWholeCard(r); read != kExitOk)
        return read;
    // Unlike read, a partial read gives no dump at all.
    if (!r.ok)
        return ctx.failure(r.reason + QStringLiteral(" : pas de dump"));
    return Output(ctx, r.image, *format, path);
}

// Loads and checks the dump file before opening the reader. It then asks for confirmation and
// writes the image.
int Write(Context &ctx)
{
    int exit = kExitOk;
    const auto a = Options(ctx, "write", {{"--format", true}, {"--yes", false}}, exit, 1);
    if (!a)
        return exit;
    if (a->positionals.isEmpty())
        return ctx.usageError(QStringLiteral("card write : un fichier de dump est attendu"));
    const QString path = a->positionals.first();
    const auto format = FormatOption(ctx, *a, "--format", path, exit);
    if (!format)
        return exit;
    const auto image = Input(ctx, path, *format, exit);
    if (!image)
        return exit;
    // --yes becomes assumeYes, which the confirm call below depends on; without it the technician
    // is asked on stderr.
    CardSession s(ctx, a->has("--yes"));
    if (const int opened = s.open(); opened != kExitOk)
        return opened;
    // The question comes after the reader has answered and before anything is written; a refusal
    // is a failure.
    if (!s.session().dialogs().confirm(
            QStringLiteral("Ecrire les 256 octets de %1 sur la carte ?").arg(path)))
        return ctx.failure(QStringLiteral("écriture annulée"));
    const cards::FullCardResult r = s.cards().WriteWholeCard(*image);
    if (!r.present)
        return Fail(ctx, r);
    // The block of the serial number is read-only on the cards.
    QList<int> failed = r.failedBlocks;
    // Block 0 is left out of the failures, and the count is out of 15 writable blocks. For
    // example, failures at blocks 0 and 5 report 14 written.
    failed.removeAll(0);
    if (ctx.global.json) {
        QJsonArray blocks;
        for (int b : failed)
            blocks.append(b * 16);
        Print(ctx, {{"written", 15 - int(failed.size())}, {"failedBlocks", blocks}, {"ms", r.ms}});
    } else {
        ctx.out << QStringLiteral(
                       "%1 bloc(s) écrit(s) sur 15 (le bloc $00 du numéro de série n'est pas écrit)")
                       .arg(15 - failed.size())
                << Qt::endl;
    }
    return r.ok ? kExitOk : Fail(ctx, r);
}

// Works without a reader. It checks a dump file and either prints it or converts it to --out.
int Load(Context &ctx)
{
    int exit = kExitOk;
    const auto a =
        Options(ctx, "load", {{"--format", true}, {"--out", true}, {"--out-format", true}}, exit, 1);
    if (!a)
        return exit;
    if (a->positionals.isEmpty())
        return ctx.usageError(QStringLiteral("card load : un fichier de dump est attendu"));
    const QString path = a->positionals.first();
    const auto format = FormatOption(ctx, *a, "--format", path, exit);
    if (!format)
        return exit;
    const QString out = a->value("--out");
    // --out-format is validated even without --out. Its default comes from the --out file name.
    const auto outFormat = FormatOption(ctx, *a, "--out-format", out, exit);
    if (!outFormat)
        return exit;
    if (!out.isEmpty() && !OutputFileUsable(ctx, QStringLiteral("card load"), out, exit))
        return exit;
    const auto image = Input(ctx, path, *format, exit);
    if (!image)
        return exit;
    // With --out the image is only converted; otherwise it is printed as JSON or as 16 text lines.
    if (!out.isEmpty())
        return Output(ctx, *image, *outFormat, out);
    if (ctx.global.json)
        Print(ctx, ImageJson(*image));
    else
        ctx.out << ImageLines(*image);
    ctx.out.flush();
    return kExitOk;
}

} // namespace cli::card
