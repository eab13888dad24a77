#pragma once
// The reader's side of the frame protection: the session value kept in step with the tool.
//
// Bookkeeping (the tool counts every complete frame it receives, RX = RX + 1, and protects
// its next command with that value):
//   - every frame the reader sends, answer or event, valid or not, first advances the value
//     by one; a protected answer is enciphered with the advanced value;
//   - a protected command is deciphered with the current value;
//   - a protected synchronisation E0 (deciphered with the synchronisation constant) sets the
//     value to the one the tool drew and switches protection on; a plain E0 (P3 = 0) switches
//     it off (the tool's "Resynchro auto" is unchecked);
//   - while protection is on, a command with INS >= 0x80 and P3 != 0 must decipher, and every
//     answer with data and an INS other than 0x18 is sent protected;
//   - a restart loses the value: protected commands get status 0x53 until the next E0.
#include <QByteArray>
#include <QtGlobal>

#include "protocol/Cipher.h"

namespace sim {

class ReaderSession {
public:
    enum class Outcome {
        Plain,         // not protected; `command` unchanged
        Deciphered,    // protected and deciphered; `command` now holds the plain command
        SyncProtected, // protected E0 accepted: new session, protection on
        SyncPlain,     // plain E0: protection off
        Lost           // protected but not decipherable (or no session): answer 0x53
    };

    // Readers that do not support the protection at all (old firmware) refuse E0.
    explicit ReaderSession(bool supported = true) : supported_(supported) {}

    // `command` is INS P1 P2 P3 DATA.
    Outcome accept(QByteArray &command, const CipherKey &key);
    // Advances the value for one frame about to be sent; returns the value to protect with.
    quint16 nextFrame() { return ++value_; }
    // Whether an answer with this INS and data goes out protected.
    bool protects(quint8 ins, const QByteArray &data) const
    {
        return protected_ && !data.isEmpty() && ins != 0x18;
    }

    // The reader restarted: the value is gone (protection stays expected).
    void restart();
    // The reader drops its session (status 0x53 from now until the next E0).
    void lose() { valid_ = false; }

    bool supported() const { return supported_; }
    bool protectionOn() const { return protected_; }
    bool valid() const { return valid_; }
    quint16 value() const { return value_; }

private:
    bool supported_;
    bool protected_ = false;
    bool valid_ = false;
    quint16 value_ = 0;
};

} // namespace sim
