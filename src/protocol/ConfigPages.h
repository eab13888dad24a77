#pragma once
// The layout of the reader's configuration pages, described once: the page numbers under
// which they are written (INS A9, P2 0) and read (INS 15, P1 = page), and the place and size
// of each field within a page, byte positions from 0, words most significant byte first.
// The configuration writes them from these offsets and the readout decodes them from the
// same ones.
//
//   written | read | content
//   --------+------+-------------------------------------------------------------------
//      0    |  1   | card types word, configuration word, 00 00                 6 bytes
//      1    |  2   | strike time 1, strike time 2 (seconds)                     4 bytes
//      2    |  3   | the three LED colour letters                               3 bytes
//      4    |  4   | authorised centres, two bytes each; P3 0 without data clears them
//      8    |  8   | Bluetooth level high, level low                            2 bytes
//      9    |  9   | Wi-Fi "SSID:password" followed by one zero byte
//      -    |  0   | version text
//      -    |  5   | MAC address                                                6 bytes
//      -    |  6   | DHCP flag, MAC, IP address, mask, gateway                 19 bytes
//      -    |  7   | passage memory counts (24-bit)                            12 bytes
#include <QByteArray>
#include <QtGlobal>

namespace ConfigPages {

inline constexpr quint8 kWriteIns = 0xA9;
inline constexpr quint8 kReadIns = 0x15;

// A page the tool writes: its number in a write, its number in a readout, its data size
// (0: as long as its content).
struct Page {
    quint8 written;
    quint8 read;
    int size;
};

inline constexpr Page kWords{0, 1, 6};
inline constexpr Page kStrikeTimes{1, 2, 4};
inline constexpr Page kLeds{2, 3, 3};
inline constexpr Page kCentres{4, 4, 0};
inline constexpr Page kBleLevels{8, 8, 2};
inline constexpr Page kWifi{9, 9, 0};

// Pages only read.
inline constexpr quint8 kVersionPage = 0;
inline constexpr quint8 kMacPage = 5;
inline constexpr quint8 kNetworkPage = 6;
inline constexpr quint8 kPassageMemoryPage = 7;

// Words page: two 16-bit words, then two zero bytes.
inline constexpr int kCardTypesAt = 0;
inline constexpr int kConfigWordAt = 2;
// The words a readout needs (the zero bytes are not read back).
inline constexpr int kWordsReadSize = 4;

// Strike times page: two 16-bit times in seconds.
inline constexpr int kStrike1At = 0;
inline constexpr int kStrike2At = 2;

// LEDs page: one letter per byte.
inline constexpr int kLedCount = 3;

// Centres page: one centre per two bytes.
inline constexpr int kCentreSize = 2;

// Bluetooth levels page: one byte each.
inline constexpr int kBleHighAt = 0;
inline constexpr int kBleLowAt = 1;

// MAC page.
inline constexpr int kMacSize = 6;

// Network page.
inline constexpr int kDhcpAt = 0;
inline constexpr int kNetworkMacAt = 1;
inline constexpr int kIpAt = 7;
inline constexpr int kMaskAt = 11;
inline constexpr int kGatewayAt = 15;
inline constexpr int kNetworkSize = 19;

// Passage memory page: four 24-bit counts.
inline constexpr int kTotalMemoryAt = 0;
inline constexpr int kFreeMemoryAt = 3;
inline constexpr int kBlockedMemoryAt = 6;
inline constexpr int kOccupiedMemoryAt = 9;
inline constexpr int kPassageMemorySize = 12;

// Field access: the caller has checked the page's size.
inline int ByteAt(const QByteArray &page, int at)
{
    return quint8(page[at]);
}
inline int WordAt(const QByteArray &page, int at)
{
    return ByteAt(page, at) * 256 + ByteAt(page, at + 1);
}
inline int Count24At(const QByteArray &page, int at)
{
    return ByteAt(page, at) * 65536 + WordAt(page, at + 1);
}
// Writes a 16-bit word at `at`, growing the page when needed.
inline void PutWord(QByteArray &page, int at, quint16 value)
{
    if (page.size() < at + 2)
        page.resize(at + 2, '\0');
    page[at] = char(value >> 8);
    page[at + 1] = char(value & 0xFF);
}

} // namespace ConfigPages
