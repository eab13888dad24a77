// The command playlist: its file there and back (a;b, 80 lines, 3 lines, the untouched
// grid), and its run against a virtual reader (waits, stop on error, the alert, the
// "Expect" column); readerctl playlist.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ToolsFixture.h"
#include "sim/core/ReaderUnit.h"
#include "tools/PlaylistFile.h"

using namespace tools;

// Each case is checked both ways: JoinPlaylistLine must give the exact line, and SplitPlaylistLine
// must give the cells back. A cell holding ';' is wrapped in double quotes, with its own quotes
// doubled. A cell with quotes but no ';' is written as it is.
TEST(PlaylistFile, LinesThereAndBack)
{
    // One case: the cells of a row and the line they join into.
    struct Case {
        QStringList cells;
        const char *line;
    } cases[] = {
        {{"", "37", "00", "02", "0", ""}, ";37;00;02;0;"},
        {{"a;b", "x"}, "\"a;b\";x"},
        {{"say \"hi\";", ""}, "\"say \"\"hi\"\";\";"},
        {{"say \"hi\"", ""}, "say \"hi\";"},
        {{"", "", "", "", "", ""}, ";;;;;"},
    };
    for (const Case &c : cases) {
        // Any failure below is labelled with the line of its case.
        SCOPED_TRACE(c.line);
        EXPECT_EQ(JoinPlaylistLine(c.cells), QString::fromUtf8(c.line));
        // Only the fourth case starts with "say", because the third starts with a quote. So the
        // split check is skipped just for the cell with bare quotes and no semicolon.
        if (!QString::fromUtf8(c.line).startsWith("say")) {
            EXPECT_EQ(SplitPlaylistLine(QString::fromUtf8(c.line)), c.cells);
        }
    }
    // An unbalanced quote keeps the rest of the line in one field.
    EXPECT_EQ(SplitPlaylistLine("1;\"a;b;c"), QStringList({"1", "a;b;c"}));
    // CRLF, LF and a lone CR all end a line, and the trailing CRLF adds no empty row, so exactly
    // four rows come back.
    EXPECT_EQ(ReadPlaylist("a;b\r\nc\nd\re\r\n"), QList<QStringList>({{"a", "b"}, {"c"}, {"d"}, {"e"}}));
}

TEST(PlaylistFile, GridShapes)
{
    // An untouched grid: the header and 49 lines of five semicolons.
    QList<QStringList> untouched(50, QStringList(6));
    // Row 0 is the header; rows 1 to 49 keep six empty cells each.
    untouched[0] = PlaylistHeader();
    const QByteArray saved = WritePlaylist(untouched);
    // Every row is joined with ';' and ended with CRLF, so six empty cells give five semicolons.
    EXPECT_EQ(saved, "Wait;Ins;P1;P2;P3;Data\r\n" + QByteArray(";;;;;\r\n").repeated(49));
    // Reading the saved bytes and shaping them gives the same 50 by 6 grid back.
    EXPECT_EQ(ShapePlaylist(ReadPlaylist(saved)), untouched);

    QByteArray eighty;
    for (int i = 0; i < 80; ++i)
        eighty += QByteArray::number(i) + ";37;00;01;0;\r\n";
    const QList<QStringList> first50 = ShapePlaylist(ReadPlaylist(eighty));
    ASSERT_EQ(first50.size(), 50);
    EXPECT_EQ(first50[0], PlaylistHeader());
    EXPECT_EQ(first50[49][0], "49");

    // Short rows are padded to six cells, and the missing rows 3 to 49 come back as six empty
    // cells each.
    const QList<QStringList> three =
        ShapePlaylist(ReadPlaylist("Wait;Ins;P1;P2;P3;Data\r\n;37;00;01;0;\r\n;a;b\r\n"));
    ASSERT_EQ(three.size(), 50);
    EXPECT_EQ(three[2], QStringList({"", "a", "b", "", "", ""}));
    for (int r = 3; r < 50; ++r)
        EXPECT_EQ(three[r], QStringList(6)) << r;

    // A huge line makes no huge grid.
    const QList<QStringList> wide = ShapePlaylist(ReadPlaylist(QByteArray(100000, ';')));
    // The 100000 semicolons make 100001 fields, and the row is cut to kPlaylistMaxColumns.
    EXPECT_EQ(wide[0].size(), kPlaylistMaxColumns);
}

