/*
 * Wraps the setup menu in a libtelnet session. Bytes from the client go through telnet_recv.
 * Option traffic is handled in onEvent, and the plain data is passed to the TelnetMenu. Anything
 * to send, whether negotiation or menu text, comes back from libtelnet as SEND events and is
 * collected in pending_. start and feed each clear pending_ first and hand back what was
 * collected, so each call returns only the bytes its own input caused.
 */
#include "sim/core/TelnetSession.h"

#include <libtelnet.h>

namespace sim {

namespace {

// Each row is {option, what we do, what we let the client do}. We suppress go-ahead and accept the
// client doing the same. We accept the client's WILL TTYPE. Echo is refused in both directions.
// The row starting with -1 ends the table.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DONT},
    {-1, 0, 0},
};

} // namespace

TelnetSession::TelnetSession(const ModuleConfig &config) : menu_(config)
{
    telnet_ = telnet_init(kOptions, &TelnetSession::onEvent, 0, this);
}

TelnetSession::~TelnetSession()
{
    if (telnet_)
        telnet_free(telnet_);
}

// Every byte libtelnet wants to send reaches the output through this callback, including text
// passed through sendText. A DATA event is ignored once close is pending, so nothing typed after
// "exit" reaches the menu.
void TelnetSession::onEvent(telnet_t *telnet, telnet_event_t *event, void *self)
{
    auto *s = static_cast<TelnetSession *>(self);
    switch (event->type) {
    case TELNET_EV_SEND:
        s->pending_.output.append(event->data.buffer, qsizetype(event->data.size));
        break;
    case TELNET_EV_DATA: {
        if (s->pending_.close)
            break;
        const TelnetMenu::Result r =
            s->menu_.input(QByteArray(event->data.buffer, qsizetype(event->data.size)));
        s->sendText(r.output);
        if (r.close)
            s->pending_.close = true;
        if (r.saved)
            s->pending_.saved = r.saved;
        break;
    }
    case TELNET_EV_WILL:
        if (event->neg.telopt == TELNET_TELOPT_TTYPE)
            telnet_ttype_send(telnet);
        break;
    case TELNET_EV_TTYPE:
        if (event->ttype.cmd == TELNET_TTYPE_IS && event->ttype.name)
            s->terminalType_ = QString::fromLatin1(event->ttype.name).left(40);
        break;
    case TELNET_EV_ERROR:
        s->pending_.close = true;
        break;
    default:
        break;
    }
}

void TelnetSession::sendText(const QByteArray &text)
{
    if (!text.isEmpty())
        telnet_send(telnet_, text.constData(), size_t(text.size()));
}

QByteArray TelnetSession::start()
{
    pending_ = Result();
    // If telnet_init failed, there is nothing to negotiate and no greeting.
    if (!telnet_)
        return {};
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_TTYPE);
    sendText(menu_.greeting());
    return std::exchange(pending_, Result()).output;
}

TelnetSession::Result TelnetSession::feed(const QByteArray &bytes)
{
    pending_ = Result();
    // Without a telnet object, every feed asks for the connection to be closed.
    if (!telnet_) {
        pending_.close = true;
        return pending_;
    }
    telnet_recv(telnet_, bytes.constData(), size_t(bytes.size()));
    return std::exchange(pending_, Result());
}

} // namespace sim
