// The command playlist of the "Tests" tab: the grid sgCommandes loaded from and saved to
// its CSV file, and run from top to bottom.
#include <QFileInfo>
#include <QScopeGuard>
#include <QScopedValueRollback>

#include <utility>

#include "protocol/Conversions.h"
#include "tools/PlaylistFile.h"
#include "tools/ToolsPanel.h"
#include "ui/Dialogs.h"

namespace tools {

namespace {

// This row count is given to ShapePlaylist on every load and reshape.
constexpr int kPlaylistRows = 50;
constexpr int kWaitColumn = 0;
constexpr int kInsColumn = 1;
constexpr int kDataColumn = 5;
// The "Expect" column: the status a row must answer (two hex digits), empty for success.
constexpr int kExpectColumn = 6;

int HexField(const QString &text)
{
    // Only the last two characters count: "1A2B" gives 0x2B. Text that is not hex gives 0.
    return text.right(2).toInt(nullptr, 16);
}

// "P2", "P1 et P2", "P1, P2 et P3".
QString NamesList(const QStringList &names)
{
    // With no name this gives an empty string. {"P1", "P2", "P3"} gives "P1, P2 et P3".
    if (names.size() < 2)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" et ") + names.last();
}

} // namespace

bool ToolsPanel::LoadPlaylist(const QString &path, QString *error)
{
    const LimitedRead read = ReadLimitedFile(path, kPlaylistLimit);
    // A file that cannot be read, or that is over kPlaylistLimit, leaves the grid as it was and
    // only reports the error.
    if (!read.bytes) {
        if (error)
            *error = read.error;
        return false;
    }
    sgCommandes.setCells(ShapePlaylist(ReadPlaylist(*read.bytes), kPlaylistRows));
    return true;
}

bool ToolsPanel::SavePlaylist(const QString &path)
{
    // Success is SaveFileAtomically returning an empty error text.
    return SaveFileAtomically(path, WritePlaylist(sgCommandes.cells())).isEmpty();
}

void ToolsPanel::btnLoadPLMouseDown(bool right)
{
    if (!mode().advanced)
        return;
    QString path = playlistPath;
    // A right click opens a file dialog, keeps playlistPath if it is cancelled, and skips the
    // confirmation below.
    if (right) {
        const std::optional<QString> chosen =
            dialogs().openFile({QStringLiteral("Chargement d'une liste de commandes"), path,
                                QStringLiteral("PlayList (*.csv);;Tout (*.*)"), QStringLiteral("csv"),
                                QStringLiteral("Charger")});
        if (chosen)
            path = *chosen;
    }
    // A missing file loads nothing, but the grid is still reshaped below.
    if (QFileInfo::exists(path)) {
        const bool go = right || dialogs().message({ui::MessageKind::Confirmation,
                                                    {},
                                                    QStringLiteral("charger la playlist ?"),
                                                    ui::DialogButton::Ok | ui::DialogButton::Cancel}) ==
                                     ui::DialogButton::Ok;
        if (!go)
            return;
        QString error;
        if (!LoadPlaylist(path, &error)) {
            LogDebug(QStringLiteral("playlist illisible : ") + path);
            LogMain(QStringLiteral("Erreur : ") + error);
        }
    }
    // Reshaping runs on every path, so the grid keeps kPlaylistRows rows with row 0 fixed as its
    // header.
    sgCommandes.setCells(ShapePlaylist(sgCommandes.cells(), kPlaylistRows));
    sgCommandes.setFixedRows(1);
}

void ToolsPanel::btnSavePLClick()
{
    if (dialogs().message({ui::MessageKind::Confirmation,
                           {},
                           QStringLiteral("sauvegarder la playlist ?"),
                           ui::DialogButton::Ok | ui::DialogButton::Cancel}) == ui::DialogButton::Cancel)
        return;
    if (!SavePlaylist(playlistPath))
        dialogs().error(QStringLiteral("Erreur d'écriture de ") + playlistPath);
}

