#pragma once
// One Telnet connection to the module's setup port: the Telnet option layer (libtelnet)
// around the setup menu. Bytes from the client in, bytes for the client out.
// The module offers to suppress go-ahead and asks for the terminal type; it does not echo.
#include <QByteArray>
#include <QString>

#include <optional>

#include "sim/core/ModuleConfig.h"
#include "sim/core/TelnetMenu.h"

struct telnet_t;
union telnet_event_t;

namespace sim {

class TelnetSession {
public:
    struct Result {
        QByteArray output;
        bool close = false;
        std::optional<ModuleConfig> saved;
    };

    explicit TelnetSession(const ModuleConfig &config);
    ~TelnetSession();
    TelnetSession(const TelnetSession &) = delete;
    TelnetSession &operator=(const TelnetSession &) = delete;

    // Option negotiation and the greeting.
    QByteArray start();
    Result feed(const QByteArray &bytes);
    QString terminalType() const { return terminalType_; }

private:
    static void onEvent(telnet_t *telnet, telnet_event_t *event, void *self);
    void sendText(const QByteArray &text);

    TelnetMenu menu_;
    telnet_t *telnet_ = nullptr;
    Result pending_;
    QString terminalType_;
};

} // namespace sim
