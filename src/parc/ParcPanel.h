#pragma once
// The "Parc" tab: the site's readers in a table (reader, link, kind, version, configuration
// compared with a chosen profile, progress), and the fleet jobs on them: the inventory
// (Listage then readout of each reader), saving the inventory, saving a profile from the
// selected reader, applying a profile to the checked readers, a firmware campaign on them.
// The same engine as readerctl inventory, readerctl config and readerctl fleet firmware.
//
// It drives tools of its own (one per reader) through the fleet jobs, so it sits above the
// fleet: it is built by the front end beside the main window's engine, as a child of the
// window class (its controls are the window's).
#include <QJsonObject>
#include <QList>
#include <QObject>

#include <vector>

#include "fleet/Inventory.h"
#include "fleet/Target.h"
#include "ui/Controls.h"

namespace ui {
class Dialogs;
}
namespace links {
class LinksPanel;
}

namespace parc {

class ParcPanel : public QObject {
    Q_OBJECT
public:
    // `window`: the links of the window beside which the page runs; they are lent to the
    // page's jobs (one handle per port or device, the window's dispatcher kept out of them)
    // and taken back at their end.
    ParcPanel(ui::Dialogs &dialogs, QObject *parent, links::LinksPanel *window = nullptr);

    enum Column { ColReader, ColLink, ColKind, ColVersion, ColConfig, ColProgress, ColumnCount };

    ui::TabSheet tsParc{this, "tsParc", "Parc"};
    ui::CheckBox cbParcUsb{this, "cbParcUsb", "USB"};
    ui::CheckBox cbParcCom{this, "cbParcCom", "COM"};
    ui::CheckBox cbParcIp{this, "cbParcIp", "IP", true};
    ui::SpinEdit seParcParallel{this, "seParcParallel", fleet::kDefaultParallel, 1, 64};
    ui::Button bParcInventaire{this, "bParcInventaire", "Inventaire"};
    ui::Button bParcSauverInventaire{this, "bParcSauverInventaire", "Sauver l'inventaire"};
    // The table, a header row then one row per reader.
    ui::Grid gParc{this, "gParc", 1, ColumnCount};
    // The readers a profile is applied to.
    ui::CheckGroup cbxgParc{this, "cbxgParc", "Lecteurs cochés"};
    // The reader a profile is saved from.
    ui::ComboBox cbParcLecteur{this, "cbParcLecteur"};
    ui::Button bParcSauverProfil{this, "bParcSauverProfil", "Sauver un profil"};
    ui::Edit eParcProfil{this, "eParcProfil", ""};
    ui::Button bParcChoisirProfil{this, "bParcChoisirProfil", "Profil..."};
    ui::Button bParcAppliquer{this, "bParcAppliquer", "Appliquer le profil"};
    ui::Edit eParcSauvegardes{this, "eParcSauvegardes", "sauvegardes"};
    // A firmware campaign on the checked readers (the package asked for).
    ui::Button bParcFirmware{this, "bParcFirmware", "Campagne firmware"};
    ui::Memo mParc{this, "mParc"};

    // --- Handlers of the buttons (the dialogs ask for the files); what they did.
    bool bParcInventaireClick();
    bool bParcSauverInventaireClick();
    bool bParcSauverProfilClick();
    bool bParcChoisirProfilClick();
    bool bParcAppliquerClick();
    bool bParcFirmwareClick();

    // --- The jobs with their inputs given.
    // The Listage on the links checked, then the readout of every reader found.
    bool RunInventory();
    // Readers read elsewhere (tests, an inventory file).
    void SetReaders(const QList<fleet::Target> &targets, const QList<QJsonObject> &records);
    bool SaveInventory(const QString &path);
    bool SaveProfile(int row, const QString &path);
    bool LoadProfileFile(const QString &path);
    // Applies the profile to the checked readers; false when one failed or refused.
    bool ApplyToChecked();
    // Updates the firmware of the checked readers with the package, checked once before any
    // reader is touched; false when it is refused or a reader failed.
    bool CampaignOnChecked(const QString &packagePath);

    const QList<fleet::Target> &targets() const { return targets_; }
    const QList<QJsonObject> &records() const { return records_; }

private:
    void Log(const QString &line);
    void ShowRows();
    void CompareRows();
    void EnableButtons(bool on);
    std::vector<fleet::Outcome> Run(const QList<int> &rows, const fleet::Job &job);
    // Borrows the window's links for a job; false (logged) when the window is busy.
    bool BorrowWindowLinks(const QString &job);
    void GiveBackWindowLinks();
    QList<int> CheckedRows() const;

    ui::Dialogs &dialogs_;
    links::LinksPanel *window_ = nullptr;
    QList<fleet::Target> targets_;
    QList<QJsonObject> records_;
    QJsonObject profile_;
    bool running_ = false;
};

} // namespace parc
