/*
 * Drives a fleet of readers: discovery and readout into a grid, comparison with a loaded profile,
 * profile application, and firmware campaigns on checked rows. targets_ and records_ are parallel
 * lists. Entry i appears as grid row i+1 under the header row and as checkbox item i. Each run
 * borrows the window's links and gives them back after the Runner finishes. running_ and
 * EnableButtons keep a second run from starting on top of one in progress.
 */
#include "parc/ParcPanel.h"

#include <QJsonDocument>

#include "fleet/Apply.h"
#include "fleet/Campaign.h"
#include "fleet/Profile.h"
#include "links/LinksPanel.h"
#include "ui/Dialogs.h"

namespace parc {

using namespace fleet;

namespace {

const QStringList kHeaders = {"Lecteur", "Liaison", "Type", "Version", "Configuration", "Progression"};

} // namespace

ParcPanel::ParcPanel(ui::Dialogs &dialogs, QObject *parent, links::LinksPanel *window)
    : QObject(parent),
      dialogs_(dialogs),
      window_(window)
{
    setObjectName(QStringLiteral("ParcPanel"));
    gParc.setFixedRows(1);
    gParc.setRow(0, kHeaders);
    // A table pairs each button with its handler, connected in one loop; the handlers' return
    // values are dropped on click.
    const std::pair<ui::Button *, bool (ParcPanel::*)()> handlers[] = {
        {&bParcInventaire, &ParcPanel::bParcInventaireClick},
        {&bParcSauverInventaire, &ParcPanel::bParcSauverInventaireClick},
        {&bParcSauverProfil, &ParcPanel::bParcSauverProfilClick},
        {&bParcChoisirProfil, &ParcPanel::bParcChoisirProfilClick},
        {&bParcAppliquer, &ParcPanel::bParcAppliquerClick},
        {&bParcFirmware, &ParcPanel::bParcFirmwareClick}};
    for (const auto &[button, handler] : handlers)
        connect(button, &ui::Control::clicked, this, [this, handler = handler] { (this->*handler)(); });
    EnableButtons(true);
}

void ParcPanel::Log(const QString &line)
{
    mParc.append(line);
}

// Inventory and profile choice need only "on". Saving, profile export and firmware also need at
// least one record, and applying needs a loaded profile as well.
void ParcPanel::EnableButtons(bool on)
{
    const bool any = !records_.isEmpty();
    bParcInventaire.setEnabled(on);
    bParcSauverInventaire.setEnabled(on && any);
    bParcSauverProfil.setEnabled(on && any);
    bParcChoisirProfil.setEnabled(on);
    bParcAppliquer.setEnabled(on && any && !profile_.isEmpty());
    bParcFirmware.setEnabled(on && any);
}

QList<int> ParcPanel::CheckedRows() const
{
    QList<int> rows;
    for (int i = 0; i < targets_.size(); ++i)
        if (cbxgParc.isChecked(i))
            rows << i;
    return rows;
}

// The Runner numbers targets by their position in rows, so each signal's index i is mapped back to
// grid row rows[i]+1. The returned outcomes follow the same order as rows.
std::vector<Outcome> ParcPanel::Run(const QList<int> &rows, const Job &job)
{
    QList<Target> targets;
    for (int row : rows)
        targets << targets_[row];
    Runner runner;
    runner.parallel = seParcParallel.value();
    connect(&runner, &Runner::progress, this,
            [&](int i, const QString &line) { gParc.setCell(rows[i] + 1, ColProgress, line); });
    connect(&runner, &Runner::done, this, [&](int i, const Outcome &o) {
        gParc.setCell(rows[i] + 1, ColProgress, o.ok ? QStringLiteral("terminé") : QStringLiteral("échec"));
        Log(QStringLiteral("%1 : %2").arg(targets[i].label(), o.ok ? QStringLiteral("terminé") : o.error));
    });
    return runner.run(targets, job);
}

// With no window there is nothing to borrow and the run proceeds. A refusal is logged under the
// job's name.
bool ParcPanel::BorrowWindowLinks(const QString &job)
{
    if (!window_ || window_->LendLinks(QStringLiteral("Parc : ") + job))
        return true;
    Log(QStringLiteral("%1 impossible : une commande est en cours dans la fenêtre").arg(job));
    return false;
}

void ParcPanel::GiveBackWindowLinks()
{
    if (window_)
        window_->TakeBackLinks();
}

// records_ is first filled with each target's link JSON so that rows show before the readout. The
// links are given back before the records are rebuilt from the outcomes. The result is true only
// when at least one reader was found and every one was read; for example, 3 found and 2 read gives
// false.
bool ParcPanel::RunInventory()
{
    ListageChoice choice;
    choice.usb = cbParcUsb.checked();
    choice.com = cbParcCom.checked();
    choice.ip = cbParcIp.checked();
    if (!BorrowWindowLinks(QStringLiteral("Inventaire")))
        return false;
    Log(QStringLiteral("Inventaire : listage..."));
    const QList<Target> found = Discover(choice);
    Log(QStringLiteral("Listage : %1 lecteur(s)").arg(found.size()));
    targets_ = found;
    records_.clear();
    for (const Target &t : found)
        records_ << t.linkJson();
    ShowRows();
    QList<int> rows;
    for (int i = 0; i < targets_.size(); ++i)
        rows << i;
    const std::vector<Outcome> outcomes = Run(rows, ReadoutJob());
    GiveBackWindowLinks();
    records_ = Records(targets_, outcomes);
    ShowRows();
    int read = 0;
    for (size_t i = 0; i < outcomes.size(); ++i) {
        if (outcomes[i].ok)
            ++read;
        else
            Log(QStringLiteral("non lu : %1 : %2").arg(targets_[int(i)].label(), outcomes[i].error));
    }
    Log(QStringLiteral("Inventaire terminé : %1 lu(s) sur %2 trouvé(s)").arg(read).arg(found.size()));
    return !found.isEmpty() && read == found.size();
}

bool ParcPanel::bParcInventaireClick()
{
    if (running_ || !bParcInventaire.enabled())
        return false;
    running_ = true;
    EnableButtons(false);
    const bool ok = RunInventory();
    running_ = false;
    EnableButtons(true);
    return ok;
}

// Fills the panel from outside. The buttons are enabled only if no run is going on.
void ParcPanel::SetReaders(const QList<Target> &targets, const QList<QJsonObject> &records)
{
    targets_ = targets;
    records_ = records;
    ShowRows();
    EnableButtons(!running_);
}

// records_.value(i) yields an empty object when records_ is shorter than targets_. The
// configuration column is left empty here and filled by CompareRows, and the progress column keeps
// its current text. The checkbox list is rebuilt, with every item checked, only when the labels
// change, so the user's checks survive a refresh of the same readers.
void ParcPanel::ShowRows()
{
    QList<QStringList> rows{kHeaders};
    QStringList labels;
    for (int i = 0; i < targets_.size(); ++i) {
        const QJsonObject &r = records_.value(i);
        const QString version = r.contains("error") ? QStringLiteral("erreur : ") + r["error"].toString()
                                                    : r["version"].toString();
        rows << QStringList{QStringLiteral("lecteur %1").arg(targets_[i].number),
                            targets_[i].linkText(),
                            r["kind"].toString(),
                            version,
                            QString(),
                            gParc.cell(i + 1, ColProgress)};
        labels << targets_[i].label();
    }
    gParc.setCells(rows);
    if (cbxgParc.items() != labels) {
        cbxgParc.setItems(labels);
        for (int i = 0; i < labels.size(); ++i)
            cbxgParc.setChecked(i, true);
    }
    cbParcLecteur.setItems(labels);
    cbParcLecteur.setItemIndex(labels.isEmpty() ? -1 : 0);
    CompareRows();
}

// A record with an error or without options gets an empty cell. With no profile, the cell shows
// the configuration word if there is one. An incompatible profile shows why. Otherwise it shows
// "conforme", or the fields that differ, such as "différent : a, b".
void ParcPanel::CompareRows()
{
    for (int i = 0; i < records_.size(); ++i) {
        const QJsonObject &r = records_[i];
        QString text;
        if (r.contains("error") || !r.contains("options")) {
            text = QString();
        } else if (profile_.isEmpty()) {
            const QString word = r["configWord"].toString();
            text = word.isEmpty() ? QStringLiteral("—: aucun profil choisi")
                                  : QStringLiteral("$%1 : aucun profil choisi").arg(word);
        } else {
            QString why;
            if (!Fits(profile_, r, &why)) {
                text = QStringLiteral("incompatible : ") + why;
            } else {
                const QList<Difference> d = Compare(r, profile_);
                QStringList fields;
                for (const Difference &x : d)
                    fields << x.field;
                text = d.isEmpty() ? QStringLiteral("conforme")
                                   : QStringLiteral("différent : ") + fields.join(QStringLiteral(", "));
            }
        }
        gParc.setCell(i + 1, ColConfig, text);
    }
}

// A ".csv" ending in any case selects CSV, and anything else is written as JSON.
bool ParcPanel::SaveInventory(const QString &path)
{
    QString error;
    const QByteArray text = path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)
                                ? InventoryCsv(records_)
                                : InventoryJson(records_);
    if (!WriteFileAtomically(path, text, &error)) {
        Log(QStringLiteral("Inventaire non enregistré : %1").arg(error));
        return false;
    }
    Log(QStringLiteral("Inventaire enregistré : %1").arg(path));
    return true;
}

