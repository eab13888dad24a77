/*
 * Builds simulated cards and applies the reader's memory rules to them: the factories fill the
 * 256-byte memory, eventData() cuts the event layout out of it, and CardField checks presence,
 * length and the serial range before touching the card.
 */
#include "sim/core/CardField.h"

namespace sim {

namespace {

constexpr int kSerialEnd = 8;
constexpr int kMaxTransfer = 128;

// Stores two bytes at `at` and their check byte at `at`+2; mid(at, 2) reads back the bytes just
// written, so the three stores must stay in this order.
void putChecked(QByteArray &mem, int at, quint8 hi, quint8 lo)
{
    mem[at] = char(hi);
    mem[at + 1] = char(lo);
    mem[at + 2] = char(CardCheckByte(mem.mid(at, 2)));
}

} // namespace

quint8 CardCheckByte(const QByteArray &bytes)
{
    // The sum wraps at 256; for example bytes 0x10 0x00 sum to 0x10, so the check byte is 0xEF.
    quint8 sum = 0;
    for (char b : bytes)
        sum = quint8(sum + quint8(b));
    return quint8(~sum);
}

Card Card::blank(quint8 status, const QByteArray &serial)
{
    Card c;
    c.status = status;
    // The serial is cut or padded with 00 to exactly 8 bytes, so replace() keeps the memory at 256
    // bytes.
    c.memory.replace(0, kSerialEnd, serial.left(kSerialEnd).leftJustified(kSerialEnd, '\0'));
    // Encoded block: B1, centre 1000, zeros, check byte of 0x10..0x1E.
    c.memory[0x10] = char(0xB1);
    c.memory[0x11] = 0x10;
    c.memory[0x12] = 0x00;
    c.memory[0x1F] = char(CardCheckByte(c.memory.mid(0x10, 15)));
    c.memory[0x30] = 0x01;            // access index
    putChecked(c.memory, 0x38, 0, 0); // points
    putChecked(c.memory, 0xC0, 0, 0); // locker
    return c;
}

Card Card::virgin(quint8 status, const QByteArray &serial)
{
    Card c;
    c.status = status;
    c.memory.replace(0, kSerialEnd, serial.left(kSerialEnd).leftJustified(kSerialEnd, '\0'));
    return c;
}

QByteArray Card::eventData() const
{
    if (status >= 0x90 && status <= 0x93)
        return memory.mid(0, 3) + centre() + memory.mid(0x30, 16);
    if (status == 0x94 || status == 0x95 || status == 0x98)
        return memory.mid(0, 8) + QByteArray(1, '\0') + centre() + memory.mid(0x30, 3) + memory.mid(0x38, 3) +
               memory.mid(0xC0, 3) + memory.mid(0x33, 3);
    if (status == 0x97)
        return memory.mid(0, 8) + QByteArray(1, char(typeCode));
    return memory.mid(0, 8);
}

quint8 CardField::read(quint8 address, int count, QByteArray &out) const
{
    if (!card_)
        return 0x71;
    // address + count is computed in int, so address 0xF0 with count 0x20 (end 0x110) is refused
    // with 0x62 instead of wrapping.
    if (count <= 0 || count > kMaxTransfer || address + count > Card::kMemorySize)
        return 0x62;
    out = card_->memory.mid(address, count);
    return 0x90;
}

quint8 CardField::write(quint8 address, const QByteArray &bytes)
{
    if (!card_)
        return 0x71;
    if (bytes.isEmpty() || bytes.size() > kMaxTransfer || address + bytes.size() > Card::kMemorySize)
        return 0x62;
    if (address < kSerialEnd || card_->readOnly)
        return 0x81;
    card_->memory.replace(address, bytes.size(), bytes);
    return 0x90;
}

} // namespace sim
