#pragma once
// The small daily function log: "<TEMP>/OrvelSystem/Log - yymmdd - Lecteur Fct.txt".
// Each line is the time "hh:mm:ss:zzz", then ">>", then the text (Windows-1252, CRLF).
// The folder is never created; any failure (no folder, no permission) is ignored.
#include <QDateTime>
#include <QString>

// Path of the function log file for `day`: under the folder named by the TEMP environment
// variable, or QDir::tempPath() when TEMP is not set.
QString FunctionLogPath(const QDate &day);

// Appends one line stamped with the current time to today's file.
void WriteFunctionLog(const QString &text);
// The same with a given time stamp (the file is the one of `when`'s day).
void WriteFunctionLog(const QString &text, const QDateTime &when);
