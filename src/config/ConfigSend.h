#pragma once
// How the configuration commands reach the reader: one command to the reader numbered in
// eNumLect through the send path, and the facts about the selected reader that the
// configuration controls depend on.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

class TfPrincipale;

namespace config {

// Sends INS P1 P2 with `data` (P3 = its length; none: P3 0 and no data) to the reader in
// eNumLect and returns the answer-OK flag.
bool SendToReader(TfPrincipale &form, quint8 ins, quint8 p1, quint8 p2, const QByteArray &data = {});

// The firmware build of the reader last analysed (0 before any readout).
int FirmwareBuild(const TfPrincipale &form);
// The reader's version text as analysed.
QString VersionString(const TfPrincipale &form);

} // namespace config
