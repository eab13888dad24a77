#pragma once
// One reader of a site as the fleet jobs reach it, and its record: what the readout found,
// under the field names of `readerctl version --json`.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include "engine/LinkKind.h"

class TfPrincipale;
namespace readers {
struct Readout;
}

namespace fleet {

struct Target {
    int link = LINK_IP; // LINK_IP, LINK_USB or the COM number
    QString address;    // IP readers
    QString port;       // serial readers: the device path (the COM number is local to a run)
    int number = 1;
    bool fmi = false;
    QString mac; // known from an inventory; empty otherwise

    bool isIp() const { return link == LINK_IP; }
    // "IP 127.0.0.2", "COM3 (/dev/pts/4)", "USB".
    QString linkText() const;
    // "IP 127.0.0.2 - lecteur 1": how the progress lines and the summaries name it.
    QString label() const;
    // The link fields of a record or an inventory entry.
    QJsonObject linkJson() const;
    // The target an inventory entry names; nullopt with `error` when the entry is not one.
    static bool fromJson(const QJsonObject &o, const QString &where, Target &out, QString *error);
};

// The fields of a record that make a reader's configuration: compared, saved in profiles and
// written by an apply.
const QStringList &ConfigurationFields();
// The fields that name one reader (left out of a profile unless asked).
const QStringList &IdentityFields();

// The readout of the reader selected in `form`, as `readerctl version --json` prints it.
QJsonObject ReadoutJson(TfPrincipale &form, const readers::Readout &readout);

// "02-52-53-00-00-01" for ":02:52:53:00:00:01" or "02:52:53:00:00:01"; empty when not a MAC.
QString MacForFileName(const QString &mac);

} // namespace fleet
