#pragma once
// The user's folders that the tool writes to.
//
//   READERDESK_LOG_DIR   replaces the log folder (tests, or a technician's choice)
#include <QString>

// The user's local application-data folder, ending with '/'.
QString LocalAppDataFolder();
// The desktop folder, without a trailing '/'.
QString DesktopFolder();
// The folder of the log files: the local application-data folder + "temp/Tarnel/",
// or READERDESK_LOG_DIR; always ends with '/'.
QString LogFolder();
