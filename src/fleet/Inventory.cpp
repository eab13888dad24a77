/*
 * Finds the readers on the chosen links and turns per-reader outcomes into inventory records.
 * Discover runs the Listage through a ReaderTool with no target, closes the links it used, and
 * turns each entry found into a Target. ReadoutJob and Records then give each target, in order,
 * either its readout or its link fields with the error.
 */
#include "fleet/Inventory.h"

#include "fleet/ReaderTool.h"
#include "platform/SerialPorts.h"
#include "shell/TfPrincipale.h"

namespace fleet {

QList<Target> Discover(const ListageChoice &choice, const std::function<void(const QString &)> &onLine)
{
    // When no link is chosen, all three are searched; once any link is chosen, only the chosen
    // ones are searched.
    const bool any = choice.usb || choice.com || choice.ip;
    readers::ListageRequest request;
    request.links.usb = choice.usb || !any;
    request.links.com = choice.com || !any;
    request.links.ip = choice.ip || !any;
    request.fmi = choice.fmi;
    request.ipAddress = choice.ipAddress;
    request.comPort = choice.comPort;
    QList<Target> found;
    Target none;
    none.link = LINK_NONE;
    ReaderTool tool(none, choice.tool, onLine);
    readers::ReadersPanel &r = tool.form().readers;
    r.state.searchPort = choice.udpPort;
    const readers::ListageResult listage = r.FindReaders(request);
    // The links of the Listage are closed before the readers are read, each on its own.
    for (const int link : {int(LINK_USB), 1, int(LINK_IP)}) {
        // The links the Listage used are closed, so that each reader's own tool can open its link.
        readers::LinkTarget t;
        t.link = link;
        r.CloseReader(t);
    }
    for (const TLecteur &e : listage.readers) {
        Target t;
        t.link = e.Liaison;
        t.number = e.Numero;
        t.fmi = e.Fmi;
        t.mac = e.AdresseMAC;
        // IP readers keep their address, a positive link number becomes a serial port path, and
        // any other link gets neither.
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
    // outcomes is indexed by the target's position, so it must hold at least one outcome per
    // target, in the same order.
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
