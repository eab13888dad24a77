// The texts the discovery's jobs give their verdicts with.
#include "readers/Operations.h"
#include "platform/SerialPorts.h"
#include "protocol/Conversions.h"
#include "protocol/Tables.h"

namespace readers {

QString LinkText(int link, const QString &address)
{
    if (link == LINK_IP)
        return QStringLiteral("IP ") + address;
    if (link == LINK_USB)
        return QStringLiteral("USB");
    if (link == LINK_NONE)
        return QStringLiteral("aucune liaison");
    const QString path = SerialPorts::pathFor(link);
    const QString name = SerialPorts::nameFor(link);
    // A serial link shows its port name, with the device path in parentheses only when one is
    // known.
    return path.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, path);
}

QString StatusText(quint8 status)
{
    const QString meaning = StatusMessage(status);
    // The meaning is left out when StatusMessage gives none, leaving only "$" and the two hex
    // digits.
    return u'$' + HexByte(status) + (meaning.isEmpty() ? QString() : QStringLiteral(" : ") + meaning);
}

QString LostPagesText(const QList<int> &pages)
{
    QStringList numbers;
    for (int p : pages)
        numbers << QString::number(p);
    // Exactly one page takes the singular text; any other count takes the plural, which for an
    // empty list carries no numbers.
    return pages.size() == 1 ? QStringLiteral("page %1 non lue").arg(numbers.first())
                             : QStringLiteral("pages %1 non lues").arg(numbers.join(QStringLiteral(", ")));
}

} // namespace readers
