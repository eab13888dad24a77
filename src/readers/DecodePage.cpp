// Decoding of the configuration pages, and the version analysis that adapts the window to
// the reader's kind and firmware build. The readout decodes every page; the values that the
// configuration controls show go to them as events.
#include "protocol/Conversions.h"
#include "protocol/Tables.h"
#include "protocol/Text.h"
#include "readers/PageData.h"
#include "readers/ReadersPanel.h"
#include "ui/Dialogs.h"

namespace readers {

namespace {

const ui::Color kUdpYellow = ui::Color::fromRgb(0xFFFF00);

// Returns true only when every byte is in 0x20..0x7E, and an empty array passes.
bool Printable(const QByteArray &data)
{
    for (const char c : data)
        if (quint8(c) < 0x20 || quint8(c) > 0x7E)
            return false;
    return true;
}

} // namespace

// A page the reader answered with success goes to DecodePageData, and a false result there skips
// the progress step and the pageDone signal. A failed answer is not decoded but still steps the
// progress and signals.
void ReadersPanel::DecodePage(int page, const engine::Answer &answer)
{
    // A page is lost when the reader did not answer it or answered with an error; 0x61 (no
    // such page or sub-function) is a page this reader does not have, not a failure.
    constexpr quint8 kNoSuchPage = 0x61;
    // The lost and decoded lists are kept only while a readout runs and no antenna is being
    // decoded.
    if (readout_ && !state.decodingAntenna &&
        (!answer.received || (!answer.ok && answer.status != kNoSuchPage)))
        readout_->pagesLost.append(page);
    // Set by DecodePageData only when a page's values reached the events or the window. A page
    // that decoded with an error leaves it false but still counts a step.
    bool shown = false;
    if (answer.ok && !DecodePageData(page, answer.data, shown))
        return; // an empty answer: no tail
    if (shown && readout_ && !state.decodingAntenna)
        readout_->pagesDecoded.append(page);
    readProgress().stepIt();
    emit events().pageDone(page);
}

// Returns false only for an empty answer on pages 1 and 4 to 8, or for a blank version text on
// page 0. Pages 2 and 3 and any page above 8 always return true.
bool ReadersPanel::DecodePageData(int page, const QByteArray &data, bool &shown)
{
    switch (page) {
    case 0:
        shown = DecodeVersionPage(data);
        return shown;
    case 1: {
        LogDebug(QStringLiteral("- analyse version P1 (config)"));
        if (data.isEmpty())
            return false;
        const auto words = PageData::Page1(data);
        if (!words) {
            LogDebug(QStringLiteral("erreur"));
            return true;
        }
        emit events().configWordsRead(words->cardTypes, words->configWord);
        shown = true;
        return true;
    }
    case 2: {
        LogDebug(QStringLiteral("- analyse version P2 (gaches)"));
        // Decoded only with both times (4 bytes or more); a shorter page is not an error.
        const auto strikes = PageData::Page2(data);
        if (!strikes)
            return true;
        emit events().strikeTimesRead(strikes->strike1, strikes->strike2);
        LogInfo(QStringLiteral("Info lecteur, gache1 = %1s, gache2 = %2s")
                    .arg(strikes->strike1)
                    .arg(strikes->strike2));
        LogDebug(
            QStringLiteral(" cfg : gache1 = %1, gache2 = %2").arg(strikes->strike1).arg(strikes->strike2));
        shown = true;
        return true;
    }
    case 3: {
        LogDebug(QStringLiteral("- analyse version P3 (config)"));
        // Decoded only with data; an empty page is not an error, letters that are not text are.
        if (data.isEmpty())
            return true;
        // Non-printable bytes skip Page3 and count as a parse failure.
        const auto leds = Printable(data) ? PageData::Page3(data) : std::nullopt;
        if (!leds) {
            LogDebug(QStringLiteral("erreur"));
            return true;
        }
        emit events().ledsRead(*leds);
        LogInfo(QStringLiteral("Info lecteur, led : ") + *leds);
        LogDebug(QStringLiteral(" cfg : ") + *leds);
        shown = true;
        return true;
    }
    case 4: {
        if (data.isEmpty())
            return false;
        LogDebug(QStringLiteral("- analyse version P4 (centres)"));
        const QStringList centres = PageData::Page4(data);
        emit events().centresRead(centres);
        QString list;
        for (const QString &c : centres)
            list += QStringLiteral(" c") + c;
        if (!centres.isEmpty()) {
            LogInfo(QStringLiteral("Info lecteur, centres : ") + list);
            LogDebug(QStringLiteral(" centres : ") + list);
        }
        // An odd length still decodes and emits the centres, and only the log notes it.
        if (data.size() % 2 != 0)
            LogDebug(QStringLiteral("erreur"));
        shown = true;
        return true;
    }
    case 5: {
        if (data.isEmpty())
            return false;
        LogDebug(QStringLiteral("- analyse version P5 (MAC)"));
        const auto mac = PageData::Page5(data);
        if (!mac) {
            LogDebug(QStringLiteral("erreur"));
            return true;
        }
        LogInfo(QStringLiteral("Info lecteur, adresse MAC : ") + *mac);
        LogDebug(QStringLiteral(" MAC : ") + *mac);
        // The MAC list item is looked up by its dashed form, while the edit box gets the form
        // Page5 returned.
        lbMacs.setItemIndex(lbMacs.indexOf(PageData::DashedMac(*mac)));
        eMac.setText(*mac);
        shown = true;
        return true;
    }
    case 6: {
        if (data.isEmpty())
            return false;
        LogDebug(QStringLiteral("- analyse version P6 (réseau)"));
        if (const auto text = PageData::Page6(data)) {
            // The network text is kept in the state only, and no event carries it.
            state.networkText = *text;
            LogInfo(QStringLiteral("Info lecteur, reseau : ") + *text);
            LogDebug(QStringLiteral(" reseau : ") + *text);
            shown = true;
        }
        return true;
    }
    case 7: {
        if (data.isEmpty())
            return false;
        LogDebug(QStringLiteral("- analyse version P7 (mémoire passages)"));
        // The memory counters go only to the logs, and shown stays false, so this page never
        // counts as decoded in the readout.
        if (const auto m = PageData::Page7(data)) {
            LogMain(QStringLiteral("mémoire passage libre: %1").arg(m->free));
            LogDebug(QStringLiteral("mémoire totale : %1").arg(m->total));
            LogDebug(QStringLiteral("mémoire passage libre: %1").arg(m->free));
            LogDebug(QStringLiteral("mémoire id bloqués: %1").arg(m->blocked));
            LogDebug(QStringLiteral("mémoire id occupés: %1").arg(m->occupied));
        }
        return true;
    }
    case 8: {
        if (data.isEmpty())
            return false;
        LogDebug(QStringLiteral("- analyse version P8 (bluetooth)"));
        // As on page 7, shown stays false even after the power values are emitted.
        if (const auto p = PageData::Page8(data)) {
            emit events().blePowerRead(p->high, p->low);
            LogInfo(QStringLiteral("Info lecteur, ble power : %1-%2").arg(p->high).arg(p->low));
            LogDebug(QStringLiteral(" ble power : %1-%2").arg(p->high).arg(p->low));
        }
        return true;
    }
    default:
        return true;
    }
}

// The text is stored, logged and analysed before the blank check. So even a blank version updates
// the identity and, in UDP mode, shows the alert.
bool ReadersPanel::DecodeVersionPage(const QByteArray &data)
{
    LogDebug(QStringLiteral("- analyse version P0"));
    // Control characters shown as \xNN: the text goes to the logs, the window and terminals.
    const QString text = ReaderTextToString(data);
    state.identity.rawVersion = text;
    LogInfo(QStringLiteral("Info lecteur, version : ") + text);
    LogDebug(QStringLiteral("Version : ") + text);
    AnalyseVersion(text, true);
    if (port().udpMode())
        dialogs().alert({QStringLiteral("UDP"), QStringLiteral("Version : ") + text, kUdpYellow, 3000,
                         ui::AlertPosition::BottomRight});
    if (text.trimmed().isEmpty())
        return false;
    const int index = SelectedReaderIndex();
    // The match on "mini" ignores case and touches only the selected reader. Its Mini flag then
    // follows the kind that AnalyseVersion set, not the text.
    if (text.contains(QLatin1String("mini"), Qt::CaseInsensitive) && index >= 0 && !state.decodingAntenna) {
        TLecteur &e = state.Lecteurs[index];
        e.Nom = QStringLiteral("mini");
        if (port().UsbReaderAttached() && e.Liaison == LINK_USB) {
            // The label is rebuilt keeping the " (fmi)" suffix if the current label had one.
            const bool fmiSuffix = rgReader.item(index).endsWith(QLatin1String(" (fmi)"));
            rgReader.setItem(index, ReaderLabel(e, fmiSuffix));
        }
        e.Mini = state.identity.kind == KIND_MINI;
        cbMini.setChecked(e.Mini);
    }
    if (IsBootloader() && script().state != SCR_WAITING)
        LogMain(QStringLiteral("!!! Programmation (firmware) nécessaire !!!"));
    return true;
}

// Each info line goes to the main log and, during a readout, into its info lines.
void ReadersPanel::LogInfo(const QString &line)
{
    LogMain(line);
    if (readout_)
        readout_->infoLines << line;
}

// AnalyseIdentity fills state.identity and returns debug lines. When window is false, only those
// lines are logged and nothing is shown.
void ReadersPanel::AnalyseVersion(const QString &text, bool window)
{
    for (const QString &line : AnalyseIdentity(state.identity, text))
        LogDebug(line);
    if (!window)
        return;
    const ReaderIdentity &id = state.identity;
    // A GROS_AA kind on reader number 128 or below is reported as a linked active antenna.
    if (id.kind == KIND_GROS_AA && port().currentReader() <= 128) {
        LogMain(QStringLiteral(" ! ANTENNE ACTIVE LIEE -> Configuration indépendante "));
        LogDebug(QStringLiteral(" ANTENNE ACTIVE LIEE "));
    }
    ShowIdentity();
}

// The event and the version label both read the same state.identity.
void ReadersPanel::ShowIdentity()
{
    emit events().identityShown(state.identity);
    ShowVersionDisplay();
}

} // namespace readers