bool ParcPanel::bParcSauverInventaireClick()
{
    const std::optional<QString> path =
        dialogs_.saveFile({QStringLiteral("Sauver l'inventaire"),
                           QStringLiteral("inventaire.json"),
                           QStringLiteral("Inventaire (*.json);;Tableur (*.csv)"),
                           QStringLiteral("json"),
                           {}});
    return path && SaveInventory(*path);
}

bool ParcPanel::SaveProfile(int row, const QString &path)
{
    // value(row) returns an empty object for a row out of range, including -1 from an empty reader
    // list, so the range test is still reached.
    const QJsonObject &r = records_.value(row);
    if (row < 0 || row >= records_.size() || !r.contains("options")) {
        Log(QStringLiteral("Profil : ce lecteur n'a pas été lu"));
        return false;
    }
    QString error;
    if (!WriteFileAtomically(path, QJsonDocument(ProfileOf(r, false)).toJson(QJsonDocument::Indented),
                             &error)) {
        Log(QStringLiteral("Profil non enregistré : %1").arg(error));
        return false;
    }
    Log(QStringLiteral("Profil enregistré : %1 (%2)").arg(path, targets_[row].label()));
    return true;
}

bool ParcPanel::bParcSauverProfilClick()
{
    const std::optional<QString> path = dialogs_.saveFile({QStringLiteral("Sauver un profil"),
                                                           QStringLiteral("profil.json"),
                                                           QStringLiteral("Profil (*.json)"),
                                                           QStringLiteral("json"),
                                                           {}});
    return path && SaveProfile(cbParcLecteur.itemIndex(), *path);
}