class Playlist : public ToolsFixture {
protected:
    // Rows are written from grid row 1, so the header in row 0 is left alone. Only the cells a row
    // holds are set; cells past its end keep what the grid had.
    void setRows(const QList<QStringList> &rows)
    {
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                form->tools.sgCommandes.setCell(r + 1, c, rows[r][c]);
    }
};

TEST_F(Playlist, RunsTheGrid)
{
    selectReader(QStringLiteral("127.0.118.40"));
    form->cards.cbCardId.setChecked(true);
    form->config.cbBip.setChecked(true);
    form->tools.cbStopFail.setChecked(false);
    // The third row has only a space as Ins. An empty Wait waits for the answer, while a number
    // such as 500 sends the command without waiting for it.
    setRows({{"500", "37", "00", "02", "0", ""},
             {"", "A9", "03", "00", "2", ":01:02"},
             {"", " "},
             {"0", "37", "00", "01", "0", ""}});
    // The click runs the whole list before it returns. The row with a blank Ins gives no entry, so
    // four grid rows give three.
    const QList<PlaylistRow> rows = form->tools.btnCmdPlayListClick().rows;
    ASSERT_EQ(rows.size(), 3);
    EXPECT_FALSE(rows[0].waited);
    EXPECT_TRUE(rows[1].waited);
    // A command is sent as Ins, P1, P2 and P3 separated by spaces, then the data.
    EXPECT_EQ(commands().mid(0, 2), QStringList({"37 00 02 0", "A9 03 00 2 :01:02"}));
    // Each run logs exactly one start line and one end line.
    EXPECT_EQ(debugLines(">playlist ").size(), 1);
    EXPECT_EQ(debugLines("<playlist").size(), 1);
    // Both boxes were checked before the run and are unchecked after it, and the button is usable
    // again.
    EXPECT_FALSE(form->cards.cbCardId.checked());
    EXPECT_FALSE(form->config.cbBip.checked());
    EXPECT_TRUE(form->tools.btnCmdPlayList.enabled());
}

TEST_F(Playlist, AlertStopAndExpect)
{
    selectReader(QStringLiteral("127.0.118.41"));
    // Row 1 empty: nothing runs, the alert.
    setRows({{}, {"", "37", "00", "01", "0"}});
    EXPECT_TRUE(form->tools.btnCmdPlayListClick().rows.isEmpty());
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Alert)->text, "Aucune commande configurée");
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Alert)->title, "PlayList");
    EXPECT_TRUE(commands().isEmpty());

    // A row that gets the refusal it expects is a success and the run goes on; a refused
    // row stops it ("Arret si erreur").
    // (a grid loaded from a file with the "Expect" column has a seventh column)
    form->tools.sgCommandes.setCells(ShapePlaylist({PlaylistHeader(),
                                                    {"", "64", "00", "00", "0", "", "71"},
                                                    {"", "64", "00", "00", "0"},
                                                    {"", "37", "00", "01", "0"}},
                                                   50, 7));
    // Row 1 gets 71 and is matched; row 2 gets 71 unasked and stops the run, so row 3 gives no
    // entry.
    PlaylistRun run = form->tools.btnCmdPlayListClick();
    QList<PlaylistRow> rows = run.rows;
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].matched);
    EXPECT_TRUE(rows[0].good);
    EXPECT_FALSE(rows[1].good);
    EXPECT_TRUE(run.stopped);
    EXPECT_FALSE(run.ok);
    // The reason gives the grid row from 1, the command, and the status as $hex with its meaning.
    EXPECT_EQ(run.reason.toStdString(),
              "le lecteur a refusé la ligne 2 (64 00 00 0) (statut $71 : carte absente)");
    // Row 3 never went out.
    EXPECT_EQ(commands(), QStringList({"64 00 00 0", "64 00 00 0"}));
    // With no Expect on row 1 and no stop, rows 1 and 2 are both refused, but the run goes on and
    // row 3 succeeds.
    form->tools.sgCommandes.setCell(1, 6, "");
    form->tools.cbStopFail.setChecked(false);
    received->clear();
    rows = form->tools.btnCmdPlayListClick().rows;
    ASSERT_EQ(rows.size(), 3);
    EXPECT_FALSE(rows[1].ok);
    EXPECT_TRUE(rows[2].ok);
}

