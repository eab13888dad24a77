#include "readers/TfrmReader.h"

#include "protocol/Conversions.h"

TfrmReader::TfrmReader(std::function<QString()> ownAddress, QObject *parent)
    : QObject(parent), ownAddress_(std::move(ownAddress))
{
    setObjectName(QStringLiteral("TfrmReader"));
    Edit1.setMaxLength(15);
    RadioGroup1.setItems({QStringLiteral("ip"), QStringLiteral("usb"), QStringLiteral("com")});
    RadioGroup1.setItemIndex(kUsb);
    connect(&RadioGroup1, &ui::RadioGroup::itemIndexChanged, this, &TfrmReader::RadioGroup1Click);
    connect(&Edit3, &ui::Edit::textChanged, this, &TfrmReader::Edit3Change);
    RadioGroup1Click();
}

void TfrmReader::RadioGroup1Click()
{
    Edit3.setVisible(RadioGroup1.itemIndex() == kIp);
    JvSpinEdit2.setVisible(RadioGroup1.itemIndex() == kCom);
}

void TfrmReader::Edit3Change()
{
    const QString own = ownAddress_ ? ownAddress_() : QString();
    const bool sameNetwork = IpOctet(Edit3.text(), 3) == IpOctet(own, 3);
    Edit3.setColor(sameNetwork ? ui::colors::Default : kPink);
}
