/*
 * Tracks a simulated firmware transfer: enter() clears the counters, record() counts and
 * acknowledges each record or refuses the armed one, and exitTarget() reads the state the last
 * records left.
 */
#include "sim/core/Bootloader.h"

namespace sim {

namespace {

bool printable(const QByteArray &text)
{
    if (text.size() < 3)
        return false;
    for (char c : text)
        if (quint8(c) < 0x20 || quint8(c) > 0x7E)
            return false;
    return true;
}

} // namespace

void Bootloader::enter()
{
    // refuseAt_ and refuseStatus_ stay as they are, so a refusal armed before entering still
    // strikes.
    received_ = 0;
    refusedCount_ = 0;
    bytes_ = 0;
    lastActivate_ = false;
    resentAfterRefusal_ = false;
    versionText_.clear();
}

quint8 Bootloader::record(bool activate, const QByteArray &data)
{
    ++received_;
    // The refusal fires once because refuseAt_ returns to 0, so a later record with the same count
    // is accepted; the refused record adds no bytes and cancels any pending activate.
    if (refuseAt_ > 0 && received_ == refuseAt_) {
        refuseAt_ = 0;
        ++refusedCount_;
        lastActivate_ = false;
        resentAfterRefusal_ = false;
        return refuseStatus_;
    }
    bytes_ += data.size();
    lastActivate_ = activate;
    if (!activate)
        resentAfterRefusal_ = true;
    if (activate) {
        QByteArray text = data;
        while (text.endsWith('\0'))
            text.chop(1); // pad byte of an odd-length protected record
        versionText_ = printable(text) ? text : QByteArray();
    }
    return 0x90;
}

Bootloader::Exit Bootloader::exitTarget() const
{
    if (received_ == 0)
        return Exit::OldFirmware;
    // A package sent again after a refusal (loads then its activate) is the new firmware.
    if (lastActivate_ && (refusedCount_ == 0 || resentAfterRefusal_))
        return Exit::NewFirmware;
    return Exit::Bootloader;
}

} // namespace sim
