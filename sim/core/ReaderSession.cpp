/*
 * Sorts each incoming command by the frame protection and deciphers protected ones with the
 * session value. restart forgets the value but leaves protection on, so protected commands are
 * Lost until the next protected E0.
 */
#include "sim/core/ReaderSession.h"

#include "protocol/Codec.h"

namespace sim {

ReaderSession::Outcome ReaderSession::accept(QByteArray &command, const CipherKey &key)
{
    if (command.size() < 4)
        return Outcome::Plain;
    const quint8 ins = quint8(command[0]);
    const quint8 p3 = quint8(command[3]);
    if (ins == kInsSync && supported_) {
        if (p3 == 0) {
            protected_ = false;
            return Outcome::SyncPlain;
        }
        quint16 v = value_;
        if (!UnprotectCommand(command, v, key))
            return Outcome::Lost;
        value_ = v;
        protected_ = true;
        valid_ = true;
        return Outcome::SyncProtected;
    }
    if (!protected_ || ins < 0x80 || p3 == 0)
        return Outcome::Plain;
    if (!valid_)
        return Outcome::Lost;
    // Deciphering works on a copy, so an ordinary command never moves value_; only a
    // synchronisation stores what UnprotectCommand leaves in v.
    quint16 v = value_;
    if (!UnprotectCommand(command, v, key))
        return Outcome::Lost;
    return Outcome::Deciphered;
}

void ReaderSession::restart()
{
    value_ = 0;
    valid_ = false;
}

} // namespace sim
