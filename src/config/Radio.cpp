// Radio settings: the Bluetooth power levels of page 8 (read and written through the
// reader's relay when the reader has a linked active antenna), the emergency activation of
// an active antenna's Bluetooth, and the Wi-Fi credentials of page 9.
#include "config/ConfigPanel.h"
#include "engine/LinkKind.h"
#include "protocol/ConfigPages.h"
#include "protocol/Conversions.h"
#include "protocol/Text.h"
#include "ui/Dialogs.h"

namespace config {

namespace {

// Formats the low byte of `level` as a dollar sign and two upper-case hex digits, zero-padded. For
// example, 79 gives "$4F", and 300 is masked to 44, giving "$2C".
QString Dollar(int level)
{
    return u'$' + QStringLiteral("%1").arg(level & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// When the selection cannot prepare the reader link, marks `job` failed with the step name
// followed by " : liaison du lecteur indisponible" and returns false. Callers can then return
// their result at once with the reason already filled in.
bool ConfigPanel::PrepareLink(engine::Verdict &job, const QString &step)
{
    if (selection().PrepareReaderLink())
        return true;
    job.fail(step + QStringLiteral(" : liaison du lecteur indisponible"));
    return false;
}

// Prepares the reader link before reading. On failure it returns a result that carries only the
// reason set by PrepareLink and has `relayed` left false.
BleLevels ConfigPanel::ReadBleLevels()
{
    BleLevels result;
    if (!PrepareLink(result, QStringLiteral("lecture des niveaux Bluetooth (page 8)")))
        return result;
    return ReadBleLevelsOnLink();
}

// Reads page 8 on a link that is already prepared. It picks a relayed or a direct read, sends it,
// hands the answer to the selection, resets the read progress, and then judges the answer.
BleLevels ConfigPanel::ReadBleLevelsOnLink()
{
    BleLevels result;
    const ReaderIdentity &id = selection().identity();
    const int number = port().currentReader();
    engine::Command c;
    c.reader = number;
    // The relay is used only for a GROS_AA reader whose current number is at most 128. For
    // example, reader 129 of that kind gets a direct read.
    if (id.kind == KIND_GROS_AA && number <= 128) {
        // Read page 8 of the linked antenna through the reader's relay.
        c.ins = 0xA6;
        // The relayed read carries the inner command in its data rather than in P1: the read
        // instruction, the page 8 read code and two zero bytes.
        c.data =
            QByteArray(1, char(ConfigPages::kReadIns)) + char(ConfigPages::kBleLevels.read) + '\0' + '\0';
        result.relayed = true;
    } else {
        c.ins = ConfigPages::kReadIns;
        c.p1 = ConfigPages::kBleLevels.read;
    }
    const engine::Answer answer = port().Send(c);
    // The page is decoded before the status is judged, so the selection also sees failed or short
    // answers.
    selection().DecodePage(ConfigPages::kBleLevels.read, answer);
    readProgress().setPosition(0);
    const engine::Verdict step =
        StepVerdict(answer, QStringLiteral("lecture des niveaux Bluetooth (page 8)"));
    // The status is checked first, then the length. A successful answer shorter than the page size
    // fails and reports the byte count actually received.
    if (!step.ok) {
        result.fail(step.reason);
    } else if (answer.data.size() < ConfigPages::kBleLevels.size) {
        result.fail(
            QStringLiteral("lecture des niveaux Bluetooth (page 8) : réponse de %1 octet(s), 2 attendus")
                .arg(answer.data.size()));
    } else {
        result.high = ConfigPages::ByteAt(answer.data, ConfigPages::kBleHighAt);
        result.low = ConfigPages::ByteAt(answer.data, ConfigPages::kBleLowAt);
        result.succeed();
    }
    return result;
}

// The job scope keeps this read from running while another job holds the panel.
void ConfigPanel::btnGetLevelBLEClick()
{
    const engine::JobScope job(jobs(), QStringLiteral("lecture des niveaux Bluetooth"));
    if (JobRefused(job))
        return;
    GetBleLevels(true);
}

// The firmware check only writes a warning to the Bluetooth memo; the read goes ahead either way.
// Compatible readers are GROS with build above 590, or GROS_AA with build above 580 and antenna
// build at least 563. For example, GROS_AA 581 with antenna 562 gets the warning. Pass
// `prepareLink` false only when the caller has already prepared the link. The returned levels are
// not used here.
void ConfigPanel::GetBleLevels(bool prepareLink)
{
    const ReaderIdentity &id = selection().identity();
    mmoBle.append(QStringLiteral(">> get values..."));
    if (!((id.kind == KIND_GROS && id.build > 590) ||
          (id.kind == KIND_GROS_AA && id.build > 580 && id.antennaBuild >= 563)))
        mmoBle.append(QStringLiteral("!! version non compatible, mettre à jour les firmwares"));
    if (prepareLink)
        ReadBleLevels();
    else
        ReadBleLevelsOnLink();
}

// Keeps the low level five below the high one. For example, high 79 shows "$4F" and sets low to
// 74.
void ConfigPanel::jvSpinBLE_HChange()
{
    Label43.setCaption(Dollar(bleHigh.value()));
    bleLow.setValue(bleHigh.value() - 5);
}

void ConfigPanel::jvSpinBLE_LChange()
{
    Label44.setCaption(Dollar(bleLow.value()));
}

// The distance runs opposite to the slider, and the high level grows with its square. Position 11
// gives 74, position 1 gives 174, and position 0 gives 195.
void ConfigPanel::JvTrackBar1Change()
{
    const int distance = 11 - JvTrackBar1.value();
    bleHigh.setValue(distance * distance + 74);
}

// Both levels are masked to bytes first, so the result reports the bytes that were meant for
// writing even when the link fails. The page starts as zero bytes with the two levels put at their
// offsets.
BleLevels ConfigPanel::SetBleLevels(int high, int low)
{
    BleLevels result;
    result.high = high & 0xFF;
    result.low = low & 0xFF;
    if (!PrepareLink(result, QStringLiteral("écriture des niveaux Bluetooth (page 8)")))
        return result;
    const int number = port().currentReader();
    QByteArray levels(ConfigPages::kBleLevels.size, '\0');
    levels[ConfigPages::kBleHighAt] = char(result.high);
    levels[ConfigPages::kBleLowAt] = char(result.low);
    engine::Answer a;
    if (selection().identity().kind == KIND_GROS_AA && number <= 128) {
        // The levels of the linked antenna, through the reader's relay.
        result.relayed = true;
        QByteArray inner;
        // Unlike the relayed read, the fourth byte of the inner header is the page length, and the
        // page bytes follow the header.
        inner.append(char(ConfigPages::kWriteIns))
            .append(char(ConfigPages::kBleLevels.written))
            .append('\0')
            .append(char(levels.size()));
        a = SendToReader(0xA6, 0, 0, inner + levels);
    } else {
        a = SendToReader(ConfigPages::kWriteIns, ConfigPages::kBleLevels.written, 0, levels);
    }
    const engine::Verdict step = StepVerdict(a, QStringLiteral("écriture des niveaux Bluetooth (page 8)"));
    Adopt(result, step);
    return result;
}

// The log shows each value with the caption its spin handler last set. For example, ">> set values
// 79 ($4F) - 74 ($4A)".
bool ConfigPanel::btnSetLevelBLEAAClick()
{
    const engine::JobScope job(jobs(), QStringLiteral("écriture des niveaux Bluetooth"));
    if (JobRefused(job))
        return false;
    const int high = bleHigh.value();
    const int low = bleLow.value();
    mmoBle.append(QStringLiteral(">> set values %1 (%2) - %3 (%4)")
                      .arg(high)
                      .arg(Label43.caption())
                      .arg(low)
                      .arg(Label44.caption()));
    const BleLevels result = SetBleLevels(high, low);
    mmoBle.append(result.ok ? QStringLiteral("< ok") : QStringLiteral("< err"));
    return result.ok;
}

void ConfigPanel::btn7Click()
{
    const engine::LinkChoice links = port().linksChecked();
    if (!links.usb && !links.com && !links.ip)
        return;
    const engine::JobScope job(jobs(), QStringLiteral("activation Bluetooth de l'antenne active"));
    if (JobRefused(job))
        return;
    LogDebug(QStringLiteral("-- emergency activate AA ble --"));
    const int strikeChoice = rgGache.itemIndex();
    const bool versionAuto = modules().versionAuto();
    rgGache.setItemIndex(0);
    modules().setVersionAuto(false);
    const auto restore = [&] {
        modules().setVersionAuto(versionAuto);
        rgGache.setItemIndex(strikeChoice);
    };
    const ReaderIdentity &id = selection().identity();
    // Only readers that are not GROS_AA above build 580 get the question. Answering Yes sends the
    // commands anyway.
    if (!(id.kind == KIND_GROS_AA && id.build > 580) &&
        dialogs().question(
            QStringLiteral("La version ne semble pas correcte pour supporter les commandes,\r\n"
                           "avez vous bien un gros/AA en version 5-81 minimum ?"),
            ui::DialogButton::Yes | ui::DialogButton::Cancel) != ui::DialogButton::Yes) {
        restore();
        return;
    }
    if (!selection().PrepareReaderLink()) {
        restore();
        return;
    }
    port().Synchronise(1);
    // The three answers are ignored. The last command is instruction 0x01, the same one Reboot
    // sends.
    SendToReader(0xA6, 0, 0, QByteArray::fromHex("A900000601CAD0150000"));
    SendToReader(0xA6, 0, 0, QByteArray::fromHex("01010000"));
    SendToReader(0x01, 0, 0);
    restore();
}

// Both fields are trimmed, and an empty one fails before anything is sent. A busy port also fails
// at once, without waiting.
WifiWrite ConfigPanel::SetWifi(const QString &ssid, const QString &password)
{
    WifiWrite result;
    result.ssid = ssid.trimmed();
    const QString secret = password.trimmed();
    if (result.ssid.isEmpty() || secret.isEmpty()) {
        result.fail(QStringLiteral("identifiants Wi-Fi : SSID et mot de passe non vides"));
        return result;
    }
    if (port().busy()) {
        result.fail(QStringLiteral("identifiants Wi-Fi : une commande est en cours"));
        return result;
    }
    // The password is a secret: the logs show it masked, never in clear.
    LogMain(QStringLiteral("Ecriture de la configuration du lecteur (SSID): ") + result.ssid +
            QStringLiteral(":********"));
    // The data is the CP1252 encoding of "ssid:password" followed by a zero byte. For example,
    // "net" and "pw" give seven bytes: n e t : p w 0.
    QByteArray data = StringToCp1252(result.ssid + u':' + secret);
    data.append('\0');
    const QByteArray ssidPart = StringToCp1252(result.ssid + u':');
    LogDebug(QStringLiteral("-write cfg:\"") + BytesToColonHex(ssidPart) +
             QStringLiteral(":** (mot de passe masqué)\""));
    engine::Command c;
    c.reader = port().currentReader();
    c.ins = ConfigPages::kWriteIns;
    c.p1 = ConfigPages::kWifi.written;
    c.data = data;
    c.secret = true;
    const engine::Verdict step = StepVerdict(port().Send(c), QStringLiteral("identifiants Wi-Fi (page 9)"));
    Adopt(result, step);
    return result;
}

// The trimmed text is written back to the edits, so they show exactly what is sent. Empty fields
// or a busy port return false before a job is taken.
bool ConfigPanel::Label39Click()
{
    edtSSID.setText(edtSSID.text().trimmed());
    edtPassword.setText(edtPassword.text().trimmed());
    if (edtSSID.text().isEmpty() || edtPassword.text().isEmpty() || port().busy())
        return false;
    const engine::JobScope job(jobs(), QStringLiteral("écriture des identifiants Wi-Fi"));
    if (JobRefused(job))
        return false;
    if (!selection().PrepareReaderLink())
        return false;
    // Over an IP link the user must confirm the send. Answering No logs the refusal and sends
    // nothing.
    if (port().linkKind() == LINK_IP &&
        dialogs().warning(kWifiOverIpWarning + QStringLiteral("\n\nEnvoyer les identifiants ?"),
                          ui::DialogButton::Yes | ui::DialogButton::No) != ui::DialogButton::Yes) {
        LogMain(QStringLiteral("Identifiants Wi-Fi non envoyés"));
        return false;
    }
    btnLEDs.setEnabled(false);
    const WifiWrite result = SetWifi(edtSSID.text(), edtPassword.text());
    // The LEDs button is disabled only around the write. `cbCfgL` is unticked whatever the write's
    // outcome.
    cbCfgL.setChecked(false);
    btnLEDs.setEnabled(true);
    return result.ok;
}

} // namespace config
