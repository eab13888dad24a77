/*
 * Sends configuration commands through the main window. The payload goes into eData as colon hex,
 * SendCommand targets the reader typed in eNumLect, and the build and version come from the
 * window's reader identity.
 */
#include "config/ConfigSend.h"

#include "protocol/Conversions.h"
#include "shell/TfPrincipale.h"

namespace config {

namespace {

QString Hex2(quint8 value)
{
    // Two uppercase hex digits, zero-padded: 10 gives "0A".
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

bool SendToReader(TfPrincipale &form, quint8 ins, quint8 p1, quint8 p2, const QByteArray &data)
{
    form.eData.setText(BytesToColonHex(data));
    form.SendCommand(form.eNumLect.text(), QStringLiteral("FD"), Hex2(ins), Hex2(p1), Hex2(p2),
                     QString::number(data.size()), data.isEmpty());
    return form.send.answerOk;
}

int FirmwareBuild(const TfPrincipale &form)
{
    return form.readers.identity.build;
}

QString VersionString(const TfPrincipale &form)
{
    return form.readers.identity.version;
}

} // namespace config
