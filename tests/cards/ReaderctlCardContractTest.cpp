// Every readerctl card subcommand that talks to a reader, against a reader that refuses the
// job's key command (an error status, a card that refuses its writes) and one that never
// answers it: exit 1 with a French line naming what failed, never exit 0. A few cells also
// check that nothing was left half done (a configuration card signed over a serial number
// that was never read, a locker said reset that kept its number).
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include "CardsFixture.h"
#include "cards/CardData.h"
#include "support/Readerctl.h"

namespace {

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// A client card with a locker number, its encoded block and a name.
QByteArray Card()
{
    return CardImage({{0x10, cards::EncodedBlock(QStringLiteral("1000"))},
                      {0x30, Hex("01")},
                      {0x38, cards::PointsRecord(7)},
                      {0xB0, cards::NameBlock(QStringLiteral("DUPONT"))},
                      {0xC0, Hex("0007F8")}},
                     Hex("04A1117000005E11"));
}

struct Cell {
    const char *name;
    QStringList args; // after "card"; "@" stands for the cell's folder
    quint8 status;    // the card presented (0x95: a Mifare card)
    const char *card; // more words of the card: "readonly", "factory"
    QStringList faults;
    // Checked after the run: empty when right, else what is wrong.
    std::function<QString(const QByteArray &before, const QByteArray &after)> check;
};

QString Unchanged(const QByteArray &before, const QByteArray &after)
{
    return before == after ? QString() : QStringLiteral("the card was changed");
}

QString LockerKept(const QByteArray &, const QByteArray &after)
{
    return after.mid(0xC0, 3) == Hex("0007F8") ? QString() : QStringLiteral("locker block changed");
}

const QString kBinFile = QStringLiteral("@/carte.bin");

const std::vector<Cell> &Cells()
{
    static const std::vector<Cell> cells = {
        // Refused: an error status on the key command, or a card that refuses its writes.
        {"present_refused", {"present"}, 0x90, "", {"fault 1 status53 on 0x64"}, {}},
        {"read_refused", {"read"}, 0x90, "", {"fault 1 status53 on 0x11 after 3"}, {}},
        {"dump_refused",
         {"dump", "--out", "@/dump.bin", "--format", "bin"},
         0x90,
         "",
         {"fault 1 status53 on 0x11 after 5"},
         {}},
        {"write_refused", {"write", kBinFile, "--yes"}, 0x90, "readonly", {}, Unchanged},
        {"clientread_refused", {"client-read"}, 0x90, "", {"fault 1 status53 on 0x11 after 1"}, {}},
        {"clientwrite_refused", {"client-write", "--nom", "MARTIN"}, 0x90, "readonly", {}, Unchanged},
        {"admin_refused", {"admin", "--code", "1234"}, 0x90, "readonly", {}, Unchanged},
        {"lockerreset_refused", {"locker-reset"}, 0x90, "readonly", {}, LockerKept},
        {"erase_refused", {"erase"}, 0x95, "readonly", {}, Unchanged},
        {"erase_undorefused", {"erase"}, 0x95, "", {"fault 1 status53 on 0x21"}, {}},
        {"readerencode_refused", {"reader-encode"}, 0x95, "factory", {"fault 1 status53 on 0x20"}, {}},
        {"readerunencode_refused", {"reader-unencode"}, 0x95, "", {"fault 1 status53 on 0x21"}, {}},
        {"configcard_refused", {"config-card", "--centre", "2962"}, 0x90, "readonly", {}, Unchanged},
        {"configcard_serialrefused",
         {"config-card", "--centre", "2962"},
         0x90,
         "",
         {"fault 1 status53 on 0x11"},
         Unchanged},
        {"encodemf_refused",
         {"encode-mf", "--centre", "2962", "--count", "1"},
         0x95,
         "factory readonly",
         {},
         {}},
        // Silent: the key command never answered.
        {"present_silent", {"present"}, 0x90, "", {"fault 1 noanswer on 0x64"}, {}},
        {"read_silent", {"read"}, 0x90, "", {"fault 1 noanswer on 0x11 after 3"}, {}},
        {"dump_silent",
         {"dump", "--out", "@/dump.bin", "--format", "bin"},
         0x90,
         "",
         {"fault 1 noanswer on 0x11 after 5"},
         {}},
        {"write_silent", {"write", kBinFile, "--yes"}, 0x90, "", {"fault 1 noanswer on 0xA1 after 3"}, {}},
        {"clientread_silent", {"client-read"}, 0x90, "", {"fault 1 noanswer on 0x11 after 2"}, {}},
        {"clientwrite_silent",
         {"client-write", "--nom", "MARTIN"},
         0x90,
         "",
         {"fault 1 noanswer on 0xA1 after 2"},
         {}},
        {"admin_silent", {"admin", "--code", "1234"}, 0x90, "", {"fault 1 noanswer on 0xA1"}, {}},
        {"lockerreset_silent", {"locker-reset"}, 0x90, "", {"fault 1 noanswer on 0xA1"}, {}},
        {"lockerreset_readbacksilent", {"locker-reset"}, 0x90, "", {"fault 1 noanswer on 0x11"}, {}},
        {"erase_silent", {"erase"}, 0x95, "", {"fault 1 noanswer on 0xA1 after 1"}, {}},
        {"erase_undosilent", {"erase"}, 0x95, "", {"fault 1 noanswer on 0x21"}, {}},
        {"readerencode_silent", {"reader-encode"}, 0x95, "factory", {"fault 1 noanswer on 0x20"}, {}},
        {"readerunencode_silent", {"reader-unencode"}, 0x95, "", {"fault 1 noanswer on 0x21"}, {}},
        {"configcard_silent",
         {"config-card", "--centre", "2962"},
         0x90,
         "",
         {"fault 1 noanswer on 0xA1 after 4"},
         {}},
        {"configcard_serialsilent",
         {"config-card", "--centre", "2962"},
         0x90,
         "",
         {"fault 1 noanswer on 0x11"},
         Unchanged},
        {"encodemf_silent",
         {"encode-mf", "--centre", "2962", "--count", "1"},
         0x95,
         "factory",
         {"fault 1 noanswer on 0xA1"},
         {}},
        {"encodemf_presencesilent",
         {"encode-mf", "--centre", "2962", "--count", "1"},
         0x95,
         "factory",
         {"fault 1 noanswer on 0x64"},
         {}},
    };
    return cells;
}

// A French line naming a failure, as readerctl ends a failed job.
bool FrenchReason(const QString &err)
{
    static const QStringList words = {"refus",   "pas de réponse", "aucune",      "non écrit",
                                      "incompl", "non lu",         "non encodée", "invalide"};
    for (const QString &line : err.split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith(QStringLiteral("readerctl : ")))
            continue;
        for (const QString &w : words)
            if (line.contains(w))
                return true;
    }
    return false;
}

