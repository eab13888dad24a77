// Configuration cards: the group "Carte de Configuration" into the card image (with the
// card's serial number and the signature) and back, and "Créer carte".
#include <QScopeGuard>

#include "cards/CardData.h"
#include "cards/CardsPanel.h"
#include "platform/Settings.h"
#include "protocol/Tables.h"
#include "ui/Dialogs.h"

namespace cards {

namespace {

// The blocks that hold the configuration card's fields (0x30 to 0x47).
const QList<int> kConfigBlocks{3, 4};

} // namespace

ConfigCardFields CardsPanel::ConfigCardControls() const
{
    ConfigCardFields f;
    f.readerNumber = eCCNumLectr.value();
    f.application = rgCCAppli.itemIndex();
    f.mappingVersion = eCCVerMapp.value();
    f.type = rgCCType.itemIndex();
    f.cardVersion = eCCVerCard.value();
    f.centre = eCentre.text();
    f.options = cbxgCCConfig.checkedMask();
    f.points = ePoints.value();
    f.releaseMinutes = eCCLibAuto.value();
    return f;
}

bool CardsPanel::BuildConfigCardImage()
{
    TfrmCCGrid &g = OpenCardGrid();
    QByteArray &image = state.card.image;
    if (quint8(image[0]) == 0) {
        // No serial number read yet: it is read into entries 0 to 7.
        if (!CardPresent(true).ok)
            return false;
        state.card.fullReadOffset = 255;
        const auto restore = qScopeGuard([this] { state.card.fullReadOffset = -1; });
        LogDebug(QStringLiteral("-lecture serial"));
        ReadCard(0, kSerialSize);
    }
    ConfigCardFields fields = ConfigCardControls();
    const QStringList cipherLog = BuildConfigCard(image, fields, ToolSettings::current().key);
    eCCNumLectr.setValue(fields.readerNumber);
    g.mTEALog.setLines(cipherLog);
    return true;
}

void CardsPanel::UseArray()
{
    const LoadedConfigCard loaded = LoadConfigCard(state.card.image);
    if (loaded.releaseMinutes)
        eCCLibAuto.setValue(*loaded.releaseMinutes);
    if (loaded.readerNumber)
        eCCNumLectr.setValue(*loaded.readerNumber);
    if (!loaded.main)
        return;
    const ConfigCardFields &f = *loaded.main;
    rgCCAppli.setItemIndex(f.application);
    eCCVerMapp.setValue(f.mappingVersion);
    rgCCType.setItemIndex(f.type);
    eCCVerCard.setValue(f.cardVersion);
    eCentre.setText(f.centre);
    ShowCentreColour();
    for (int i = 0; i < cbxgCCConfig.count(); ++i)
        cbxgCCConfig.setChecked(i, f.options & (1u << i));
    ePoints.setValue(f.points);
}

bool CardsPanel::bCarteConfigClick()
{
    if (!CardPresent(true).ok)
        return false;
    bCarteConfig.setEnabled(false);
    const auto restore = qScopeGuard([this] { bCarteConfig.setEnabled(true); });
    bAffGrilleClick();
    TfrmCCGrid &g = *grid_;
    ResetImage();
    g.ResetGrid();
    if (!BuildConfigCardImage())
        return false;
    ImageToGrid();
    const FullCardResult written = bWriteFullCardClick();

    // The card is a configuration card when its configuration blocks were written; the
    // serial number's block is refused by every card and says nothing.
    bool ok = written.present;
    for (int block : kConfigBlocks)
        ok = ok && !written.failedBlocks.contains(block);
    if (ok) {
        LogDebug(QStringLiteral("-ecriture carte de config ok"));
        dialogs().alert({QStringLiteral("Carte de configuration"), QStringLiteral("Ecriture réussie"),
                         ui::Color::rgb(0, 0x80, 0), 3000, ui::AlertPosition::CenterActiveWindow});
    } else {
        LogDebug(QStringLiteral("-ecriture carte de config : erreur"));
        dialogs().alert({QStringLiteral("Carte de configuration"),
                         QStringLiteral("Erreur\n\r") + StatusMessage(written.failedStatus),
                         ui::Color::rgb(0xFF, 0x80, 0x80), 3000, ui::AlertPosition::CenterActiveWindow});
    }
    return ok;
}

void CardsPanel::rgCCTypeClick()
{
    const bool numbering = rgCCType.itemIndex() == 0;
    eCCNumLectr.setValue(numbering ? 1 : 0);
    eCCLibAuto.setValue(numbering ? 180 : 0);
}

} // namespace cards
