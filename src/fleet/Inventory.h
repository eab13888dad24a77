#pragma once
// The site inventory: the Listage on the links asked for, then the readout of every reader
// found, one record per reader (see Target.h and Profile.h for the fields).
#include <QJsonObject>
#include <QList>
#include <QString>

#include <vector>

#include "fleet/Runner.h"

namespace ui {
class Dialogs;
}

namespace fleet {

struct ListageChoice {
    bool usb = false;
    bool com = false;
    bool ip = false; // none of the three: all three
    bool fmi = false;
    // The search kept to the IP reader at this address, or to this serial port (COM number).
    QString ipAddress;
    int comPort = 0;
    quint16 udpPort = 30718;
    ToolChoice tool;
};

// The readers the Listage finds, with a tool of its own that is closed before it returns (so
// that the readers' links are free for their readout). `onLine`: the Listage's log lines.
QList<Target> Discover(const ListageChoice &choice, const std::function<void(const QString &)> &onLine = {});

// The readout job: the record of each reader.
Job ReadoutJob();

// The records of an inventory: each reader's record, or its link fields and "error".
QList<QJsonObject> Records(const QList<Target> &targets, const std::vector<Outcome> &outcomes);

} // namespace fleet