class CardContract : public CardsFixture, public ::testing::WithParamInterface<int> {
protected:
    QTemporaryDir dir;
    testsupport::Readerctl ctl{dir.path()};
};

TEST_P(CardContract, FailsWithAFrenchReason)
{
    const Cell &cell = Cells()[GetParam()];
    const QString address = QStringLiteral("127.0.117.%1").arg(100 + GetParam());
    startReaders(address);
    received = std::make_unique<ReceivedCommands>(*fleet);
    QFile bin(dir.filePath(QStringLiteral("carte.bin")));
    ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
    bin.write(CountingCard());
    bin.close();

    const QByteArray before = Card();
    present(cell.status, before, QStringLiteral("silent ") + QLatin1String(cell.card));
    for (const QString &fault : cell.faults)
        control(fault);
    QStringList args{QStringLiteral("card")};
    for (const QString &a : cell.args)
        args << QString(a).replace(u'@', dir.path());
    args << QStringLiteral("--ip") << address;
    const testsupport::CtlResult r = ctl.run(args, {}, 60000);
    const std::string show =
        QStringLiteral("exit %1\n--- out\n%2\n--- err\n%3").arg(r.exitCode).arg(r.out, r.err).toStdString();
    EXPECT_EQ(r.exitCode, 1) << show;
    EXPECT_TRUE(FrenchReason(r.err)) << show;
    EXPECT_EQ(fleet->reader(1)->state()["pendingFaults"].toInt(), 0) << "the fault never struck\n" << show;
    if (cell.check) {
        const QString wrong = cell.check(before, cardMemory());
        EXPECT_TRUE(wrong.isEmpty()) << wrong.toStdString() << "\n" << show;
    }
}

std::string CellName(const ::testing::TestParamInfo<int> &info)
{
    return Cells()[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(Card, CardContract, ::testing::Range(0, int(Cells().size())), CellName);

} // namespace
