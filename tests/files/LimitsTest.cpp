// Every file the tool reads has a size limit of its kind: a file one byte over it is refused
// with a French line naming its size and the limit, and nothing of it is used; a file at the
// limit passes the size check (whatever its parser then says of it). A stream that never
// ends is refused after the limit and one byte.
#include <QFile>

#include <functional>

#include "cards/CardDump.h"
#include "cards/DumpFiles.h"
#include "firmware/Package.h"
#include "fleet/Campaign.h"
#include "fleet/Profile.h"
#include "platform/IniFile.h"
#include "platform/UserFiles.h"
#include "shell/CommandLine.h"
#include "shell/TfPrincipale.h"
#include "sim/host/Scenario.h"
#include "support/WindowTest.h"
#include "tools/DisplayFrames.h"
#include "tools/PlaylistFile.h"
#include "ui/Memo.h"

namespace {

// The reading of one kind of file: the French error it gives, empty when the file was taken.
using Reader = std::function<QString(const QString &path)>;

// One row of the size table. name only labels the SCOPED_TRACE, limit is the largest size in bytes
// that must pass the size check, and read returns the error text for a path.
struct Kind {
    const char *name;
    qsizetype limit;
    Reader read;
};

// The format's own limit is passed to the reader, and whatever was loaded is dropped: only the
// error text matters here.
QString Dump(cards::DumpFormat format, const QString &path)
{
    QString error;
    cards::ReadDumpFile(path, cards::MaxDumpFileSize(format), error);
    return error;
}

// Each lambda calls one loader with an error out-parameter and returns that text, discarding the
// loaded value.
QList<Kind> FileKinds()
{
    using cards::DumpFormat;
    using cards::MaxDumpFileSize;
    return {
        {"dump txt", MaxDumpFileSize(DumpFormat::Text),
         [](const QString &p) { return Dump(DumpFormat::Text, p); }},
        {"dump csv", MaxDumpFileSize(DumpFormat::Csv),
         [](const QString &p) { return Dump(DumpFormat::Csv, p); }},
        {"dump bin", MaxDumpFileSize(DumpFormat::Bin),
         [](const QString &p) { return Dump(DumpFormat::Bin, p); }},
        {"dump eml", MaxDumpFileSize(DumpFormat::Eml),
         [](const QString &p) { return Dump(DumpFormat::Eml, p); }},
        {"dump json", MaxDumpFileSize(DumpFormat::Json),
         [](const QString &p) { return Dump(DumpFormat::Json, p); }},
        {"profil", fleet::kProfileLimit.maxBytes,
         [](const QString &p) {
             QString error;
             fleet::LoadProfile(p, &error);
             return error;
         }},
        {"inventaire", fleet::kInventoryLimit.maxBytes,
         [](const QString &p) {
             QString error;
             QList<fleet::Target> targets;
             fleet::LoadInventory(p, targets, &error);
             return error;
         }},
        {"état de campagne", fleet::kCampaignStateLimit.maxBytes,
         [](const QString &p) {
             QString error;
             fleet::CampaignState state;
             fleet::LoadCampaignState(p, state, &error);
             return error;
         }},
        {"réglages", IniFile::kLimit.maxBytes,
         [](const QString &p) {
             QString error;
             IniFile::load(p, &error);
             return error;
         }},
        {"INI de la ligne de commande", IniFile::kLimit.maxBytes,
         [](const QString &p) {
             // This reader has no error out-parameter: its echoed lines are collected, and only
             // those containing "Erreur : " are kept, joined by newlines, so the result is empty
             // when no error was echoed.
             QStringList echoed;
             ReadSettingsFile(p, [&](const QString &line) { echoed << line; });
             return echoed.filter(QStringLiteral("Erreur : ")).join(u'\n');
         }},
        {"scénario", 4 << 20,
         [](const QString &p) {
             // The scenario's limit is written literally in the table: 4 << 20 is 4194304 bytes.
             QString error;
             sim::Scenario::load(p, &error);
             return error;
         }},
        {"firmware", firmware::kFirmwareBufferSize,
         [](const QString &p) { return fleet::CheckPackage(p, false); }},
    };
}

// Opening a QFile WriteOnly truncates it, so the same path can shrink from limit + 1 to limit.
// Spaces are written, so a parser may still refuse the content at the limit. A failed ASSERT here
// returns from this helper only, and the test goes on.
void WriteBytes(const QString &path, qsizetype size)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(QByteArray(size, ' ')), size);
}

// The refusal names the actual size, which is always one over here: limit 4096 gives "fait 4097
// octets, plus que les 4096 octets".
QString Over(qsizetype limit)
{
    return QStringLiteral("fait %1 octets, plus que les %2 octets").arg(limit + 1).arg(limit);
}

} // namespace