// A refused file leaves the previous profile in place. A new profile re-compares every row and can
// enable applying.
bool ParcPanel::LoadProfileFile(const QString &path)
{
    QString error;
    const std::optional<QJsonObject> p = LoadProfile(path, &error);
    if (!p) {
        Log(QStringLiteral("Profil refusé : %1").arg(error));
        return false;
    }
    profile_ = *p;
    eParcProfil.setText(path);
    Log(QStringLiteral("Profil : %1").arg(path));
    CompareRows();
    EnableButtons(!running_);
    return true;
}

bool ParcPanel::bParcChoisirProfilClick()
{
    const std::optional<QString> path = dialogs_.openFile(
        {QStringLiteral("Choisir un profil"), eParcProfil.text(), QStringLiteral("Profil (*.json)"), {}, {}});
    return path && LoadProfileFile(*path);
}

// The progress cell shows the record's "result", or "erreur" when it has none. Only a successful
// reader is marked "conforme". The return is true only when every outcome succeeded.
bool ParcPanel::ApplyToChecked()
{
    const QList<int> rows = CheckedRows();
    if (rows.isEmpty() || profile_.isEmpty())
        return false;
    ApplyOptions options;
    options.backupDir = eParcSauvegardes.text();
    if (!BorrowWindowLinks(QStringLiteral("Application du profil")))
        return false;
    const std::vector<Outcome> outcomes = Run(rows, ApplyJob(profile_, options));
    GiveBackWindowLinks();
    bool ok = true;
    for (int i = 0; i < rows.size(); ++i) {
        const Outcome &o = outcomes[size_t(i)];
        const QString result = o.record["result"].toString();
        gParc.setCell(rows[i] + 1, ColProgress, result.isEmpty() ? QStringLiteral("erreur") : result);
        if (o.record.contains("backup"))
            Log(QStringLiteral("%1 : sauvegarde %2")
                    .arg(targets_[rows[i]].label(), o.record["backup"].toString()));
        if (o.ok)
            gParc.setCell(rows[i] + 1, ColConfig, QStringLiteral("conforme"));
        ok = ok && o.ok;
    }
    return ok;
}

