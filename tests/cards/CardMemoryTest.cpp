// Card memory through the grid window against a virtual reader: "Carte?", the full read
// and write, the dumps of the "Spécial" menu, the fills and the check indicator, the
// presets of the manual command menu.
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "CardsFixture.h"
#include "cards/CardDump.h"
#include "support/Wait.h"

TEST_F(CardsFixture, CardPresenceButton)
{
    selectReader(QStringLiteral("127.0.117.20"));
    cards::CardsPanel &c = form->cards;
    c.bCartePres.click();
    EXPECT_EQ(mainLines(), QStringList{QStringLiteral("  pas carte présente")});
    EXPECT_EQ(debugLines(QStringLiteral("pas de carte")),
              QStringList{QStringLiteral("  pas de carte présente")});
    EXPECT_EQ(commands(), QStringList{QStringLiteral("64 00 00 0")});
    EXPECT_TRUE(c.bCartePres.enabled());
    present(0x90, CountingCard(), QStringLiteral("silent"));
    clearLogs();
    c.bCartePres.click();
    EXPECT_EQ(mainLines(), QStringList{QStringLiteral("  carte présente")});

    // The presets of the manual command menu prepare, and send nothing.
    received->clear();
    form->readers.pmCommandes.item(QStringLiteral("Carte1"))->click();
    EXPECT_EQ(form->netsetup.eIns.text(), QStringLiteral("64"));
    form->readers.pmCommandes.item(QStringLiteral("Read8o01"))->click();
    EXPECT_EQ(form->netsetup.eIns.text(), QStringLiteral("11"));
    EXPECT_EQ(form->netsetup.eP3.text(), QStringLiteral("08"));
    EXPECT_TRUE(received->all().isEmpty());
}

TEST_F(CardsFixture, FullReadAndWriteThroughTheGridAndADumpFile)
{
    selectReader(QStringLiteral("127.0.117.21"));
    form->shell.lblAdvancedClick();
    cards::CardsPanel &c = form->cards;
    int shown = 0;
    c.ShowCardGrid = [&shown](cards::TfrmCCGrid &) { ++shown; };
    c.bAffGrille.click();
    ASSERT_NE(c.grid(), nullptr);
    EXPECT_EQ(shown, 1);
    cards::TfrmCCGrid &g = *c.grid();

    present(0x90, CountingCard(), QStringLiteral("silent"));
    g.bReadFullCard.click();
    EXPECT_EQ(c.state.card.image, CountingCard());
    EXPECT_EQ(c.state.card.fullReadOffset, -1);
    EXPECT_EQ(g.sgCardMem.cell(1, 1), QStringLiteral("04"));
    EXPECT_EQ(g.sgCardMem.cell(16, 16), QStringLiteral("FF"));
    EXPECT_EQ(g.sgCardMem.cell(0, 16), QStringLiteral("$0F"));
    EXPECT_TRUE(g.lTimer.caption().endsWith(QStringLiteral("ms")));
    EXPECT_TRUE(g.bReadFullCard.enabled() && g.bWriteFullCard.enabled());
    EXPECT_EQ(debugLines(QStringLiteral("-lecture carte")).size(), 1);
    QStringList reads;
    for (const ReceivedCommand &r : received->withIns(0x11))
        reads << r.text();
    QStringList expected;
    for (int b = 0; b < 16; ++b)
        expected << QStringLiteral("11 00 %1 16").arg(b * 16, 2, 16, QLatin1Char('0')).toUpper();
    EXPECT_EQ(reads, expected);
    // Entries 16..30 are 10..1E: their check byte is not entry 31.
    EXPECT_EQ(g.checkLabel.caption(), QStringLiteral("err chk"));

    // Saved with its headers, changed, loaded back: the grid as it was; the image only
    // after "fill array /g".
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("carte.txt"));
    dialogs.answer(path);
    g.pmActions.item(QStringLiteral("save1"))->click();
    ASSERT_TRUE(QFile::exists(path));
    const QList<QStringList> saved = g.sgCardMem.cells();
    g.pmActions.item(QStringLiteral("fill001"))->click();
    EXPECT_EQ(g.sgCardMem.cell(16, 16), QStringLiteral("00"));
    dialogs.answer(path);
    g.pmActions.item(QStringLiteral("load1"))->click();
    EXPECT_EQ(g.sgCardMem.cells(), saved);
    EXPECT_TRUE(mainLines(QStringLiteral("Chargement grille")).isEmpty());
    g.pmActions.item(QStringLiteral("fillFF1"))->click();
    EXPECT_EQ(c.state.card.image, CountingCard());
    g.fillArrayFromGrid.click();
    EXPECT_EQ(c.state.card.image.mid(8), QByteArray(248, char(0xFF)));

    // Written from the grid: a cell that is not hex goes as 00; the serial number's block
    // is sent and refused like on every card.
    dialogs.answer(path);
    g.pmActions.item(QStringLiteral("load1"))->click();
    g.sgCardMem.setCell(3, 2, QStringLiteral("zz"));
    g.sgCardMem.setCell(16, 1, QStringLiteral("AB"));
    received->clear();
    clearLogs();
    g.bWriteFullCard.click();
    EXPECT_EQ(received->withIns(0xA1).size(), 16);
    QByteArray written = CountingCard();
    written[0x21] = '\0';
    written[0xF0] = char(0xAB);
    EXPECT_EQ(cardMemory(), written);
    EXPECT_EQ(c.state.card.fullReadOffset, -1);
    EXPECT_TRUE(mainLines(QStringLiteral("Ecriture carte : blocs en erreur")).isEmpty());
    EXPECT_EQ(debugLines(QStringLiteral("-ecriture carte")).size(), 1);
}

