#include "fleet/Inventory.h"

#include "fleet/ReaderTool.h"
#include "platform/Delay.h"
#include "platform/SerialPorts.h"
#include "links/Tdm01.h"
#include "shell/TfPrincipale.h"

namespace fleet {

QList<Target> Discover(const ListageChoice &choice, const std::function<void(const QString &)> &onLine)
{
    const bool any = choice.usb || choice.com || choice.ip;
    QList<Target> found;
    Target none;
    none.link = LINK_NONE;
    ReaderTool tool(none, choice.tool, onLine);
    TfPrincipale &w = tool.form();
    readers::ReadersPanel &r = w.readers;
    links::LinksPanel &l = w.links;
    r.state.searchPort = choice.udpPort;
    r.cbDetectFMI.setChecked(choice.fmi);
    if (choice.usb || !any) {
        l.cbUSB.setChecked(true);
        l.cbUSBClick();
        // The scan runs shortly after the devices are reported.
        for (int i = 0; i < 250 && (w.dm.TimerHidChange.enabled() || l.links.scanRunning); ++i)
            Delay(20);
        r.timerScan.setEnabled(false);
    }
    l.cbCom.setChecked(choice.com || !any);
    l.cbIP.setChecked(choice.ip || !any);
    r.bDetectClick();
    w.dm.TimerReSynch.setEnabled(false);
    r.timerScan.setEnabled(false);
    for (const TLecteur &e : r.state.Lecteurs) {
        Target t;
        t.link = e.Liaison;
        t.number = e.Numero;
        t.fmi = e.Fmi;
        t.mac = e.AdresseMAC;
        if (e.Liaison == LINK_IP)
            t.address = e.AdresseIP;
        else if (e.Liaison > 0)
            t.port = SerialPorts::pathFor(e.Liaison);
        found << t;
    }
    return found;
}

Job ReadoutJob()
{
    return [](ReaderTool &tool, const std::function<void(const QString &)> &) {
        Outcome out;
        out.ok = tool.read(out.record, &out.error);
        return out;
    };
}

QList<QJsonObject> Records(const QList<Target> &targets, const std::vector<Outcome> &outcomes)
{
    QList<QJsonObject> records;
    for (int i = 0; i < targets.size(); ++i) {
        const Outcome &o = outcomes[size_t(i)];
        if (o.ok) {
            records << o.record;
        } else {
            QJsonObject r = targets[i].linkJson();
            r["error"] = o.error;
            records << r;
        }
    }
    return records;
}

} // namespace fleet
