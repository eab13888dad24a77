/*
 * Sets up the reader dialog's controls and their reactions. Choosing a link shows only the box
 * that link needs. Editing the address recolours the box by comparing octet 3 (as IpOctet gives
 * it) with the address returned by the function handed to the constructor.
 */
#include "readers/TfrmReader.h"

#include "protocol/Conversions.h"

TfrmReader::TfrmReader(std::function<QString()> ownAddress, QObject *parent)
    : QObject(parent),
      ownAddress_(std::move(ownAddress))
{
    setObjectName(QStringLiteral("TfrmReader"));
    nameEdit.setMaxLength(15);
    linkGroup.setItems({QStringLiteral("ip"), QStringLiteral("usb"), QStringLiteral("com")});
    linkGroup.setItemIndex(kUsb);
    connect(&linkGroup, &ui::RadioGroup::itemIndexChanged, this, &TfrmReader::RadioGroup1Click);
    connect(&addressEdit, &ui::Edit::textChanged, this, &TfrmReader::Edit3Change);
    // Called once here so that the boxes match the initial "usb" choice, with both the address and
    // the port boxes hidden.
    RadioGroup1Click();
}

void TfrmReader::RadioGroup1Click()
{
    addressEdit.setVisible(linkGroup.itemIndex() == kIp);
    comPortEdit.setVisible(linkGroup.itemIndex() == kCom);
}

void TfrmReader::Edit3Change()
{
    const QString own = ownAddress_ ? ownAddress_() : QString();
    const bool sameNetwork = IpOctet(addressEdit.text(), 3) == IpOctet(own, 3);
    addressEdit.setColor(sameNetwork ? ui::colors::Default : kPink);
}
