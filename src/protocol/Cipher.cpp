#include "protocol/Cipher.h"

#include <QRandomGenerator>

namespace {

constexpr quint32 kDelta = 0x9E3779B9u;
constexpr int kRounds = 32;
// Largest multiple of 253 that fits in 2^32: draws at or above it are redrawn so that
// every value 0..252 is equally likely.
constexpr quint64 kUniformLimit = (quint64(1) << 32) - ((quint64(1) << 32) % 253);

inline quint32 mix(quint32 x)
{
    return (x << 4) ^ (x >> 5);
}

} // namespace

quint8 SystemRandom::next()
{
    // The system source is drawn a block at a time (one draw per byte costs more than the
    // rest of a frame); bytes 253..255 are dropped so that every value 0..252 is equally likely.
    for (;;) {
        if (used_ == kBlock) {
            QRandomGenerator::system()->fillRange(block_.data(), block_.size());
            used_ = 0;
        }
        const quint8 b = quint8(block_[used_ / 4] >> (8 * (used_ % 4)));
        ++used_;
        if (b < 253)
            return b;
    }
}

SeededRandom::SeededRandom(quint32 seed) : state_(seed) {}

quint8 SeededRandom::next()
{
    for (;;) {
        // Weyl sequence through a 32-bit avalanche mixer: good spread for any seed, 0 included.
        state_ += kDelta;
        quint32 z = state_;
        z ^= z >> 16;
        z *= 0x7FEB352Du;
        z ^= z >> 15;
        z *= 0x846CA68Bu;
        z ^= z >> 16;
        if (z < kUniformLimit)
            return quint8(z % 253);
    }
}

void EncipherBlock(quint32 &v0, quint32 &v1, const CipherKey &key)
{
    quint32 sum = 0;
    for (int round = 0; round < kRounds; ++round) {
        v0 += mix(v1) + (v1 ^ sum) + key.words[sum & 3];
        sum += kDelta;
        v1 += mix(v0) + (v0 ^ sum) + key.words[(sum >> 11) & 3];
    }
}

std::array<quint8, 8> Keystream(const quint8 *nonce6, quint16 session, const CipherKey &key)
{
    quint32 v0 = (quint32(nonce6[0]) << 24) | (quint32(nonce6[1]) << 16) | (quint32(nonce6[2]) << 8) |
                 quint32(nonce6[3]);
    quint32 v1 = (quint32(nonce6[4]) << 24) | (quint32(nonce6[5]) << 16) | quint32(session);
    EncipherBlock(v0, v1, key);
    return {quint8(v0 >> 24), quint8(v0 >> 16), quint8(v0 >> 8), quint8(v0),
            quint8(v1 >> 24), quint8(v1 >> 16), quint8(v1 >> 8), quint8(v1)};
}
