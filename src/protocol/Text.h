#pragma once
// Reader texts are 8-bit Windows-1252; these convert at the edge to and from QString.
#include <QByteArray>
#include <QString>

QString Cp1252ToString(const QByteArray &bytes);
// Characters outside Windows-1252 become '?'.
QByteArray StringToCp1252(const QString &text);

// A text a reader or a network module sent, for a log line, a field or a terminal: its
// Windows-1252 characters, with every control character but TAB (C0, DEL and the unassigned
// C1 codes) shown as "\xNN", so that no escape sequence reaches a terminal and no line
// break forges a log line.
QString ReaderTextToString(const QByteArray &bytes);
// The same for a text already decoded (a Telnet menu taken as Latin-1).
QString EscapeControls(const QString &text);