PlaylistRun ToolsPanel::PlayList(const QList<QStringList> &cells, bool stopOnFailure)
{
    PlaylistRun run;
    if (playlistRunning_) {
        run.fail(QStringLiteral("une playlist est déjà en cours"));
        return run;
    }
    // The rollback clears playlistRunning_ on every return, so a failed run never blocks the next
    // one.
    const QScopedValueRollback running(playlistRunning_, true);
    // Cells beyond a short row or beyond the grid read as empty.
    const auto cell = [&cells](int row, int column) {
        return row < cells.size() && column < cells[row].size() ? cells[row][column] : QString();
    };
    // Row 0 is the header, and only row 1 is tested. A grid whose first command row is empty is
    // refused, even if later rows hold commands.
    if (cell(1, kInsColumn).trimmed().isEmpty()) {
        run.fail(QStringLiteral("Aucune commande configurée"));
        return run;
    }
    modules().setVersionAuto(false);
    runOptions_.QuietRun();
    selection().setResyncOnListage(false);
    // A Stop left over from an earlier run would otherwise end this one after its first row.
    stopRequested_ = false;
    LogDebug(QStringLiteral(">playlist "));
    // The closing marker and listage resync are put back on every way out of the loop.
    const auto end = qScopeGuard([this] {
        LogDebug(QStringLiteral("<playlist"));
        selection().setResyncOnListage(true);
    });
    for (int r = 1; r < cells.size(); ++r) {
        const QString ins = cell(r, kInsColumn).trimmed();
        if (ins.isEmpty())
            continue;
        engine::Command c;
        // Only the exact text "54" is sent to reader 0. Every other INS goes to the current
        // reader.
        c.reader = ins == QLatin1String("54") ? 0 : port().currentReader();
        c.ins = quint8(HexField(FilterDigits(ins, true)));
        const QString p1 = FilterDigits(cell(r, 2), true);
        const QString p2 = FilterDigits(cell(r, 3), true);
        const QString p3 = FilterDigits(cell(r, 4), false);
        c.p1 = quint8(HexField(p1));
        c.p2 = quint8(HexField(p2));
        const QString data = cell(r, kDataColumn).trimmed();
        if (!data.isEmpty())
            c.data = ColonHexToBytes(data);
        // P3 is decimal: the last three digits are kept and capped at 255, so "1000" gives 0 and
        // "300" gives 255. An empty P3 gives -1.
        c.p3 = p3.isEmpty() ? -1 : std::min(p3.right(3).toInt(), 255);
        // The "Wait" cell: empty, not a number or -1: the answer is awaited.
        bool numeric = false;
        const int wait = cell(r, kWaitColumn).trimmed().toInt(&numeric);
        // A number other than -1, including 0, sends the row without waiting. A positive number is
        // then the delay given to Delay after the row.
        const bool awaited = !numeric || wait == -1;
        PlaylistRow row;
        row.row = r;
        row.waited = awaited;
        const auto shown = [](const QString &digits, const QString &value) {
            return digits.isEmpty() ? QStringLiteral("?") : value;
        };
        // A parameter whose digits are empty is shown as "?", so the line shows what was typed and
        // not the 0 that HexField gives.
        row.command = QStringLiteral("%1 %2 %3 %4")
                          .arg(HexByte(c.ins), shown(p1, HexByte(c.p1)), shown(p2, HexByte(c.p2)),
                               shown(p3, QString::number(c.P3()))) +
                      (c.data.isEmpty() ? QString() : QLatin1Char(' ') + BytesToColonHex(c.data));
        // The expected status is uppercased before it is compared with HexByte of the answer's
        // status.
        row.expect = cell(r, kExpectColumn).trimmed().toUpper();
        const QString what = QStringLiteral("la ligne %1 (%2)").arg(r).arg(row.command);
        QStringList empty;
        for (const auto &[name, digits] : {std::pair{"P1", p1}, std::pair{"P2", p2}, std::pair{"P3", p3}})
            if (digits.isEmpty())
                empty << QString::fromLatin1(name);
        if (!empty.isEmpty()) {
            // An empty parameter is no zero (A9 07 with an empty P2 would erase the user
            // memory): nothing is sent.
            row.failure = QStringLiteral("ligne %1 (%2) refusée : %3 %4, rien n'est envoyé")
                              .arg(r)
                              .arg(row.command, NamesList(empty),
                                   empty.size() > 1 ? QStringLiteral("vides") : QStringLiteral("vide"));
            // A refused row still counts as matched when no status was expected, but it never
            // counts as good.
            row.matched = row.expect.isEmpty();
            LogMain(row.failure);
        } else if (awaited) {
            const engine::Answer answer = port().Send(c);
            row.sent = answer.received;
            // A status frame that could not be read still gives the reader's status.
            row.received = !Unanswered(answer);
            row.ok = answer.ok;
            row.status = answer.status;
            if (row.expect.isEmpty()) {
                row.good = answer.ok;
                if (!row.good)
                    row.failure = AnswerFailure(answer, what);
            } else {
                // An expected status is met only when the reader answered. A row without an answer
                // fails even if the status field happens to match.
                row.matched = row.received && HexByte(answer.status) == row.expect;
                row.good = row.matched;
                LogDebug(QStringLiteral("playlist ligne %1 : statut %2, attendu %3%4")
                             .arg(r)
                             .arg(row.received ? HexByte(answer.status) : QStringLiteral("--"), row.expect,
                                  row.matched ? QString() : QStringLiteral(" !!")));
                if (!row.good)
                    row.failure = row.received ? QStringLiteral("%1 : statut %2, attendu %3")
                                                     .arg(what, HexByte(answer.status), row.expect)
                                               : AnswerFailure(answer, what);
            }
        } else {
            row.sent = port().SendNoWait(c);
            // Without an answer no status can be confirmed.
            row.matched = row.expect.isEmpty();
            row.ok = row.sent;
            row.good = row.sent && row.matched;
            if (!row.sent)
                row.failure = what + QStringLiteral(" n'est pas partie");
            else if (!row.matched)
                row.failure = QStringLiteral("%1 : statut %2 attendu, mais la ligne part sans attente")
                                  .arg(what, row.expect);
        }
        run.rows << row;
        // The run's reason keeps the first failure, not the last.
        if (!row.good && run.reason.isEmpty())
            run.reason = row.failure;
        // "Arret si erreur": a row that did not do what it was asked ends the run.
        if (!row.good && stopOnFailure) {
            run.stopped = true;
            break;
        }
        // Stop is checked only between rows, so the row under way finishes, and so does its
        // logging.
        if (stopRequested_) {
            run.stopped = true;
            if (run.reason.isEmpty())
                run.reason = QStringLiteral("arrêtée (Stop) après la ligne %1").arg(r);
            break;
        }
        // The delay follows only rows sent without waiting.
        if (!awaited && wait > 0)
            Delay(wait);
    }
    if (run.reason.isEmpty())
        run.succeed();
    else
        run.fail(run.reason);
    return run;
}