// One file name is reused: written one byte over, then rewritten at exactly the limit.
TEST(FileLimits, OneByteOverIsRefusedAtTheLimitIsRead)
{
    QTemporaryDir dir;
    for (const Kind &kind : FileKinds()) {
        SCOPED_TRACE(kind.name);
        const QString path = dir.filePath(QStringLiteral("fichier"));
        WriteBytes(path, kind.limit + 1);
        const QString refused = kind.read(path);
        EXPECT_TRUE(refused.contains(Over(kind.limit))) << refused.toStdString();
        // "rien n'est" ties the refusal to nothing of the file being used.
        EXPECT_TRUE(refused.contains(QStringLiteral("rien n'est"))) << refused.toStdString();

        WriteBytes(path, kind.limit);
        const QString atLimit = kind.read(path);
        // At the limit only the size phrase must be absent; the parser may reject blank content
        // for its own reasons.
        EXPECT_FALSE(atLimit.contains(QStringLiteral("plus que les"))) << atLimit.toStdString();
    }
}

TEST(FileLimits, AStreamIsReadNoFurtherThanTheLimit)
{
    // /dev/zero never ends: read whole, it would never return.
    const LimitedRead read = ReadLimitedFile(QStringLiteral("/dev/zero"), {4096, "d'un dump de carte"});
    // The size of an endless stream is unknown, so the message says "plus de 4096" rather than an
    // exact count, and no bytes are kept.
    EXPECT_FALSE(read.bytes.has_value());
    EXPECT_TRUE(read.tooLarge);
    EXPECT_EQ(read.error,
              QStringLiteral("le fichier « /dev/zero » est trop grand : il fait plus de 4096 octets, "
                             "plus que les 4096 octets d'un dump de carte ; rien n'est lu"));
}

TEST(FileLimits, DumpFormatsRefuseTheirOwnExcess)
{
    // The loader itself refuses a dump beyond its format's limit, whoever read the bytes.
    for (const auto format : {cards::DumpFormat::Text, cards::DumpFormat::Csv, cards::DumpFormat::Bin,
                              cards::DumpFormat::Eml, cards::DumpFormat::Json}) {
        const qsizetype limit = cards::MaxDumpFileSize(format);
        // The bytes are handed straight to DumpToImage, so the check tested is the loader's own,
        // not the file reader's.
        const cards::DumpLoad load = cards::DumpToImage(QByteArray(limit + 1, '0'), format);
        EXPECT_FALSE(load.image.has_value());
        EXPECT_TRUE(load.error.contains(QStringLiteral("trop grand pour une carte (%1 au plus)").arg(limit)))
            << load.error.toStdString();
    }
}

class WindowFileLimits : public WindowTest {};

TEST_F(WindowFileLimits, PlaylistOverItsLimitLeavesTheGridAlone)
{
    startWindow();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("commandes.csv"));
    // The grid is snapshotted so the refusal can be shown to leave every cell as it was.
    const QList<QStringList> before = form->tools.sgCommandes.cells();
    WriteBytes(path, tools::kPlaylistLimit.maxBytes + 1);
    QString error;
    EXPECT_FALSE(form->tools.LoadPlaylist(path, &error));
    EXPECT_TRUE(error.contains(Over(tools::kPlaylistLimit.maxBytes))) << error.toStdString();
    EXPECT_TRUE(error.endsWith(QStringLiteral("d'une liste de commandes ; rien n'est lu")));
    EXPECT_EQ(form->tools.sgCommandes.cells(), before);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Each row is 14 bytes, so maxBytes / 14 copies never exceed the limit (a limit of 1000 gives
    // 71 rows, 994 bytes).
    const QByteArray rows = QByteArray(";37;00;01;0;\r\n").repeated(tools::kPlaylistLimit.maxBytes / 14);
    ASSERT_LE(rows.size(), tools::kPlaylistLimit.maxBytes);
    f.write(rows);
    f.close();
    // error still holds the earlier refusal, so only the return value is checked here.
    EXPECT_TRUE(form->tools.LoadPlaylist(path, &error));
    EXPECT_EQ(form->tools.sgCommandes.cells().size(), 50);
}

TEST_F(WindowFileLimits, DisplayFileOverItsLimitIsNotSent)
{
    startWindow();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image.bmp"));
    WriteBytes(path, tools::kDisplayFileLimit.maxBytes + 1);
    form->tools.localFile.setText(path);
    // Logs are cleared so that only lines from this click are counted.
    clearLogs();
    EXPECT_FALSE(form->tools.bSendFileClick());
    const QStringList lines = mainLines(QStringLiteral("Erreur : le fichier « "));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(Over(tools::kDisplayFileLimit.maxBytes)));
    EXPECT_TRUE(lines.first().contains(QStringLiteral("d'un fichier à envoyer au lecteur")));
    const ui::DialogCall *box = dialogs.last(ui::DialogCall::Type::Message);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text.contains(QStringLiteral("plus que les")));
    // The button stays enabled after a refusal, so another file can be sent.
    EXPECT_TRUE(form->tools.bSendFile.enabled());
}
