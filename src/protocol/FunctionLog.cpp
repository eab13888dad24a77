/*
 * Builds the daily log file path and appends one time-stamped Windows-1252 line per call.
 */
#include "protocol/FunctionLog.h"

#include <QDir>
#include <QFile>

#include "protocol/Text.h"

QString FunctionLogPath(const QDate &day)
{
    QString temp = qEnvironmentVariable("TEMP");
    if (temp.isEmpty())
        temp = QDir::tempPath();
    return QDir(temp).filePath("OrvelSystem/Log - " + day.toString("yyMMdd") + " - Lecteur Fct.txt");
}

void WriteFunctionLog(const QString &text)
{
    WriteFunctionLog(text, QDateTime::currentDateTime());
}

void WriteFunctionLog(const QString &text, const QDateTime &when)
{
    QFile file(FunctionLogPath(when.date()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    // The file is reopened and closed on every call, so each line is on disk before the next one
    // is written.
    file.write(StringToCp1252(when.time().toString("hh:mm:ss:zzz") + ">>" + text) + "\r\n");
}
