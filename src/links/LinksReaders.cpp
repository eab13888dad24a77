// What the links ask of the reader table and the readout: the listage command, the entries
// of the readers found through the connection dialogs, the USB entries when no reader is
// left, the version taken from the USB device name. Kept in one place so that the links
// meet the discovery only here.
#include "links/Tdm01.h"
#include "shell/TfPrincipale.h"

void TfPrincipale::SendListageCommand()
{
    SendListage(false);
}

QString TfPrincipale::SelectedReaderAddress() const
{
    const int index = SelectedReaderIndex();
    if (index < 0 || index >= readers.Lecteurs.size())
        return QString();
    return readers.Lecteurs[index].AdresseIP;
}

int TfPrincipale::SelectedReaderLink() const
{
    const int index = SelectedReaderIndex();
    if (index < 0 || index >= readers.Lecteurs.size())
        return LINK_NONE;
    return readers.Lecteurs[index].Liaison;
}

void TfPrincipale::AddLinkReaderEntry(int link, const QString &name, const QString &address)
{
    AddReaderEntry(link, ReaderNumber(), false, false, QString(), name, address);
}

void TfPrincipale::RemoveUsbReaderEntries()
{
    RemoveUsbEntries();
}

void TfPrincipale::ClearConfigurationDisplay()
{
    ClearConfigDisplay();
}

QString TfPrincipale::UsbReaderVersion(const QString &deviceName)
{
    AnalyseVersion(deviceName, false);
    return readers.identity.version;
}

bool TfPrincipale::UpdateScriptRunning() const
{
    return ReaderScriptRunning();
}
