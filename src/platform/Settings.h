#pragma once
// What this tool adds to the window's controls: the protection key and synchronisation
// constant, the network guard, extra serial ports. Read once from the environment and an
// optional settings file; every value has a default that needs no file.
//
//   READERDESK_SETTINGS       path of the settings file (default: <config dir>/readerdesk/readerdesk.ini)
//   READERDESK_KEY            32 hex digits, the four key words          [protection] key=
//   READERDESK_SYNC           4 hex digits, the synchronisation constant  [protection] sync=
//   READERDESK_ALLOW          CIDR ranges the tool may send to            [network] allow=
//   READERDESK_SEARCH_IFACES  interfaces the broadcast search may use     [network] search_interfaces=
//   READERDESK_SERIAL_PORTS   extra serial ports (pseudo-terminals)       [serial] extra_ports=
//   READERDESK_HID_BRIDGE     local socket of the virtual reader's USB    [usb] hid_bridge=
//                             bridge (empty: the real HID devices)
// Lists are comma-separated. The environment wins over the file. A malformed value is never
// skipped or replaced by its default: it is named in `errors`, the programs refuse to start,
// and the guard lets nothing out meanwhile.
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "platform/IniFile.h"
#include "protocol/Cipher.h"

struct ToolSettings {
    CipherKey key = defaultKey();
    // Empty means unrestricted (the default for real installations).
    QList<QPair<QHostAddress, int>> allowedRanges;
    QStringList searchInterfaces;
    QStringList extraSerialPorts;
    // Local socket name of the virtual reader's HID bridge; empty: hidapi.
    QString hidBridge;
    // The firmware update script's own timers (its step tick, step time-outs and rescans) in
    // percent of their usual length, 5..100: the test suite's virtual readers restart in
    // milliseconds and need not be waited for as long as a real reader.
    int scriptTimerPercent = 100;
    // The malformed values, one French line each ("READERDESK_ALLOW : « lab-net » n'est pas
    // une plage d'adresses (a.b.c.d/n)"); empty when every value was understood.
    QStringList errors;

    static CipherKey defaultKey();

    // The settings of this process (loaded on first use).
    static const ToolSettings &current();
    // Replaces the settings of this process (tests, the command-line tool's options).
    static void setCurrent(const ToolSettings &settings);

    // The settings file: READERDESK_SETTINGS, or readerdesk/readerdesk.ini in the user's
    // configuration folder. The window keeps its layout there too (section [window]).
    static QString filePath(const QProcessEnvironment &env);
    static ToolSettings load(const QProcessEnvironment &env);
    // The settings of a settings file's contents, the environment's variables first.
    static ToolSettings fromIni(const IniFile &ini, const QProcessEnvironment &env);
    // Parses "a.b.c.d/n, e.f.g.h/m"; malformed items are skipped and named in `errors`.
    static QList<QPair<QHostAddress, int>> parseRanges(const QString &text, QStringList *errors = nullptr);
};