TEST_F(CardsFixture, DumpsOnlyInAdvancedMode)
{
    startWindow();
    cards::TfrmCCGrid &g = form->cards.OpenCardGrid();
    g.pmActions.item(QStringLiteral("save1"))->click();
    g.pmActions.item(QStringLiteral("load1"))->click();
    EXPECT_EQ(dialogs.count(ui::DialogCall::Type::InputBox), 0);
}

TEST_F(CardsFixture, LoadingAFileThatIsNotACardGridSaysWhy)
{
    selectReader(QStringLiteral("127.0.117.22"));
    form->shell.lblAdvancedClick();
    cards::CardsPanel &c = form->cards;
    cards::TfrmCCGrid &g = c.OpenCardGrid();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(";$00;$01\r\n$00;GG;\"open\r\n");
    file.close();
    dialogs.answer(path);
    g.pmActions.item(QStringLiteral("load1"))->click();
    EXPECT_EQ(g.sgCardMem.rowCount(), 2);
    EXPECT_EQ(g.sgCardMem.columnCount(), 3);
    EXPECT_EQ(
        mainLines(QStringLiteral("Chargement grille")),
        QStringList({QStringLiteral("Chargement grille : 2 lignes au lieu de 17"),
                     QStringLiteral("Chargement grille : ligne 1 : 3 champs au lieu de 17"),
                     QStringLiteral("Chargement grille : ligne 2 : guillemets non fermés"),
                     QStringLiteral("Chargement grille : ligne 2, colonne 2 : « GG » n'est pas un octet "
                                    "hexadécimal"),
                     QStringLiteral("Chargement grille : ligne 2, colonne 3 : « open » n'est pas un octet "
                                    "hexadécimal")}));
    // The image shows again on a whole grid.
    g.fillGrid.click();
    EXPECT_EQ(g.sgCardMem.rowCount(), 17);
    EXPECT_EQ(g.sgCardMem.cell(0, 1), QStringLiteral("$00"));

    // A file that is not there: the error, the grid unchanged.
    dialogs.answer(dir.filePath(QStringLiteral("none.txt")));
    g.pmActions.item(QStringLiteral("load1"))->click();
    const ui::DialogCall *error = dialogs.last(ui::DialogCall::Type::Message);
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->text.startsWith(QStringLiteral("impossible de lire"))) << error->text.toStdString();
    EXPECT_EQ(g.sgCardMem.rowCount(), 17);
}

TEST_F(CardsFixture, FullReadWithoutCardOrWithFailingBlocks)
{
    selectReader(QStringLiteral("127.0.117.23"));
    cards::CardsPanel &c = form->cards;
    cards::TfrmCCGrid &g = c.OpenCardGrid();
    const cards::FullCardResult none = c.bReadFullCardClick();
    EXPECT_FALSE(none.present);
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Message)->text, QStringLiteral("Aucune carte présente"));
    EXPECT_EQ(commands(), QStringList{QStringLiteral("64 00 00 0")});

    // The card goes away halfway (as the ninth read comes in): the offset is back to -1 and
    // the blocks not read are said.
    present(0x90, CountingCard(), QStringLiteral("silent"));
    int reads = 0;
    QObject::connect(fleet.get(), &sim::Fleet::traced, form, [&](const QString &line) {
        if (line.contains(QStringLiteral("<< NUM 1 INS 11")) && ++reads == 9)
            fleet->execute(QStringLiteral("card 1 remove silent"));
    });
    const cards::FullCardResult half = c.bReadFullCardClick();
    EXPECT_TRUE(half.present);
    EXPECT_EQ(half.failedBlocks.size(), 8);
    EXPECT_EQ(c.state.card.fullReadOffset, -1);
    EXPECT_EQ(mainLines(QStringLiteral("Lecture carte : blocs en erreur")),
              QStringList{QStringLiteral("Lecture carte : blocs en erreur $80 $90 $A0 $B0 $C0 $D0 $E0 $F0")});
    EXPECT_EQ(c.state.card.image.left(0x80), CountingCard().left(0x80));
    EXPECT_EQ(c.state.card.image.mid(0x80), QByteArray(0x80, '\0'));
    EXPECT_TRUE(g.bReadFullCard.enabled());
}

