// The field rules of the "ancien - v4" tab: the new address of the module and its octets,
// automatic or fixed addressing, the address class, and the two boxes that say what is
// still to configure.
#include "netsetup/NetSetupPanel.h"
#include "protocol/Conversions.h"

namespace netsetup {

namespace {

constexpr ui::Color kBlue = ui::Color::rgb(0, 0, 0xFF);
constexpr ui::Color kOrange = ui::Color::rgb(0xFF, 0x80, 0x40);
constexpr int kAuto = 0;
constexpr int kFixed = 1;

} // namespace

void NetSetupPanel::eAddrIPNewChange()
{
    XportSettings &s = state.xport;
    s.octets = {};
    for (ui::Label *label : lIP) {
        label->setVisible(false);
        label->setCaption(QStringLiteral("0"));
    }
    cbNetWrk.setChecked(false);
    const QString text = eAddrIPNew.text();
    if (text.size() <= 6 || CountChar(text, u'.') != 3)
        return;
    for (int i = 0; i < 4; ++i)
        s.octets[size_t(i)] = IpOctet(text, i + 1);
    // "0.0.0.0" is the automatic address ("Auto" puts it here): only a real address makes
    // the addressing fixed.
    if (s.octets[0] != 0)
        rgIP.setItemIndex(kFixed);
    for (int i = 0; i < 4; ++i) {
        lIP[size_t(i)]->setCaption(QString::number(s.octets[size_t(i)]));
        lIP[size_t(i)]->setVisible(true);
    }
    cbNetWrk.setChecked(s.octets[0] != 0);
    lIP[0]->setFontColor(s.octets[0] != 0 ? kBlue : ui::colors::Red);
    lIP[3]->setFontColor(s.octets[3] != 0 && s.octets[3] != 255 ? kBlue : kOrange);
}

void NetSetupPanel::rgIPClick()
{
    if (rgIP.itemIndex() != kAuto)
        return;
    eAddrIPNew.setText(QStringLiteral("0.0.0.0"));
    cbNetWrk.setChecked(true);
}

void NetSetupPanel::cClassChange()
{
    static constexpr int kHostBits[] = {24, 16, 8};
    const int index = cClass.itemIndex();
    if (index >= 0 && index < 3)
        state.xport.hostBits = kHostBits[index];
}

void NetSetupPanel::cbSerialClick()
{
    if (rgIP.itemIndex() == kFixed && (state.xport.octets[0] == 0 || CountChar(eAddrIPNew.text(), u'.') != 3))
        cbNetWrk.setChecked(false);
    bWTelnet.setEnabled(cbNetWrk.checked() || cbSerial.checked());
    cbNetWrk.setFontColor(ui::colors::Default);
    cbSerial.setFontColor(ui::colors::Default);
}

} // namespace netsetup
