#pragma once
// The contents of the configuration pages the reader answers to INS 15 (P1 = page), decoded
// without the window. Each decoder refuses data too short for its page (nullopt), so that a
// truncated or garbled answer never fills a control with bytes the reader did not send.
//
//   page 0  version text (8-bit)
//   page 1  card types word, configuration word (big-endian)
//   page 2  strike time 1, strike time 2 (seconds, big-endian)
//   page 3  LED colour letters
//   page 4  authorised centres, two bytes each
//   page 5  MAC address, six bytes
//   page 6  DHCP flag, MAC, IP address, mask, gateway
//   page 7  passage memory counts (24-bit, big-endian)
//   page 8  Bluetooth power, high and low setting
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace PageData {

struct ConfigWords {
    quint16 cardTypes = 0;
    quint16 configWord = 0;
};
std::optional<ConfigWords> Page1(const QByteArray &data);

struct StrikeTimes {
    int strike1 = 0;
    int strike2 = 0;
};
std::optional<StrikeTimes> Page2(const QByteArray &data);

// The LED letters upper-cased; nullopt when empty.
std::optional<QString> Page3(const QByteArray &data);

// One four-digit upper-case hex text per complete pair of bytes, in order.
QStringList Page4(const QByteArray &data);

// The page in colon-hex (":00:20:4A:01:02:03"); nullopt unless it holds the six bytes of an
// address.
std::optional<QString> Page5(const QByteArray &data);
// The MAC as the MAC list shows it: "00-20-4A-01-02-03".
QString DashedMac(const QString &colonMac);

// "dhcp"/"ip fixe" + ", mac=" + colon-hex + ", ip=" + dotted + ", mask=" + dotted +
// ", gateway=" + dotted; nullopt with fewer than 19 bytes.
std::optional<QString> Page6(const QByteArray &data);

struct PassageMemory {
    int total = 0;
    int free = 0;
    int blocked = 0;
    int occupied = 0;
};
std::optional<PassageMemory> Page7(const QByteArray &data);

struct BlePower {
    int high = 0;
    int low = 0;
};
std::optional<BlePower> Page8(const QByteArray &data);

} // namespace PageData