TEST_F(CardsFixture, CheckIndicator)
{
    startWindow();
    cards::CardsPanel &c = form->cards;
    cards::TfrmCCGrid &g = c.OpenCardGrid();
    // An all-zero image expects FF against entry 31.
    g.fillArrayFromGrid.click();
    g.Fill(0);
    g.fillArrayFromGrid.click();
    EXPECT_EQ(g.checkLabel.caption(), QStringLiteral("err chk"));
    EXPECT_EQ(g.checkLabel.hint(), QStringLiteral("$FF"));
    // The encoded block of a centre holds.
    g.sgCardMem.setRow(2, QStringList{QStringLiteral("$01"), QStringLiteral("B1"), QStringLiteral("10"),
                                      QStringLiteral("00")} +
                              QStringList(12, QStringLiteral("00")) + QStringList{QStringLiteral("3E")});
    g.fillArrayFromGrid.click();
    EXPECT_EQ(g.checkLabel.caption(), QStringLiteral("chk ok"));
    EXPECT_TRUE(g.checkLabel.hint().isEmpty());
    // 0xCC at 15 or 47: no verdict.
    for (const auto &[row, column] : {std::pair{1, 16}, std::pair{3, 16}}) {
        g.Fill(0);
        g.sgCardMem.setCell(row, column, QStringLiteral("CC"));
        g.fillArrayFromGrid.click();
        EXPECT_EQ(g.checkLabel.caption(), QString());
    }
    // "init array" empties the image and greys the labels.
    g.initArray.click();
    EXPECT_EQ(c.state.card.image, QByteArray(256, '\0'));
    EXPECT_EQ(g.checkLabel.fontColor(), ui::colors::Grey);
    // Cells that are no hex bytes count 00 and are named.
    g.sgCardMem.setCell(2, 3, QStringLiteral("xyz"));
    g.fillArrayFromGrid.click();
    EXPECT_EQ(mainLines(QStringLiteral("Grille : cellules non hexadécimales")),
              QStringList{QStringLiteral("Grille : cellules non hexadécimales comptées 00 : $12")});
}

TEST_F(CardsFixture, CardWaitDialog)
{
    selectReader(QStringLiteral("127.0.117.24"));
    cards::CardsPanel &c = form->cards;
    // No card: the dialog runs to its end, a presence command on each tick.
    EXPECT_FALSE(c.WaitForCard(3).ok);
    const ui::DialogCall *shown = dialogs.last(ui::DialogCall::Type::ShowProgress);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->progress.caption, QStringLiteral("Attente de carte..."));
    EXPECT_EQ(shown->progress.text, QStringLiteral("Passez une carte"));
    EXPECT_EQ(shown->progress.intervalMs, 200);
    EXPECT_TRUE(shown->progress.cancelButton);
    EXPECT_EQ(dialogs.count(ui::DialogCall::Type::CloseProgress), 1);
    EXPECT_GE(received->withIns(0x64).size(), 2);

    // A card presented meanwhile ends the wait; a cancel gives up.
    QTimer::singleShot(250, form, [this] { fleet->execute(QStringLiteral("card 1 present 0x95 silent")); });
    const engine::Answer answer = c.WaitForCard(50);
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.status, 0x95);
    control(QStringLiteral("card 1 remove silent"));
    dialogs.push(ui::ScriptedAnswer::cancelProgressAt(1));
    received->clear();
    EXPECT_FALSE(c.WaitForCard(50).ok);
    EXPECT_LE(received->withIns(0x64).size(), 2);
}

TEST_F(CardsFixture, FullReadAndWriteOverAFaultyLink)
{
    selectReader(QStringLiteral("127.0.117.65"));
    cards::CardsPanel &c = form->cards;
    c.OpenCardGrid();
    present(0x94, CountingCard(), QStringLiteral("silent"));

    // The reader sends its answer to the third read twice: each block is still the data of
    // the answer to its own read.
    control(QStringLiteral("fault 1 double on 0x11 after 2"));
    const cards::FullCardResult read = c.bReadFullCardClick();
    EXPECT_TRUE(read.failedBlocks.isEmpty());
    EXPECT_EQ(c.state.card.image, CountingCard());

    // The connection is cut in the middle of the answer to the second write: that block is
    // counted failed, the session is set up again over the new connection, and every block
    // after it reaches the card as it was sent.
    QByteArray image = CountingCard();
    for (int i = 16; i < 256; ++i)
        image[i] = char(255 - i);
    c.OpenCardGrid().ShowImage(image);
    control(QStringLiteral("fault 1 cut on 0xA1 after 1"));
    const cards::FullCardResult written = c.bWriteFullCardClick();
    EXPECT_EQ(written.failedBlocks, (QList<int>{0, 1}));
    EXPECT_EQ(cardMemory().mid(32), image.mid(32));
}
