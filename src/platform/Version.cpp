/*
 * Gives the version the build defines, or "0.0" when it defines none.
 */
#include "platform/Version.h"

#ifndef READERDESK_VERSION
#define READERDESK_VERSION "0.0"
#endif

QString ToolVersion()
{
    return QStringLiteral(READERDESK_VERSION);
}
