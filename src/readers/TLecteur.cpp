/*
 * Builds a reader's list label, choosing its form by the sign of the link; the " (fmi)" suffix can
 * follow any of the three forms.
 */
#include "readers/TLecteur.h"

QString ReaderLabel(int link, int number, const QString &name, const QString &ip, bool fmiSuffix)
{
    QString label;
    if (link < 0)
        label = QStringLiteral("IP - lecteur %1 (%2)").arg(number).arg(ip);
    else if (link > 0)
        label = QStringLiteral("com %1 - lecteur %2").arg(link).arg(number);
    else
        label = QStringLiteral("usb - lecteur %1 (%2)").arg(number).arg(name);
    if (fmiSuffix)
        label += QStringLiteral(" (fmi)");
    return label;
}
