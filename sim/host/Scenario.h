#pragma once
// Scenario files: JSON that sets, reader by reader, what differs from the command line.
//
// {
//   "readers": [
//     {
//       "address": "127.0.0.5", "number": 3, "mac": "02:52:53:00:00:05",
//       "version": "Reader A 5.85", "bootVersion": "Boot 1.2", "updateVersion": "Reader A 5.90",
//       "fmi": false, "protection": true, "links": ["ip", "serial", "usb"],
//       "mask": "255.255.255.0", "gateway": "0.0.0.0", "dhcp": false, "baud": 57600,
//       "pages": { "1": "000A00090000", "2": "00000003", "3": {"text": "VBR"}, "4": "1000",
//                  "8": "635E", "9": {"text": "wifi"} },
//       "card": { "status": "0x95", "type": 5, "memory": "<hex, up to 256 bytes>", "encoded": false },
//       "clock": "2024-03-15T10:30:00",
//       "userMemory": { "blocked": 0, "occupied": 12 },
//       "files": { "custom\\pub1.jpg": "<hex>" },
//       "antenna": { "version": "Mini A 5.80", "protection": true, "pages": {...}, "card": {...} }
//     }
//   ]
// }
// Every key is optional; unknown keys are refused (they are usually typing mistakes). Byte
// strings are hex text, or {"text": "..."} for characters. The n-th entry describes the
// n-th reader of the fleet; a longer list makes a larger fleet.
#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

#include "sim/core/CardField.h"

namespace sim {

struct ScenarioUnit {
    std::optional<QString> version;
    std::optional<QString> bootVersion;
    std::optional<QString> updateVersion;
    std::optional<bool> protection;
    std::map<int, QByteArray> pages;
    std::optional<Card> card;
    std::optional<QDateTime> clock;
    std::optional<int> blockedIds;
    std::optional<int> occupiedIds;
    std::map<QByteArray, QByteArray> files;
};

struct ScenarioReader {
    std::optional<QHostAddress> address;
    std::optional<int> number;
    std::optional<QByteArray> mac;
    std::optional<bool> fmi;
    std::optional<quint32> mask;
    std::optional<quint32> gateway;
    std::optional<bool> dhcp;
    std::optional<int> baud;
    // The links this reader is reachable on: "ip" (TCP, UDP, Telnet), "serial" (a
    // pseudo-terminal), "usb" (the HID bridge); unset: the fleet's own choice.
    std::optional<QStringList> links;
    ScenarioUnit unit;
    std::optional<ScenarioUnit> antenna;
};

struct Scenario {
    std::vector<ScenarioReader> readers;

    // Reads and checks a scenario file. On error returns nullopt and sets `error` to
    // "<file>:<line>[:<column>]: <reason>".
    static std::optional<Scenario> load(const QString &path, QString *error);
    static std::optional<Scenario> parse(const QByteArray &text, const QString &fileName, QString *error);
};

} // namespace sim
