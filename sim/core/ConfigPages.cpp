/*
 * Holds the reader's configuration pages as raw bytes: write() checks and stores an A9 page,
 * read() returns it under its readout number, setReadPage() maps a readout number onto write(),
 * and the accessors decode the first two words.
 */
#include "sim/core/ConfigPages.h"

namespace sim {

namespace {

constexpr quint8 kOk = 0x90;
constexpr quint8 kBadPage = 0x61;
constexpr quint8 kBadLength = 0x62;
constexpr int kMaxWifi = 96;

// Big-endian: bytes 0x00 0x0A give 10; two bytes must exist at `at`.
quint16 word(const QByteArray &b, int at)
{
    return quint16((quint8(b[at]) << 8) | quint8(b[at + 1]));
}

} // namespace

ConfigPages::ConfigPages()
    // "lecteur puce" defaults: PICOTAG and TAGIT cards, coupler and LCD options.
    : words_(QByteArray::fromHex("000A00090000")),
      strikes_(QByteArray::fromHex("00000003")),
      leds_("VBR"),
      centres_(QByteArray::fromHex("1000")),
      ble_(QByteArray::fromHex("635E"))
{
}

quint8 ConfigPages::write(quint8 page, quint8 p2, const QByteArray &data)
{
    if (p2 != 0)
        return kBadPage;
    switch (page) {
    case 0:
        if (data.size() < 4)
            return kBadLength;
        // Four bytes suffice; a shorter page is padded with 00 to six bytes so word() at offsets 0
        // and 2 stays in range.
        words_ = data.left(6).leftJustified(6, '\0');
        return kOk;
    case 1:
        if (data.size() < 4)
            return kBadLength;
        strikes_ = data.left(4);
        return kOk;
    case 2:
        if (data.isEmpty())
            return kBadLength;
        leds_ = data.left(3);
        return kOk;
    case 4: {
        // An odd trailing byte is dropped: 5 data bytes keep 4, two centres; an empty page clears
        // the list, which then accepts every centre.
        const QByteArray pairs = data.left(data.size() & ~1);
        if (pairs.size() > 2 * kMaxCentres)
            return kBadLength;
        centres_ = pairs;
        return kOk;
    }
    case 8:
        if (data.size() < 2)
            return kBadLength;
        ble_ = data.left(2);
        return kOk;
    case 9: {
        const qsizetype end = data.indexOf('\0');
        // The text stops at the first 00 byte, or is the whole data when there is none.
        const QByteArray text = end < 0 ? data : data.left(end);
        if (text.isEmpty() || text.size() > kMaxWifi)
            return kBadLength;
        wifi_ = text;
        return kOk;
    }
    default:
        return kBadPage;
    }
}

std::optional<QByteArray> ConfigPages::read(quint8 page) const
{
    switch (page) {
    case 1:
        return words_;
    case 2:
        return strikes_;
    case 3:
        return leds_;
    case 4:
        return centres_;
    case 8:
        return ble_;
    case 9:
        return wifiSsid();
    default:
        return std::nullopt;
    }
}

bool ConfigPages::setReadPage(quint8 page, const QByteArray &data)
{
    // Indexed by readout number; 0xFF marks pages 0, 5, 6 and 7, which this table does not hold.
    static const quint8 writeNumber[10] = {0xFF, 0, 1, 2, 4, 0xFF, 0xFF, 0xFF, 8, 9};
    if (page > 9 || writeNumber[page] == 0xFF)
        return false;
    QByteArray d = data;
    // Adds the terminator write() looks for; a scenario value that itself holds 00 is cut there.
    if (page == 9)
        d.append('\0');
    if (page == 4 && d.isEmpty()) {
        centres_.clear();
        return true;
    }
    return write(writeNumber[page], 0, d) == kOk;
}

quint16 ConfigPages::cardTypes() const
{
    return word(words_, 0);
}

quint16 ConfigPages::configWord() const
{
    return word(words_, 2);
}

void ConfigPages::setConfigBit(quint16 mask, bool on)
{
    quint16 w = configWord();
    w = on ? quint16(w | mask) : quint16(w & ~mask);
    // Written back big-endian into bytes 2 and 3; setting kLogBit on 0x0000 stores 0x80 0x00.
    words_[2] = char(w >> 8);
    words_[3] = char(w & 0xFF);
}

bool ConfigPages::centreAccepted(const QByteArray &centre) const
{
    if (centres_.isEmpty())
        return true;
    // Only aligned pairs are compared, so bytes straddling two entries never match.
    for (qsizetype i = 0; i + 1 < centres_.size(); i += 2)
        if (centres_.mid(i, 2) == centre)
            return true;
    return false;
}

QByteArray ConfigPages::wifiSsid() const
{
    const qsizetype colon = wifi_.indexOf(':');
    return colon < 0 ? wifi_ : wifi_.left(colon);
}

} // namespace sim
