#pragma once
// The card lying on a reader: its kind (the status the presence command answers, 0x90 to
// 0x98; 0x97 with a separate type code), 256 bytes of memory and the Mifare encoding flag.
// Also builds the data of the card events the reader sends when a card is presented.
#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace sim {

// Check byte of card data: the complement of the 8-bit sum.
quint8 CardCheckByte(const QByteArray &bytes);

struct Card {
    static constexpr int kMemorySize = 256;

    quint8 status = 0x90; // kind as the reader reports it
    quint8 typeCode = 5;  // with status 0x97: 0..12, 0x63 ("c") 125 kHz, 0x65 ("e") Bluetooth
    QByteArray memory = QByteArray(kMemorySize, '\0');
    bool encoded = false;  // Mifare card encoded with the reader's keys (INS 0x20)
    bool readOnly = false; // every write is refused (0x81), as a protected card's

    // A blank client card: serial number, an encoded block for centre 1000, access index 1,
    // 0 points and a free locker, each with its check byte.
    static Card blank(quint8 status, const QByteArray &serial);
    // A card straight from the factory: its serial number and nothing else.
    static Card virgin(quint8 status, const QByteArray &serial);
    QByteArray serial() const { return memory.left(8); }
    bool mifareFamily() const { return status == 0x95 || status == 0x97; }
    // Centre code as stored in the encoded block (two nibble bytes at 0x11..0x12).
    QByteArray centre() const { return memory.mid(0x11, 2); }

    // DATA of a card event (INS 0x16) in the layout its status selects:
    //   A (0x90..0x93): identifier (serial 0..2), centre, the 16 bytes at 0x30;
    //   B (0x94, 0x95, 0x98): identifier (serial 0..7), 0x00, centre, 12 bytes: 0x30..0x32,
    //     points record 0x38..0x3A, locker block 0xC0..0xC2, 0x33..0x35;
    //   C (0x97): identifier (serial 0..7) and the type code;
    //   other kinds: the identifier (serial 0..7).
    QByteArray eventData() const;
};

// Card memory access with the reader's rules: the serial number (0x00..0x07) is read-only.
class CardField {
public:
    bool present() const { return card_.has_value(); }
    const std::optional<Card> &card() const { return card_; }
    std::optional<Card> &card() { return card_; }
    void put(const Card &card) { card_ = card; }
    void remove() { card_.reset(); }

    // Status of a read/write: 0x90 ok, 0x71 no card, 0x62 bad length, 0x81 serial write or
    // read-only card.
    quint8 read(quint8 address, int count, QByteArray &out) const;
    quint8 write(quint8 address, const QByteArray &bytes);

private:
    std::optional<Card> card_;
};

} // namespace sim
