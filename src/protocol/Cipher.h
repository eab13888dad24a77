#pragma once
// The 32-round block routine of the protection layer and the keystream built on it.
#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <cstdint>

// The key shared with the reader firmware and the synchronisation session constant.
// Values come from the settings (never logged); the defaults live in Settings.
struct CipherKey {
    std::array<quint32, 4> words{};
    quint16 syncSession = 0;
};

// Source of the random bytes 0..252 drawn by the protection layer.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual quint8 next() = 0; // uniform in 0..252
};

// QRandomGenerator::system() based source for the programs.
class SystemRandom final : public RandomSource {
public:
    quint8 next() override;

private:
    static constexpr int kBlock = 256; // bytes drawn at once
    std::array<quint32, kBlock / 4> block_{};
    int used_ = kBlock;
};

// Repeatable source for tests and benchmarks.
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(quint32 seed);
    quint8 next() override;

private:
    quint32 state_;
};

// Enciphers (v0, v1) in place with the 32-round routine (three added terms per half-round).
void EncipherBlock(quint32 &v0, quint32 &v1, const CipherKey &key);

// 8 keystream bytes from the 6-byte nonce T and the session value V.
std::array<quint8, 8> Keystream(const quint8 *nonce6, quint16 session, const CipherKey &key);