PlaylistRun ToolsPanel::btnCmdPlayListClick()
{
    // Calling PlayList here only returns its "already running" failure, without touching the
    // button or the grid.
    if (playlistRunning_)
        return PlayList({}, false); // refused: a run is under way
    btnCmdPlayList.setEnabled(false);
    const auto restore = qScopeGuard([this] { btnCmdPlayList.setEnabled(true); });
    const PlaylistRun run = PlayList(sgCommandes.cells(), cbStopFail.checked());
    // Once the guard above passes, a failed run with no row can only come from the empty-first-row
    // refusal. So the alert shows just for that case.
    if (run.rows.isEmpty() && !run)
        dialogs().alert({QStringLiteral("PlayList"), QStringLiteral("Aucune commande configurée"),
                         ui::Color::fromRgb(0xFF0000), 5000, ui::AlertPosition::BottomRight});
    return run;
}

void ToolsPanel::RunPlaylist()
{
    if (playlistRunning_) {
        // A card presented during a run is logged and ignored, so no second job is opened.
        LogMain(QStringLiteral("Playlist déjà en cours : la carte présentée ne lance pas de seconde exécution"));
        return;
    }
    const engine::JobScope job(jobs(), kPlaylistJob);
    // When the job scope is refused, the playlist is not run.
    if (JobRefused(job))
        return;
    btnCmdPlayListClick();
}

} // namespace tools
