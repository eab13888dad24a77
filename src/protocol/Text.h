#pragma once
// Reader texts are 8-bit Windows-1252; these convert at the edge to and from QString.
#include <QByteArray>
#include <QString>

QString Cp1252ToString(const QByteArray &bytes);
// Characters outside Windows-1252 become '?'.
QByteArray StringToCp1252(const QString &text);
