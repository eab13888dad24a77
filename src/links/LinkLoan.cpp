// The window's links lent to a job of another tool on the same readers: one handle per port
// or device at a time, and none of that job's answers in this tool's dispatcher.
#include "links/LinksPanel.h"
#include "links/Tdm01.h"

namespace links {

bool LinksPanel::LendLinks(const QString &job)
{
    if (links.lent || send.busy)
        return false;
    links.lent = true;
    links.lentTo = job;
    // Nothing reopens a link or speaks to the reader meanwhile.
    selection().StopRescan();
    dm.TimerReSynch.setEnabled(false);
    dm.TimerPing.setEnabled(false);
    dm.TimerHidChange.setEnabled(false);
    links.lentCom = dm.ACom1.isOpen() ? dm.ACom1.comNumber() : 0;
    dm.ACom1.close();
    links.lentUsbPath.clear();
    if (dm.UsbCreated() && dm.Usb().isOpen()) {
        links.lentUsbPath = dm.Usb().deviceInfo().path;
        dm.Usb().close();
    }
    dm.WSocket1.close();
    return true;
}

void LinksPanel::TakeBackLinks()
{
    if (!links.lent)
        return;
    links.lent = false;
    if (links.lentCom > 0) {
        dm.ACom1.setComNumber(links.lentCom);
        if (!dm.ACom1.open())
            LogMain(QStringLiteral("COM%1 non rouvert après %2").arg(links.lentCom).arg(links.lentTo));
    }
    if (!links.lentUsbPath.isEmpty()) {
        bool reopened = false;
        for (const HidDeviceInfo &d : dm.Usb().enumerate())
            if (d.path == links.lentUsbPath) {
                reopened = dm.Usb().openDevice(d);
                break;
            }
        if (!reopened)
            LogMain(QStringLiteral("lecteur USB non rouvert après %1").arg(links.lentTo));
    }
    // The socket is connected again by the next command, which synchronises the reader.
    links.resyncBeforeNext = protectionOn() && send.linkKind != LINK_NONE;
    links.lentCom = 0;
    links.lentUsbPath.clear();
}

} // namespace links