// The count for the confirmation comes from the checkbox list itself.
bool ParcPanel::bParcAppliquerClick()
{
    if (running_ || !bParcAppliquer.enabled())
        return false;
    int checked = 0;
    for (int i = 0; i < cbxgParc.count(); ++i)
        checked += cbxgParc.isChecked(i) ? 1 : 0;
    if (checked == 0)
        return false;
    ui::MessageRequest question;
    question.kind = ui::MessageKind::Confirmation;
    question.title = QStringLiteral("Parc");
    question.text = QStringLiteral("Appliquer le profil à %1 lecteur(s) ?").arg(checked);
    question.buttons = ui::DialogButton::Yes | ui::DialogButton::No;
    if (dialogs_.message(question) != ui::DialogButton::Yes)
        return false;
    running_ = true;
    EnableButtons(false);
    const bool ok = ApplyToChecked();
    running_ = false;
    EnableButtons(true);
    return ok;
}

// The package is checked before the links are borrowed, so a refusal holds nothing. A successful
// reader that reports a new version gets it written into its record and its grid row. Elapsed time
// is logged in seconds to one decimal, so 83500 ms shows as "83.5 s". The return is true only when
// no reader failed.
bool ParcPanel::CampaignOnChecked(const QString &packagePath)
{
    const QList<int> rows = CheckedRows();
    if (rows.isEmpty())
        return false;
    if (const QString refusal = CheckPackage(packagePath, true); !refusal.isEmpty()) {
        Log(QStringLiteral("Campagne refusée : %1").arg(refusal));
        return false;
    }
    Log(QStringLiteral("Campagne firmware : %1, %2 lecteur(s)").arg(packagePath).arg(rows.size()));
    if (!BorrowWindowLinks(QStringLiteral("Campagne firmware")))
        return false;
    const std::vector<Outcome> outcomes = Run(rows, FirmwareJob(packagePath));
    GiveBackWindowLinks();
    int failed = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const Outcome &o = outcomes[size_t(i)];
        const int row = rows[i];
        gParc.setCell(row + 1, ColProgress, o.ok ? QStringLiteral("mis à jour") : QStringLiteral("échec"));
        const QString newVersion = o.record["newVersion"].toString();
        if (o.ok && !newVersion.isEmpty()) {
            records_[row]["version"] = newVersion;
            gParc.setCell(row + 1, ColVersion, newVersion);
        }
        Log(QStringLiteral("%1 : %2 -> %3, %4 (%5 s)")
                .arg(targets_[row].label(), o.record["oldVersion"].toString(),
                     o.ok ? newVersion : QStringLiteral("-"),
                     o.ok ? QStringLiteral("mis à jour") : QStringLiteral("échec : ") + o.error)
                .arg(double(o.elapsedMs) / 1000.0, 0, 'f', 1));
        failed += o.ok ? 0 : 1;
    }
    Log(QStringLiteral("Campagne terminée : %1 mis à jour, %2 en échec")
            .arg(int(rows.size()) - failed)
            .arg(failed));
    return failed == 0;
}

// Nothing is asked unless some row is checked. The file is chosen before the confirmation, which
// counts the checked rows again.
bool ParcPanel::bParcFirmwareClick()
{
    if (running_ || !bParcFirmware.enabled() || CheckedRows().isEmpty())
        return false;
    const std::optional<QString> path =
        dialogs_.openFile({QStringLiteral("Recherche du Firmware Orvel"),
                           QString(),
                           QStringLiteral("Firmware (*.fovl *.fMovl *.fGovl *.fAovl)"),
                           {},
                           {}});
    if (!path)
        return false;
    ui::MessageRequest question;
    question.kind = ui::MessageKind::Confirmation;
    question.title = QStringLiteral("Parc");
    question.text = QStringLiteral("Mettre à jour le firmware de %1 lecteur(s) ?").arg(CheckedRows().size());
    question.buttons = ui::DialogButton::Yes | ui::DialogButton::No;
    if (dialogs_.message(question) != ui::DialogButton::Yes)
        return false;
    running_ = true;
    EnableButtons(false);
    const bool ok = CampaignOnChecked(*path);
    running_ = false;
    EnableButtons(true);
    return ok;
}

} // namespace parc
