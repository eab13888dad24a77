#pragma once
// One connection of the server, kept apart from the technician's links: its own receive
// buffer and protection session (a receive path of its own), so that nothing a peer sends
// reaches the send path's wait, the links' session value or the response dispatcher.
#include <QString>

#include "links/ReceivePath.h"

namespace links {

struct ServerClient {
    int connection = -1;
    QString peer;
    // Its bytes, made into frames with its own session values.
    ReceivePath path;
    // The greeting (E0) went out; its answer has not come yet.
    bool greeting = false;
    // When the alert of its last card event ends (Chrono() milliseconds).
    qint64 alertUntil = 0;
};

} // namespace links
