#pragma once
// A JSON picture of the control models under an object (the main window): for each
// named control its class, its properties, and the lines of memos. Used by the window's
// state dump (tests, support) and by the command-line tool.
#include <QJsonObject>

class QObject;

namespace ui {

// { "<form name>": { "class": "CheckBox", "caption": "USBs", "checked": false, ... }, ... }
QJsonObject dumpControls(const QObject *root);
QJsonObject dumpControl(const QObject *control);

} // namespace ui
