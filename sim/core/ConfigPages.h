#pragma once
// The reader's own configuration pages. They are written with A9 under one page number and
// read back with 15 under another (the readout's numbering):
//
//   A9 page | 15 page | content
//   --------+---------+------------------------------------------------------------
//      0    |    1    | card types word, configuration word (big-endian), 00 00 (6 bytes)
//      1    |    2    | strike times 1 and 2 in seconds, big-endian (4 bytes)
//      2    |    3    | LED colour letters (3 bytes)
//      4    |    4    | authorised centres, 2 bytes each (P3 0 clears; at most 120)
//      8    |    8    | Bluetooth levels high, low
//      9    |    9    | Wi-Fi "SSID:password" + 00; read back as the SSID only
// Version (15 page 0), MAC (5), network (6, A9 page 3) and passage memory (7) belong to the
// unit, its module and its passage log.
#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace sim {

class ConfigPages {
public:
    static constexpr int kMaxCentres = 120;
    static constexpr quint16 kFmiBit = 0x0002;
    static constexpr quint16 kDegradedBit = 0x4000;
    static constexpr quint16 kLogBit = 0x8000;

    ConfigPages();

    // INS A9 for the pages above; returns the status (0x90, 0x61 unknown page or P2, 0x62 length).
    quint8 write(quint8 page, quint8 p2, const QByteArray &data);
    // INS 15 for the pages above; nullopt for a page this table does not hold.
    std::optional<QByteArray> read(quint8 page) const;
    // Sets a page from a scenario, by its readout number (1, 2, 3, 4, 8, 9).
    bool setReadPage(quint8 page, const QByteArray &data);

    quint16 cardTypes() const;
    quint16 configWord() const;
    void setConfigBit(quint16 mask, bool on);
    bool fmi() const { return configWord() & kFmiBit; }
    // Passages are recorded in degraded mode with the log option.
    bool logsPassages() const
    {
        return (configWord() & (kDegradedBit | kLogBit)) == (kDegradedBit | kLogBit);
    }
    // A card's centre is accepted when the list is empty or holds it.
    bool centreAccepted(const QByteArray &centre) const;
    QByteArray centres() const { return centres_; }
    QByteArray wifiSsid() const;

private:
    QByteArray words_;
    QByteArray strikes_;
    QByteArray leds_;
    QByteArray centres_;
    QByteArray ble_;
    QByteArray wifi_;
};

} // namespace sim
