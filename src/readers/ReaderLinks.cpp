// The IP link as the discovery uses it: is the socket connected, close it.
#include "links/Tdm01.h"
#include "shell/TfPrincipale.h"

bool TfPrincipale::IpSocketConnected() const
{
    return dm.WSocket1.isOpen();
}

void TfPrincipale::CloseIpSocket()
{
    dm.WSocket1.close();
}
