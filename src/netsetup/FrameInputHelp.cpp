// The frame input help of the "UDP client" tab: INS, P1, P2, P3 and data typed apart, the
// frame to send (Edit5) rebuilt from them.
#include "netsetup/NetSetupPanel.h"
#include "protocol/Conversions.h"

namespace netsetup {

void NetSetupPanel::FillCommandFields(const QString &colonHex)
{
    const QByteArray bytes = ColonHexToBytes(colonHex);
    const auto byteText = [&](int i) { return i < bytes.size() ? BytesToHex(bytes.mid(i, 1)) : QString(); };
    ui::Edit *fields[] = {&eIns, &eP1, &eP2, &eP3};
    for (int i = 0; i < 4; ++i)
        fields[i]->setText(byteText(i));
    eData2.setText(BytesToColonHex(bytes.mid(4)));
}

void NetSetupPanel::eInsChange(ui::Edit &changed)
{
    if (eData2.text().contains(u'-')) {
        eData2.setText(QString(eData2.text()).replace(u'-', u':')); // comes back here
        return;
    }
    if (&changed != &eData2 && changed.text().size() != 2)
        return;
    const auto field = [](const ui::Edit &e) { return QString(e.text()).remove(u' '); };
    const QString data = field(eData2);
    // No data gives no data: a lone ':' would be read as one byte 00.
    const QString dataHex = FilterDigits(data, true).isEmpty() ? QString() : NormaliseColonHex(data);
    frameText.setText(u':' + field(eIns) + u':' + field(eP1) + u':' + field(eP2) + u':' + field(eP3) +
                      dataHex);
    lCnt.setCaption(QString::number(data.size() / (data.contains(u':') ? 3 : 2)));
}

} // namespace netsetup
