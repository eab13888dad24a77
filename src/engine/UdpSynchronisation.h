#pragma once
// The synchronisation of a reader reached by the MAC address of its module (UDP mode): the
// links call it when a synchronisation is due while the last exchange went over UDP; the
// network setup implements it (the command goes to the module it last exchanged with).
#include "engine/Command.h"

namespace engine {

class UdpSynchronisation {
public:
    virtual ~UdpSynchronisation() = default;
    // The synchronisation command (E0) to `reader` over UDP; the answer to it.
    virtual Answer SynchroniseOverUdp(int reader) = 0;
};

} // namespace engine