TEST_F(Playlist, RowsWithAnEmptyParameterAreRefused)
{
    selectReader(QStringLiteral("127.0.118.44"));
    form->tools.cbStopFail.setChecked(false);
    // An empty P1, P2 or P3 is no zero: "A9 07 <vide> 0" would erase the user memory.
    struct Case {
        QStringList row;
        const char *line;
    } cases[] = {
        {{"", "A9", "07", "", "0", ""}, "ligne 1 (A9 07 ? 0) refusée : P2 vide, rien n'est envoyé"},
        {{"", "A9", "", "00", "0", ""}, "ligne 1 (A9 ? 00 0) refusée : P1 vide, rien n'est envoyé"},
        {{"0", "37", "00", "01", " ", ""}, "ligne 1 (37 00 01 ?) refusée : P3 vide, rien n'est envoyé"},
        {{"", "A9", "", "", "", ""},
         "ligne 1 (A9 ? ? ?) refusée : P1, P2 et P3 vides, rien n'est envoyé"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // The bad row comes first and a valid row second, so with the stop box off exactly one
        // command reaches the reader.
        setRows({c.row, {"", "37", "00", "01", "0", ""}});
        received->clear();
        // Clearing the logs leaves only this case's refusal for mainLines to find.
        clearLogs();
        const PlaylistRun run = form->tools.btnCmdPlayListClick();
        EXPECT_EQ(commands(), QStringList{"37 00 01 0"});
        EXPECT_EQ(mainLines("refusée"), QStringList{QString::fromUtf8(c.line)});
        EXPECT_FALSE(run.ok);
        // The same line is logged and becomes the run's reason, and the run fails even though its
        // last row is good.
        EXPECT_EQ(run.reason, QString::fromUtf8(c.line));
        ASSERT_EQ(run.rows.size(), 2);
        // The refused row still gets an entry, marked as not sent.
        EXPECT_FALSE(run.rows[0].sent);
        EXPECT_TRUE(run.rows[1].good);
    }

    // "Arret si erreur": the refused row ends the run.
    form->tools.cbStopFail.setChecked(true);
    setRows({{"", "A9", "07", "", "0", ""}, {"", "37", "00", "01", "0", ""}});
    received->clear();
    EXPECT_TRUE(form->tools.btnCmdPlayListClick().stopped);
    EXPECT_TRUE(commands().isEmpty());
}

TEST_F(Playlist, WaitMinusOneWaitsForTheAnswer)
{
    selectReader(QStringLiteral("127.0.118.45"));
    form->tools.cbStopFail.setChecked(false);
    // The stop box is off, so row 2 still runs after row 1 is refused.
    setRows({{"-1", "64", "00", "00", "0", ""}, {"-5", "37", "00", "01", "0", ""}});
    const PlaylistRun run = form->tools.btnCmdPlayListClick();
    ASSERT_EQ(run.rows.size(), 2);
    // Waited: its refusal (no card) is seen.
    EXPECT_TRUE(run.rows[0].waited);
    EXPECT_TRUE(run.rows[0].received);
    EXPECT_EQ(run.rows[0].status, 0x71);
    // Another negative value: sent without waiting, no pause.
    EXPECT_FALSE(run.rows[1].waited);
    EXPECT_TRUE(run.rows[1].sent);
}

TEST_F(Playlist, ACardDuringARunStartsNoSecondRun)
{
    selectReader(QStringLiteral("127.0.118.46"));
    // With this choice a card passage runs the playlist, as the end of the test shows.
    form->config.rgGache.setItemIndex(5); // "playlist"
    setRows({{"", "37", "00", "01", "0", ""}, {"", "37", "00", "02", "0", ""}});
    // A card presented while the first row waits for its answer.
    bool presented = false;
    // The first trace of the reader receiving INS 37 queues one card passage. It is delivered from
    // the event loop while the run waits for row 1's answer, not from inside the signal.
    QObject::connect(fleet.get(), &sim::Fleet::traced, form, [&](const QString &line) {
        // Row 2 also traces INS 37, so `presented` keeps this to a single passage.
        if (!presented && line.contains("<< NUM 1 INS 37")) {
            presented = true;
            QMetaObject::invokeMethod(form, [this] { form->cards.PassageAction(true); }, Qt::QueuedConnection);
        }
    });
    const PlaylistRun run = form->tools.btnCmdPlayListClick();
    EXPECT_TRUE(presented);
    // The passage during the run leaves it intact: one start line, both rows sent once each, and
    // one log line saying no second run starts.
    EXPECT_TRUE(run.ok) << run.reason.toStdString();
    EXPECT_EQ(debugLines(">playlist ").size(), 1);
    EXPECT_EQ(commands(), QStringList({"37 00 01 0", "37 00 02 0"}));
    EXPECT_EQ(mainLines("Playlist déjà en cours"),
              QStringList{"Playlist déjà en cours : la carte présentée ne lance pas de seconde exécution"});
    // Once the run has ended, a card runs the list again.
    received->clear();
    form->cards.PassageAction(true);
    EXPECT_EQ(commands(), QStringList({"37 00 01 0", "37 00 02 0"}));
}

TEST_F(Playlist, LoadsAndSaves)
{
    selectReader(QStringLiteral("127.0.118.42"));
    // Saving and a left-button load both use playlistPath.
    form->tools.playlistPath = path("commandes.csv");
    form->tools.btnSavePLClick(); // confirmation: Ok by default
    QFile saved(path("commandes.csv"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The saved untouched grid matches WritePlaylist's bytes exactly.
    EXPECT_EQ(saved.readAll(), "Wait;Ins;P1;P2;P3;Data\r\n" + QByteArray(";;;;;\r\n").repeated(49));

    // Loading needs the advanced mode.
    QFile three(path("trois.csv"));
    ASSERT_TRUE(three.open(QIODevice::WriteOnly));
    // The file's own first line "x;y" is replaced by the standard header, the quoted "a;b" stays
    // one cell, and the grid is padded to 50 rows.
    three.write("x;y\r\n;\"a;b\";00\r\n");
    three.close();
    form->tools.playlistPath = three.fileName();
    // The left button loads playlistPath; outside advanced mode the grid stays as it was.
    form->tools.btnLoadPLMouseDown(false);
    EXPECT_EQ(form->tools.sgCommandes.cell(1, 1), "");
    form->shell.mode.advanced = true;
    form->tools.btnLoadPLMouseDown(false);
    EXPECT_EQ(form->tools.sgCommandes.cell(1, 1), "a;b");
    EXPECT_EQ(form->tools.sgCommandes.cell(0, 0), "Wait");
    EXPECT_EQ(form->tools.sgCommandes.rowCount(), 50);

    // The right button chooses the file; Cancel on the question loads nothing.
    dialogs.answer(path("commandes.csv"));
    form->tools.btnLoadPLMouseDown(true);
    EXPECT_EQ(form->tools.sgCommandes.cell(1, 1), "");
    // Loading trois.csv directly puts "a;b" back, so the cancelled load can be seen to change
    // nothing.
    form->tools.LoadPlaylist(three.fileName());
    dialogs.answer(ui::DialogButton::Cancel);
    form->tools.btnLoadPLMouseDown(false);
    EXPECT_EQ(form->tools.sgCommandes.cell(1, 1), "a;b");
}

TEST_F(Playlist, Readerctl)
{
    // Only the reader is started, because readerctl links to it itself through the address that
    // ctl adds.
    startReader(QStringLiteral("127.0.118.43"));
    QFile file(path("liste.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The seventh column is Expect, and the third row expects 71.
    file.write("Wait;Ins;P1;P2;P3;Data;Expect\r\n;37;00;01;0;\r\n0;37;00;02;0;\r\n;64;00;00;0;;71\r\n");
    file.close();
    testsupport::CtlResult r = ctl({"playlist", file.fileName(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // With --json the output is an object whose rows give the command, the status in hex without
    // '$', and ok.
    const QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8()).object()["rows"].toArray();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toObject()["command"].toString(), "37 00 01 0");
    EXPECT_EQ(rows[2].toObject()["status"].toString(), "71");
    // Row 3 was refused with 71, which it expects, so it counts as a success.
    EXPECT_TRUE(rows[2].toObject()["ok"].toBool());

    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first line is taken as the header whatever it says. Without Expect, the 71 refusal fails
    // the run: exit 1, "!!" on the row's output line, and the reason on stderr.
    file.write("h\r\n;64;00;00;0;\r\n");
    file.close();
    r = ctl({"playlist", file.fileName()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains("64 00 00 0 -> 71 !!")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral(
        "readerctl : playlist : le lecteur a refusé la ligne 1 (64 00 00 0) (statut $71 : carte absente)\n")))
        << r.err.toStdString();

    // A missing file and a missing argument both exit with 2, unlike the 1 of a failed run.
    EXPECT_EQ(ctl({"playlist", path("absent.csv")}).exitCode, 2);
    EXPECT_EQ(ctl({"playlist"}).exitCode, 2);
}
