// The grid window's buttons and its "Spécial" menu: the transfers between the image, the
// grid and the configuration-card controls, the fills and the dumps.
#include "cards/CardDump.h"
#include "cards/CardsPanel.h"
#include "cards/DumpFiles.h"
#include "platform/Clock.h"
#include "platform/UserFolders.h"
#include "ui/Dialogs.h"

namespace cards {

namespace {

// The desktop folder + "/dump-" + hhnn + ".txt".
QString ProposedDumpPath()
{
    return DesktopFolder() + QStringLiteral("/dump-") +
           Clock::currentTime().toString(QStringLiteral("hhmm")) + QStringLiteral(".txt");
}

} // namespace

void CardsPanel::ConnectGrid(TfrmCCGrid &g)
{
    ConnectJob(g.bReadFullCard, QStringLiteral("lecture de la carte entière"), [this] { bReadFullCardClick(); });
    ConnectJob(g.bWriteFullCard, QStringLiteral("écriture de la carte entière"), [this] { bWriteFullCardClick(); });
    connect(&g.initGrid, &ui::Control::clicked, &g, &TfrmCCGrid::ResetGrid);
    connect(&g.initArray, &ui::Control::clicked, this, &CardsPanel::ResetImage);
    connect(&g.fillArrayFromControls, &ui::Control::clicked, this, [this] {
        if (BuildConfigCardImage())
            UpdateCheckIndicator();
    });
    connect(&g.fillArrayFromGrid, &ui::Control::clicked, this, [this] {
        GridToImage();
        UpdateCheckIndicator();
    });
    connect(&g.useArray, &ui::Control::clicked, this, &CardsPanel::UseArray);
    connect(&g.fillGrid, &ui::Control::clicked, this, &CardsPanel::ImageToGrid);
    connect(&g.updateGrid, &ui::Control::clicked, this, [this, &g] {
        g.ResetGrid();
        if (!BuildConfigCardImage())
            return;
        ImageToGrid();
        UpdateCheckIndicator();
    });
    // "ecrire carte" is the main window's "Créer carte".
    connect(&g.writeConfigCard, &ui::Control::clicked, &bCarteConfig, [this] { bCarteConfig.click(); });

    const std::pair<const char *, std::function<void()>> items[] = {
        {"save1", [this] { SaveGridDump(); }},  {"load1", [this] { LoadGridDump(); }},
        {"fill001", [&g] { g.Fill(0x00); }},    {"fillFF1", [&g] { g.Fill(0xFF); }},
        {"fillrnd1", [&g] { g.FillRandom(); }},
    };
    for (const auto &[name, action] : items)
        connect(g.pmActions.item(QString::fromLatin1(name)), &ui::Control::clicked, this, action);
}

QString CardsPanel::SaveGridTo(const QString &path)
{
    return WriteDumpFile(path, GridToText(OpenCardGrid().sgCardMem.cells()));
}

QString CardsPanel::LoadGridFrom(const QString &path)
{
    QString error;
    const std::optional<QByteArray> bytes = ReadDumpFile(path, MaxDumpFileSize(DumpFormat::Text), error);
    if (!bytes)
        return error;
    const GridText text = TextToGrid(*bytes);
    // The grid takes the file as it is; what does not make a card grid is said.
    ui::Grid &grid = OpenCardGrid().sgCardMem;
    QList<QStringList> rows = text.rows;
    if (rows.isEmpty())
        rows << QStringList(text.columns);
    grid.setCells(rows);
    for (const QString &problem : text.problems)
        LogMain(QStringLiteral("Chargement grille : ") + problem);
    return {};
}

void CardsPanel::SaveGridDump()
{
    if (!mode().advanced)
        return;
    // Cancel gives back the proposed path, which is then used.
    const QString path =
        dialogs().inputBox(QStringLiteral("Enregistrer grille"), QStringLiteral("path:"), ProposedDumpPath());
    const QString error = SaveGridTo(path);
    if (!error.isEmpty())
        dialogs().error(error);
}

void CardsPanel::LoadGridDump()
{
    if (!mode().advanced)
        return;
    const QString path =
        dialogs().inputBox(QStringLiteral("Charger grille"), QStringLiteral("path:"), ProposedDumpPath());
    const QString error = LoadGridFrom(path);
    if (!error.isEmpty())
        dialogs().error(error);
}

} // namespace cards
