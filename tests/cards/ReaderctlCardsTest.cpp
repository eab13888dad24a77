// readerctl card against a virtual reader of this test process: the card jobs, the dump
// formats there and back, the events as they come, the encoding run, and bad input.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "CardsFixture.h"
#include "cards/CardData.h"
#include "cards/CardDump.h"
#include "support/Readerctl.h"
#include "support/Wait.h"

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so a typo in a literal shortens
// the bytes instead of failing.
QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// Each test starts its own reader on a loopback address of its own, so the tests never share a
// reader; the temporary folder holds the dump files and is also handed to Readerctl.
class ReaderctlCards : public CardsFixture {
protected:
    // The address is kept so card() can append --ip to every call. ReceivedCommands is built only
    // after startReaders because it needs the fleet that startReaders creates.
    void startReader(const QString &address)
    {
        address_ = address;
        startReaders(address);
        received = std::make_unique<ReceivedCommands>(*fleet);
    }
    // args is taken by value, so the caller's list is untouched. "card" goes first and --ip last;
    // readerctl accepts options after the subcommand.
    testsupport::CtlResult card(QStringList args, const QByteArray &input = {})
    {
        args.prepend(QStringLiteral("card"));
        args << QStringLiteral("--ip") << address_;
        return ctl.run(args, input);
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    // A file that is missing or unreadable comes back empty. A dump that was never written then
    // fails the later comparison instead of this helper.
    QByteArray file(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // dir must be declared before ctl: members are built in declaration order, and ctl's
    // initialiser reads dir.path().
    QTemporaryDir dir;
    testsupport::Readerctl ctl{dir.path()};
    QString address_;
};

} // namespace

// A card is dumped in each format and read back through CardDump. The eml dump is also sent to
// stdout, converted by "load" without a reader, written onto a second card, and finally refused at
// the prompt.
TEST_F(ReaderctlCards, DumpsInEveryFormatAndBack)
{
    startReader(QStringLiteral("127.0.117.60"));
    // The card's whole memory is given as hex, so every format must reproduce exactly
    // CountingCard().
    control(QStringLiteral("card 1 present 0x90 silent memory=") +
            QString::fromLatin1(CountingCard().toHex()));
    for (const char *format : {"txt", "csv", "bin", "eml", "json"}) {
        SCOPED_TRACE(format);
        const QString name = QStringLiteral("carte.") + QLatin1String(format);
        // No --format is passed, so readerctl must pick the format from the extension; otherwise
        // DumpFormatOfPath would read the file back with the wrong parser.
        const testsupport::CtlResult r = card({QStringLiteral("dump"), QStringLiteral("--out"), path(name)});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const cards::DumpLoad load = cards::DumpToImage(file(name), cards::DumpFormatOfPath(name));
        ASSERT_TRUE(load.image.has_value()) << load.error.toStdString();
        EXPECT_EQ(*load.image, CountingCard());
    }
    // To stdout, the log lines on stderr only.
    testsupport::CtlResult r =
        card({QStringLiteral("dump"), QStringLiteral("--format"), QStringLiteral("eml")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.toLatin1(), cards::ImageToDump(CountingCard(), cards::DumpFormat::Eml));
    EXPECT_TRUE(r.err.contains(QStringLiteral("lecteur n°1")));

    // Converted without a reader.
    r = ctl.run({QStringLiteral("card"), QStringLiteral("load"), path(QStringLiteral("carte.eml")),
                 QStringLiteral("--out"), path(QStringLiteral("copie.json"))});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The json written by load must match, byte for byte, the json that dump wrote from the live
    // card.
    EXPECT_EQ(file(QStringLiteral("copie.json")), file(QStringLiteral("carte.json")));

    // Written back to another card: all but the serial number's block.
    control(QStringLiteral("card 1 present 0x90 silent factory serial=0102030405060708"));
    r = card({QStringLiteral("write"), path(QStringLiteral("carte.bin")), QStringLiteral("--yes")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(),
              QStringLiteral("15 bloc(s) écrit(s) sur 15 (le bloc $00 du numéro de série n'est pas écrit)"));
    // Block $00 is the first 16 bytes. Everything after it must match the dump, while the first 8
    // bytes keep the new card's serial number rather than the dumped one.
    EXPECT_EQ(cardMemory().mid(16), CountingCard().mid(16));
    EXPECT_EQ(cardMemory().left(8), Hex("0102030405060708"));

    // Asked first without --yes: "n" writes nothing.
    received->clear();
    // "n" followed by a newline is fed on stdin as the answer to the confirmation prompt that
    // --yes would skip.
    r = card({QStringLiteral("write"), path(QStringLiteral("carte.csv"))}, "n\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("écriture annulée"))) << r.err.toStdString();
    EXPECT_TRUE(received->withIns(0xA1).isEmpty());
}

TEST_F(ReaderctlCards, BadDumpsAndBadArguments)
{
    const QByteArray good = cards::ImageToDump(CountingCard(), cards::DumpFormat::Text);
    QList<QByteArray> lines = good.split('\n');
    // lines[7] is the eighth line, hence "ligne 8". It now holds 2 fields where the loader expects
    // 17.
    lines[7] = "$06;00\r";
    QFile bad(path(QStringLiteral("court.txt")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(lines.join('\n'));
    bad.close();
    const struct {
        QStringList args;
        const char *message;
    } cases[] = {
        {{"card", "load", path(QStringLiteral("court.txt"))}, "ligne 8 : 2 champs au lieu de 17"},
        {{"card", "load", path(QStringLiteral("absent.bin"))}, "impossible de lire"},
        {{"card", "load", path(QStringLiteral("court.txt")), "--format", "xml"}, "format inconnu : xml"},
        {{"card", "write", path(QStringLiteral("court.txt")), "--ip", "127.0.117.61"}, "ligne 8"},
        {{"card", "dump", "--format", "bin", "--ip", "127.0.117.61"}, "le format bin demande --out FICHIER"},
        {{"card", "client-write", "--indice", "300", "--ip", "127.0.117.61"},
         "indice accès invalide : 300 (1 à 255)"},
        {{"card", "admin", "--code", "12a4", "--ip", "127.0.117.61"}, "code non valide (4 chiffres)"},
        {{"card", "encode-mf", "--centre", "999", "--count", "1", "--ip", "127.0.117.61"},
         "centre invalide : 999"},
        {{"card", "encode-mf", "--ip", "127.0.117.61"}, "--centre C et --count N sont attendus"},
        {{"card", "fly"}, "sous-commande inconnue : fly"},
        {{"card"}, "une sous-commande est attendue"},
        {{"card", "present", "--ip", "127.0.117.61", "--wait", "0"}, "attente invalide"},
    };
    // Exit 2 separates these input errors from exit 1, which the contract cells expect when a
    // reader refuses a job.
    for (const auto &c : cases) {
        const testsupport::CtlResult r = ctl.run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message)))
            << c.message << " / " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

TEST_F(ReaderctlCards, ClientAdminAndConfigurationCards)
{
    startReader(QStringLiteral("127.0.117.62"));
    // No card has been presented yet: present must exit 1 and print "pas de carte" on stdout.
    testsupport::CtlResult r = card({QStringLiteral("present")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("pas de carte"));

    control(QStringLiteral("card 1 present 0x90 silent factory"));
    r = card({QStringLiteral("present"), QStringLiteral("--json")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8()).object()["type"].toString(), QStringLiteral("sht"));

    // Names go in mixed case and come back upper case from client-read ("Dupont" reads back as
    // "DUPONT"), so the card holds the upper-case form.
    r = card({"client-write", "--points", "300", "--indice", "7", "--acces", "piscine", "--fin",
              "2026-03-31T20:30", "--seances", "12", "--nom", "Dupont", "--prenom", "Jean"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(cardMemory().mid(0x38, 3), Hex("012CD2"));
    r = card({QStringLiteral("client-read"), QStringLiteral("--json")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject client = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(client["nom"].toString(), QStringLiteral("DUPONT"));
    EXPECT_EQ(client["prenom"].toString(), QStringLiteral("JEAN"));
    EXPECT_EQ(client["acces"].toString(), QStringLiteral("PISCINE"));
    EXPECT_EQ(client["fin"].toString(), QStringLiteral("2026-03-31T20:30"));
    EXPECT_EQ(client["seances"].toInt(), 12);

    r = card({"admin", "--code", "1234", "--type", "armoire"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // "armoire" on the command line is expected to become the block AdminBlock builds for
    // "Armoire".
    EXPECT_EQ(cardMemory().mid(0x30, 16),
              cards::AdminBlock(QStringLiteral("1234"), QStringLiteral("Armoire")));

    // Each value is checked at a byte offset: numero 12 as a checked block at 48, centre 2962 as
    // two bytes at 59, and liberation 90 as a checked block at 69.
    r = card({"config-card", "--numero", "12", "--centre", "2962", "--liberation", "90", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray memory = cardMemory();
    EXPECT_EQ(memory.mid(48, 3), cards::CheckedBlock(12));
    EXPECT_EQ(memory.mid(59, 2), Hex("2962"));
    EXPECT_EQ(memory.mid(69, 3), cards::CheckedBlock(90));
    const QJsonObject config = QJsonDocument::fromJson(r.out.toUtf8()).object();
    // The printed signature is bytes 62 and 63 as two-digit upper-case hex; a byte 0x0A, for
    // example, gives "0A" through the padding and toUpper.
    EXPECT_EQ(config["signature"].toString(), QStringLiteral(":%1:%2")
                                                  .arg(quint8(memory[62]), 2, 16, QLatin1Char('0'))
                                                  .arg(quint8(memory[63]), 2, 16, QLatin1Char('0'))
                                                  .toUpper());

    r = card({QStringLiteral("locker-reset")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The reset's report goes to stderr, and it must show the locker as free.
    EXPECT_TRUE(r.err.contains(QStringLiteral(" casier #libre"))) << r.err.toStdString();
}

// A watch limited by --count ends by itself after four events and exits 0. A watch without a limit
// runs until it is interrupted.
TEST_F(ReaderctlCards, WatchPrintsEachEventAsItComes)
{
    startReader(QStringLiteral("127.0.117.63"));
    ctl.start({QStringLiteral("--json"), QStringLiteral("card"), QStringLiteral("watch"),
               QStringLiteral("--count"), QStringLiteral("4"), QStringLiteral("--ip"), address_});
    // Events are injected only once the watch says it is waiting; events sent earlier could arrive
    // before it listens and be missed.
    ASSERT_TRUE(ctl.waitForError(QStringLiteral("en attente des événements de carte")));
    control(QStringLiteral("card 1 present 0x90 memory=04A11170"));
    control(QStringLiteral("barcode 1 419"));
    control(QStringLiteral("fmi 1 2 0"));
    control(QStringLiteral("card 1 remove"));
    const testsupport::CtlResult r = ctl.finish();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // In --json mode each event is one JSON line, in the order the events were sent.
    const QStringList lines = r.out.trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 4) << r.out.toStdString();
    const QJsonObject insertion = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    EXPECT_EQ(insertion["event"].toString(), QStringLiteral("insertion"));
    EXPECT_EQ(insertion["id"].toString(), QStringLiteral("04 A1 11"));
    EXPECT_EQ(insertion["centre"].toString(), QStringLiteral("1000"));
    EXPECT_EQ(QJsonDocument::fromJson(lines[1].toUtf8()).object()["barcode"].toString(),
              QStringLiteral("4 1 9"));
    EXPECT_EQ(QJsonDocument::fromJson(lines[2].toUtf8()).object()["sens1"].toInt(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(lines[3].toUtf8()).object()["event"].toString(),
              QStringLiteral("retrait"));
    // The default answer of a watch is none.
    EXPECT_TRUE(received->withIns(0x34).isEmpty());

    // Until Ctrl+C.
    ctl.start({QStringLiteral("card"), QStringLiteral("watch"), QStringLiteral("--action"),
               QStringLiteral("nok"), QStringLiteral("--ip"), address_});
    ASSERT_TRUE(ctl.waitForError(QStringLiteral("en attente des événements de carte")));
    control(QStringLiteral("card 1 present 0x97 type=5 memory=04A1117000005E11"));
    // The interrupt waits until the 0x34 command has reached the reader; an earlier interrupt
    // could stop the watch before it answers.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !received->withIns(0x34).isEmpty(); }));
    ctl.interrupt();
    const testsupport::CtlResult text = ctl.finish();
    // Stopped by Ctrl+C: exit 130, the events seen printed.
    EXPECT_EQ(text.exitCode, 130);
    EXPECT_EQ(text.out.trimmed(),
              QStringLiteral("lecteur 1 : insertion carte (mifare_1k) - statut $97 - id 04 A1 11 70 00 "
                             "00 5E 11 - centre n/a - indices n/a - points 0"));
    EXPECT_EQ(received->withIns(0x34)[0].p1, 1);
}

TEST_F(ReaderctlCards, EncodingRun)
{
    startReader(QStringLiteral("127.0.117.64"));
    // A factory card presented with status 0x95, which is the card encode-mf encodes.
    control(QStringLiteral("card 1 present 0x95 factory silent"));
    const testsupport::CtlResult r = card({"encode-mf", "--centre", "2962", "--count", "1"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(
        r.out.split(u'\n', Qt::SkipEmptyParts),
        QStringList({QStringLiteral("attente carte..."), QStringLiteral("carte encodée"),
                     QStringLiteral(". . . . . . . . . . ."), QStringLiteral("cartes encodées : 1 sur 1")}));
    // Block 0x10 must now hold the block EncodedBlock builds for centre 2962.
    EXPECT_EQ(cardMemory().mid(0x10, 16), cards::EncodedBlock(QStringLiteral("2962")));
}
