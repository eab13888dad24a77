// Configuration cards: the group "Carte de Configuration" into the card image (with the
// card's serial number and the signature) and back, and "Créer carte".
#include <QScopeGuard>

#include "cards/CardData.h"
#include "cards/CardsPanel.h"
#include "platform/Settings.h"
#include "protocol/Conversions.h"
#include "protocol/Tables.h"
#include "ui/Dialogs.h"

namespace cards {

namespace {

// "centre invalide : « n/a »".
QString InvalidCentre(const QString &centre)
{
    return QStringLiteral("centre invalide : « %1 »").arg(centre);
}

} // namespace

// Reads the current state of the controls. The options become a bit mask, with one bit for each
// checked box.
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

// Reads the first kSerialSize bytes of the card. On failure it puts the reason in `verdict` and
// returns nothing. A short answer is reported with its byte count; a failed read is reported
// through StepFailure.
std::optional<QByteArray> CardsPanel::ReadSerialNumber(engine::Verdict &verdict)
{
    LogDebug(QStringLiteral("-lecture serial"));
    const engine::Answer answer = ReadCard(0, kSerialSize);
    if (!answer.ok || answer.data.size() < kSerialSize) {
        verdict.fail(answer.ok ? QStringLiteral("lecture du numéro de série : %1 octet(s) au lieu de 8")
                                     .arg(answer.data.size())
                               : StepFailure(QStringLiteral("lecture du numéro de série"), answer));
        return std::nullopt;
    }
    // An answer longer than the serial is cut to its first kSerialSize bytes.
    const QByteArray serial = answer.data.left(kSerialSize);
    LogDebug(QStringLiteral(" serial : ") + BytesToColonHex(serial));
    return serial;
}

// Builds the image in `state.card.image` in place and shows the cipher log in the grid window. It
// returns false, and only logs, when the centre is not a code or the serial cannot be read.
bool CardsPanel::BuildConfigCardImage()
{
    TfrmCCGrid &g = OpenCardGrid();
    QByteArray &image = state.card.image;
    ConfigCardFields fields = ConfigCardControls();
    if (!ValidCentreCode(fields.centre)) {
        LogMain(InvalidCentre(fields.centre));
        return false;
    }
    // A zero first byte is taken to mean that no serial has been read yet, so a serial that itself
    // starts with byte 0 is read again on every build.
    if (quint8(image[0]) == 0) {
        // No serial number read yet: it is read into entries 0 to 7.
        if (!CardPresent(true).ok)
            return false;
        engine::Verdict read;
        const std::optional<QByteArray> serial = ReadSerialNumber(read);
        if (!serial) {
            LogMain(read.reason);
            return false;
        }
        // Only entries 0 to 7 are replaced; the rest of the image keeps what it held.
        image.replace(0, kSerialSize, *serial);
    }
    const QStringList cipherLog = BuildConfigCard(image, fields, ToolSettings::current().key);
    // BuildConfigCard may have turned reader 0 into 65535, so the control is updated from the
    // fields it returns.
    eCCNumLectr.setValue(fields.readerNumber);
    g.mTEALog.setLines(cipherLog);
    return true;
}

// Unlike BuildConfigCardImage, this always reads the serial from the card and builds from an
// all-zero image, so nothing from an earlier image survives. `state.card.image` is set before the
// write, so it holds the card as built even when writing fails.
ConfigCardResult CardsPanel::WriteConfigCard(const ConfigCardFields &fields)
{
    ConfigCardResult job;
    job.fields = fields;
    // A centre that is no code ("n/a" after a barcode, an empty box) is not written as one.
    if (!ValidCentreCode(fields.centre)) {
        job.fail(InvalidCentre(fields.centre));
        return job;
    }
    if (!CardThere(job))
        return job;
    const std::optional<QByteArray> serial = ReadSerialNumber(job);
    if (!serial)
        return job;
    QByteArray image(kCardSize, '\0');
    image.replace(0, kSerialSize, *serial);
    job.cipherLog = BuildConfigCard(image, job.fields, ToolSettings::current().key);
    job.image = image;
    state.card.image = image;

    // The block and status failures are copied whatever the outcome, so the caller can report them
    // beside the reason.
    const FullCardResult written = WriteWholeCard(image);
    job.failedBlocks = written.failedBlocks;
    job.failedStatus = written.failedStatus;
    job.noCard = written.noCard;
    if (written.ok)
        job.succeed();
    else
        job.fail(QStringLiteral("carte de configuration : ") + written.reason);
    return job;
}

// Fills the controls from `state.card.image`. The release time and reader number are each set when
// their own check holds. All other controls are set only when the main check byte holds; otherwise
// they are left unchanged.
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
    // Box i is checked when bit i of the options is set. LoadConfigCard gives only bits 0 to 7, so
    // any further box is cleared.
    for (int i = 0; i < cbxgCCConfig.count(); ++i)
        cbxgCCConfig.setChecked(i, f.options & (1u << i));
    ePoints.setValue(f.points);
}

// The button stays disabled for the whole write; the scope guard enables it again on every return.
bool CardsPanel::bCarteConfigClick()
{
    bCarteConfig.setEnabled(false);
    const auto restore = qScopeGuard([this] { bCarteConfig.setEnabled(true); });
    const ConfigCardResult result = WriteConfigCard(ConfigCardControls());
    // With no card present, only the failure is shown: no grid and no result alert.
    if (result.noCard) {
        ShowFailure(result);
        return false;
    }
    // A non-empty image means the serial was read and the card built, even if the write then
    // failed, so the grid shows it either way.
    if (!result.image.isEmpty()) {
        // The card as built, in the grid window.
        bAffGrilleClick();
        TfrmCCGrid &g = *grid_;
        g.GreyLabels();
        g.ResetGrid();
        ImageToGrid();
        g.mTEALog.setLines(result.cipherLog);
        eCCNumLectr.setValue(result.fields.readerNumber);
        actions_.BeepReader(1);
        if (const QString failed = FailedBlocksText(result.failedBlocks, true); !failed.isEmpty())
            LogMain(QStringLiteral("Ecriture carte : blocs en erreur ") + failed);
    }
    if (result.ok) {
        LogDebug(QStringLiteral("-ecriture carte de config ok"));
        dialogs().alert({QStringLiteral("Carte de configuration"), QStringLiteral("Ecriture réussie"),
                         ui::Color::rgb(0, 0x80, 0), 3000, ui::AlertPosition::CenterActiveWindow});
    } else {
        // When no image was built, the reason is not shown in the grid, so it is logged to the
        // main log.
        if (result.image.isEmpty())
            LogMain(result.reason);
        LogDebug(QStringLiteral("-ecriture carte de config : erreur"));
        // A reader status code, when there is one, is preferred over the reason text in the alert.
        const QString why = result.failedStatus != 0 ? StatusMessage(result.failedStatus) : result.reason;
        dialogs().alert({QStringLiteral("Carte de configuration"), QStringLiteral("Erreur\n\r") + why,
                         ui::Color::rgb(0xFF, 0x80, 0x80), 3000, ui::AlertPosition::CenterActiveWindow});
    }
    return result.ok;
}

// Choosing type index 0 sets reader 1 and a release time of 180; any other type sets both to 0.
void CardsPanel::rgCCTypeClick()
{
    const bool numbering = rgCCType.itemIndex() == 0;
    eCCNumLectr.setValue(numbering ? 1 : 0);
    eCCLibAuto.setValue(numbering ? 180 : 0);
}

} // namespace cards
