// Radio settings: the Bluetooth power levels of page 8 (read and written through the
// reader's relay when the reader has a linked active antenna), the emergency activation of
// an active antenna's Bluetooth, and the Wi-Fi credentials of page 9.
#include "config/ConfigPanel.h"
#include "protocol/Conversions.h"
#include "protocol/Text.h"
#include "ui/Dialogs.h"

namespace config {

namespace {

QString Dollar(int level)
{
    return u'$' + QStringLiteral("%1").arg(level & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

void ConfigPanel::btnGetLevelBLEClick()
{
    const ReaderIdentity &id = selection().identity();
    mmoBle.append(QStringLiteral(">> get values..."));
    if (!((id.kind == KIND_GROS && id.build > 590) ||
          (id.kind == KIND_GROS_AA && id.build > 580 && id.antennaBuild >= 563)))
        mmoBle.append(QStringLiteral("!! version non compatible, mettre à jour les firmwares"));
    const int number = port().currentReader();
    engine::Command c;
    c.reader = number;
    if (id.kind == KIND_GROS_AA && number <= 128) {
        c.ins = 0xA6;
        c.data = QByteArray::fromHex("15080000");
    } else {
        c.ins = 0x15;
        c.p1 = 8;
    }
    selection().DecodePage(8, port().Send(c));
    readProgress().setPosition(0);
}

void ConfigPanel::jvSpinBLE_HChange()
{
    Label43.setCaption(Dollar(bleHigh.value()));
    bleLow.setValue(bleHigh.value() - 5);
}

void ConfigPanel::jvSpinBLE_LChange()
{
    Label44.setCaption(Dollar(bleLow.value()));
}

void ConfigPanel::JvTrackBar1Change()
{
    const int distance = 11 - JvTrackBar1.value();
    bleHigh.setValue(distance * distance + 74);
}

bool ConfigPanel::btnSetLevelBLEAAClick()
{
    const int high = bleHigh.value();
    const int low = bleLow.value();
    mmoBle.append(QStringLiteral(">> set values %1 (%2) - %3 (%4)")
                      .arg(high)
                      .arg(Label43.caption())
                      .arg(low)
                      .arg(Label44.caption()));
    const int number = port().currentReader();
    QByteArray levels;
    levels.append(char(high)).append(char(low));
    engine::Answer a;
    if (selection().identity().kind == KIND_GROS_AA && number <= 128)
        a = SendToReader(0xA6, 0, 0, QByteArray::fromHex("A9080002") + levels);
    else
        a = SendToReader(0xA9, 8, 0, levels);
    mmoBle.append(a.ok ? QStringLiteral("< ok") : QStringLiteral("< err"));
    return a.ok;
}

void ConfigPanel::btn7Click()
{
    const engine::LinkChoice links = port().linksChecked();
    if (!links.usb && !links.com && !links.ip)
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
    if (!(id.kind == KIND_GROS_AA && id.build > 580) &&
        dialogs().question(QStringLiteral("La version ne semble pas correcte pour supporter les commandes,\r\n"
                                          "avez vous bien un gros/AA en version 5-81 minimum ?"),
                           ui::DialogButton::Yes | ui::DialogButton::Cancel) != ui::DialogButton::Yes) {
        restore();
        return;
    }
    port().Synchronise(1);
    SendToReader(0xA6, 0, 0, QByteArray::fromHex("A900000601CAD0150000"));
    SendToReader(0xA6, 0, 0, QByteArray::fromHex("01010000"));
    SendToReader(0x01, 0, 0);
    restore();
}

bool ConfigPanel::Label39Click()
{
    edtSSID.setText(edtSSID.text().trimmed());
    edtPassword.setText(edtPassword.text().trimmed());
    const QString ssid = edtSSID.text();
    const QString password = edtPassword.text();
    if (ssid.isEmpty() || password.isEmpty() || port().busy())
        return false;
    btnLEDs.setEnabled(false);
    // The password is a secret: the logs show it masked, never in clear.
    LogMain(QStringLiteral("Ecriture de la configuration du lecteur (SSID): ") + ssid + QStringLiteral(":********"));
    QByteArray data = StringToCp1252(ssid + u':' + password);
    data.append('\0');
    const QByteArray ssidPart = StringToCp1252(ssid + u':');
    LogDebug(QStringLiteral("-write cfg:\"") + BytesToColonHex(ssidPart) + QStringLiteral(":** (mot de passe masqué)\""));
    engine::Command c;
    c.reader = port().currentReader();
    c.ins = 0xA9;
    c.p1 = 9;
    c.data = data;
    c.secret = true;
    const bool ok = port().Send(c).ok;
    cbCfgL.setChecked(false);
    btnLEDs.setEnabled(true);
    return ok;
}

} // namespace config
