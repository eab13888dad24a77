/*
 * Plays the line-based Telnet setup menu of the serial-to-Ethernet module as a state machine over
 * step_. input splits the raw bytes into lines, line dispatches on the current step, and each step
 * updates the working copy cfg_ before go moves on and appends the next prompt. Answers are
 * lenient: an empty or invalid answer keeps the current value. Addresses are typed as four
 * separate lines gathered in collected_. Choice 9 returns the edited settings in Result::saved and
 * choice 8 discards them; both close the session, and any later input is ignored.
 */
#include "sim/core/TelnetMenu.h"

namespace sim {

namespace {

// The longest line kept; further printable characters on that line are dropped until the next CR.
constexpr int kMaxLine = 64;

QByteArray crlf(const char *text)
{
    return QByteArray(text) + "\r\n";
}

// Formats an address the way the prompts show it, each octet zero-padded in parentheses:
// 0x0A000001 gives "(010) .(000) .(000) .(001) ".
QByteArray octets(quint32 ip)
{
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += QByteArray::number((ip >> shift) & 0xFF).rightJustified(3, '0').prepend('(') + ") ";
        if (shift)
            out += '.';
    }
    return out;
}

// Y / N answer; empty keeps the current value.
bool yesNo(const QByteArray &text, bool current)
{
    // Only the first letter counts, in any case: "yes", "y" and "Yup" all give true, and text not
    // starting with Y or N keeps current.
    const QByteArray t = text.trimmed().toUpper();
    if (t.startsWith('Y'))
        return true;
    if (t.startsWith('N'))
        return false;
    return current;
}

QByteArray yn(bool v)
{
    return v ? "Y" : "N";
}

// Two hex digits; anything else keeps the current value.
void hexByte(const QByteArray &text, QString &value)
{
    // Accepts one or two hex digits and stores them as two uppercase digits, so "a" becomes "0A";
    // three digits, a minus sign or non-hex text leave value untouched.
    const QByteArray t = text.trimmed().toUpper();
    bool ok = false;
    const int v = t.toInt(&ok, 16);
    if (ok && t.size() <= 2 && v >= 0 && v <= 0xFF)
        value = QString::fromLatin1(QByteArray::number(v, 16).toUpper().rightJustified(2, '0'));
}

void number(const QByteArray &text, int &value, int min, int max)
{
    // Non-numeric or out-of-range text leaves value as it was, so callers pass the current value
    // in as the default.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok && v >= min && v <= max)
        value = v;
}

bool validBaud(int baud)
{
    // Only these standard rates are accepted; ChBaud keeps the old rate when a number passes its
    // range check but is not in this list.
    for (int b : {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600})
        if (b == baud)
            return true;
    return false;
}

} // namespace

TelnetMenu::TelnetMenu(const ModuleConfig &config) : cfg_(config), original_(config) {}

QByteArray TelnetMenu::greeting() const
{
    return "\r\n" + crlf("Serial-to-Ethernet module") + "MAC address " + cfg_.mac.toHex().toUpper() + "\r\n" +
           crlf("Software version V6.6 (virtual)") + "\r\n" + "Press Enter for Setup Mode ";
}

QByteArray TelnetMenu::menuText() const
{
    const ChannelSettings &c = cfg_.channel;
    QByteArray t = "\r\n\r\n" + crlf("*** basic parameters") + crlf("Hardware: Ethernet TPI");
    t += "IP addr " + DottedQuad(cfg_.ip).toLatin1() + (cfg_.dhcp ? " (DHCP)" : "");
    // A zero gateway counts as none set; the menu shows cfg_, so unsaved edits already appear
    // here.
    t += cfg_.gateway ? ", gateway " + DottedQuad(cfg_.gateway).toLatin1() : QByteArray(", no gateway set");
    t += ",netmask " + DottedQuad(cfg_.mask).toLatin1() + "\r\n";
    t +=
        "DHCP device name : " + (cfg_.dhcpName.isEmpty() ? QByteArray("not set") : cfg_.dhcpName.toLatin1()) +
        "\r\n";
    t += "\r\n" + crlf("*** Channel 1");
    t += "Baudrate " + QByteArray::number(c.baud) + ", I/F Mode " + c.ifMode.toLatin1() + ", Flow " +
         c.flow.toLatin1() + "\r\n";
    t += "Port " + QByteArray::number(c.port) + "\r\n";
    t += "Connect Mode : " + c.connectMode.toLatin1() + "\r\n";
    t += "Disconn Mode : " + c.disconnMode.toLatin1() + "\r\n";
    t += "Flush   Mode : " + c.flushMode.toLatin1() + "\r\n\r\n";
    t += crlf("Change Setup:") + crlf("  0 Server") + crlf("  1 Channel 1") + crlf("  7 Defaults") +
         crlf("  8 Exit without save") + "  9 Save and exit            Your choice ? ";
    return t;
}

QByteArray TelnetMenu::prompt(Step step) const
{
    const ChannelSettings &c = cfg_.channel;
    switch (step) {
    case Step::Menu:
        return menuText();
    case Step::Unrecognized:
        return "unrecognized\r\n";
    case Step::ServerIp:
        return "\r\nIP Address : " + octets(cfg_.ip);
    case Step::ServerGateway:
        return cfg_.gateway ? "\r\nSet Gateway IP Address (Y) ? " : "\r\nSet Gateway IP Address (N) ? ";
    case Step::ServerNetmask:
        return "\r\nNetmask: Number of Bits for Host Part (0=default) (" + QByteArray::number(cfg_.hostBits) +
               ") ";
    case Step::ServerDns:
        return cfg_.dns ? "\r\nSet DNS Server IP addr (Y) ? " : "\r\nSet DNS Server IP addr  (N) ? ";
    case Step::ServerPassword:
        return "\r\nChange Telnet/Web Manager password (N) ? ";
    case Step::ServerPasswordText:
        return "Enter new Password : ";
    case Step::ServerDhcpName:
        return "\r\nChange DHCP device name (" +
               (cfg_.dhcpName.isEmpty() ? QByteArray("not set") : cfg_.dhcpName.toLatin1()) + ") ? (N) ? ";
    case Step::ServerDhcpNameText:
        return "Enter new DHCP device Name : ";
    case Step::ServerFqdn:
        return "\r\nEnable DHCP FQDN option :  (" + yn(cfg_.dhcpFqdn) + ") ? ";
    case Step::ChBaud:
        return "\r\nBaudrate (" + QByteArray::number(c.baud) + ") ? ";
    case Step::ChIfMode:
        return "\r\nI/F Mode (" + c.ifMode.toLatin1() + ") ? ";
    case Step::ChFlow:
        return "\r\nFlow (" + c.flow.toLatin1() + ") ? ";
    case Step::ChPort:
        return "\r\nPort No (" + QByteArray::number(c.port) + ") ? ";
    case Step::ChConnect:
        return "\r\nConnectMode (" + c.connectMode.toLatin1() + ") ? ";
    case Step::ChModem:
        return "\r\nSend '+++' in Modem Mode  (" + c.modemEscape.toLatin1() + ") ? ";
    case Step::ChRing:
        return "\r\nShow IP addr after 'RING'  (" + c.showRingAddress.toLatin1() + ") ? ";
    case Step::ChAutoIncrement:
        return "\r\nAuto increment source port  (" + c.autoIncrement.toLatin1() + ") ? ";
    case Step::ChRemoteIp:
        return "\r\nRemote IP Address : " + octets(c.remoteIp);
    case Step::ChRemotePort:
        return "\r\nRemote Port  (" + QByteArray::number(c.remotePort) + ") ? ";
    case Step::ChDisconnMode:
        return "\r\nDisConnMode (" + c.disconnMode.toLatin1() + ") ? ";
    case Step::ChFlush:
        return "\r\nFlushMode   (" + c.flushMode.toLatin1() + ") ? ";
    case Step::ChDisconnTime:
        return "\r\nDisConnTime (" + c.disconnTime.toLatin1() + ") ?";
    case Step::ChSendChar1:
        return "\r\nSendChar 1  (" + c.sendChar1.toLatin1() + ") ? ";
    case Step::ChSendChar2:
        return "\r\nSendChar 2  (" + c.sendChar2.toLatin1() + ") ? ";
    case Step::WaitEnter:
    case Step::ServerGatewayIp: // the octets follow the Y answer without a prompt of their own,
    case Step::ServerDnsIp:     // so that typed-ahead answers never meet an extra prompt
    case Step::Closed:
        break;
    }
    return {};
}

void TelnetMenu::go(Step step, Result &r)
{
    // Every move clears collected_, so a four-line address entry always starts from its first
    // octet.
    step_ = step;
    collected_.clear();
    r.output += prompt(step);
}

TelnetMenu::Result TelnetMenu::input(const QByteArray &text)
{
    Result r;
    for (char ch : text) {
        // Once choice 8 or 9 has closed the session, the rest of the buffer, typed-ahead lines
        // included, is ignored.
        if (step_ == Step::Closed)
            break;
        const quint8 c = quint8(ch);
        // Only CR ends a line, and LF is dropped below, so CR LF and a bare CR both work; several
        // lines in one buffer are handled in order.
        if (c == '\r') {
            const QByteArray done = partial_;
            partial_.clear();
            line(done, r);
        } else if (c == 0x08 || c == 0x7F) {
            // Backspace and DEL erase the last kept character; on an empty line they do nothing.
            partial_.chop(1);
        } else if (c >= 0x20 && partial_.size() < kMaxLine) {
            partial_.append(ch);
        }
        // LF, NUL and other control characters are ignored.
    }
    return r;
}

bool TelnetMenu::collectAddress(const QByteArray &text, quint32 &ip, bool emptyKeepsAll)
{
    // An empty first line keeps the whole address without reading the other three; the gateway and
    // DNS entries pass false, so for them all four lines are always read.
    if (emptyKeepsAll && collected_.empty() && text.trimmed().isEmpty())
        return true;
    collected_.push_back(text.trimmed());
    if (collected_.size() < 4)
        return false;
    quint32 result = 0;
    for (int i = 0; i < 4; ++i) {
        int octet = int((ip >> (24 - 8 * i)) & 0xFF);
        number(collected_[i], octet, 0, 255);
        result |= quint32(octet) << (24 - 8 * i);
    }
    ip = result;
    return true;
}

void TelnetMenu::line(const QByteArray &text, Result &r)
{
    switch (step_) {
    // While waiting for Enter, or after "unrecognized", any line, empty or not, brings the menu
    // back.
    case Step::WaitEnter:
    case Step::Unrecognized:
        go(Step::Menu, r);
        return;
    case Step::Menu: {
        const QByteArray choice = text.trimmed();
        if (choice.isEmpty()) {
            go(Step::Menu, r);
        } else if (choice == "0") {
            go(Step::ServerIp, r);
        } else if (choice == "1") {
            go(Step::ChBaud, r);
        } else if (choice == "7") {
            // Defaults reset only the channel settings; the server settings stay as edited.
            cfg_.channel = ChannelSettings();
            go(Step::Menu, r);
        } else if (choice == "8") {
            r.output += "\r\nExiting without save !\r\n";
            r.close = true;
            step_ = Step::Closed;
        } else if (choice == "9") {
            r.output += "\r\nParameters stored ...\r\n";
            r.close = true;
            r.saved = cfg_;
            // A nonzero address is saved with DHCP off; address zero takes the running address and
            // mask from original_.
            if (cfg_.ip == 0) {
                // Address 0.0.0.0: automatic addressing; the module keeps the address it has.
                r.saved->dhcp = true;
                r.saved->ip = original_.ip;
                r.saved->mask = original_.mask;
            } else {
                r.saved->dhcp = false;
            }
            step_ = Step::Closed;
        } else {
            go(Step::Unrecognized, r);
        }
        return;
    }
    default:
        break;
    }
    // Menu, WaitEnter and Unrecognized have already returned above, so only question steps reach
    // this split.
    if (step_ >= Step::ChBaud)
        channelLine(text, r);
    else
        serverLine(text, r);
}

void TelnetMenu::serverLine(const QByteArray &text, Result &r)
{
    switch (step_) {
    case Step::ServerIp:
        if (collectAddress(text, cfg_.ip))
            go(Step::ServerGateway, r);
        return;
    case Step::ServerGateway:
        // Y reads the gateway address next, with no prompt of its own; N clears it; an empty
        // answer counts as Y only when a gateway is already set.
        if (yesNo(text, cfg_.gateway != 0)) {
            step_ = Step::ServerGatewayIp; // the address is typed after the answer
            collected_.clear();
        } else {
            cfg_.gateway = 0;
            go(Step::ServerNetmask, r);
        }
        return;
    case Step::ServerGatewayIp:
        if (collectAddress(text, cfg_.gateway, false))
            go(Step::ServerNetmask, r);
        return;
    case Step::ServerNetmask:
        // The host-bit count, 0 to 30, becomes a mask for the current IP; an invalid answer keeps
        // the count, but the mask is still worked out again from it.
        number(text, cfg_.hostBits, 0, 30);
        cfg_.mask = ModuleConfig::maskForHostBits(cfg_.ip, cfg_.hostBits);
        go(Step::ServerDns, r);
        return;
    case Step::ServerDns:
        if (yesNo(text, cfg_.dns != 0)) {
            step_ = Step::ServerDnsIp;
            collected_.clear();
        } else {
            cfg_.dns = 0;
            go(Step::ServerPassword, r);
        }
        return;
    case Step::ServerDnsIp:
        if (collectAddress(text, cfg_.dns, false))
            go(Step::ServerPassword, r);
        return;
    case Step::ServerPassword:
        // The default is N whatever is set, so an empty line skips straight to the DHCP name.
        if (yesNo(text, false))
            go(Step::ServerPasswordText, r);
        else
            go(Step::ServerDhcpName, r);
        return;
    case Step::ServerPasswordText:
        // Only whether the typed password is non-empty is kept, not its text; an empty line leaves
        // no password set.
        cfg_.telnetPasswordSet = !text.isEmpty();
        go(Step::ServerDhcpName, r);
        return;
    case Step::ServerDhcpName:
        if (yesNo(text, false))
            go(Step::ServerDhcpNameText, r);
        else
            go(Step::ServerFqdn, r);
        return;
    case Step::ServerDhcpNameText:
        // At most 16 characters are kept after trimming; an empty line clears the name, and the
        // menu then shows "not set".
        cfg_.dhcpName = QString::fromLatin1(text.trimmed().left(16));
        go(Step::ServerFqdn, r);
        return;
    case Step::ServerFqdn:
        cfg_.dhcpFqdn = yesNo(text, cfg_.dhcpFqdn);
        go(Step::Menu, r);
        return;
    default:
        return;
    }
}

void TelnetMenu::channelLine(const QByteArray &text, Result &r)
{
    ChannelSettings &c = cfg_.channel;
    switch (step_) {
    case Step::ChBaud: {
        int baud = c.baud;
        // 9600 is kept; 12345 passes the range check but is not a standard rate, so the old baud
        // stays.
        number(text, baud, 1, 1000000);
        if (validBaud(baud))
            c.baud = baud;
        go(Step::ChIfMode, r);
        return;
    }
    case Step::ChIfMode:
        hexByte(text, c.ifMode);
        go(Step::ChFlow, r);
        return;
    case Step::ChFlow:
        hexByte(text, c.flow);
        go(Step::ChPort, r);
        return;
    case Step::ChPort:
        number(text, c.port, 1, 65535);
        go(Step::ChConnect, r);
        return;
    case Step::ChConnect:
        hexByte(text, c.connectMode);
        go(Step::ChModem, r);
        return;
    case Step::ChModem:
        // These Y/N fields are stored as the text Y or N; the default is Y only when the stored
        // text is exactly "Y".
        c.modemEscape = QString::fromLatin1(yn(yesNo(text, c.modemEscape == "Y")));
        go(Step::ChRing, r);
        return;
    case Step::ChRing:
        c.showRingAddress = QString::fromLatin1(yn(yesNo(text, c.showRingAddress == "Y")));
        go(Step::ChAutoIncrement, r);
        return;
    case Step::ChAutoIncrement:
        c.autoIncrement = QString::fromLatin1(yn(yesNo(text, c.autoIncrement == "Y")));
        go(Step::ChRemoteIp, r);
        return;
    case Step::ChRemoteIp:
        if (collectAddress(text, c.remoteIp))
            go(Step::ChRemotePort, r);
        return;
    case Step::ChRemotePort:
        number(text, c.remotePort, 0, 65535);
        go(Step::ChDisconnMode, r);
        return;
    case Step::ChDisconnMode:
        hexByte(text, c.disconnMode);
        go(Step::ChFlush, r);
        return;
    case Step::ChFlush:
        hexByte(text, c.flushMode);
        go(Step::ChDisconnTime, r);
        return;
    case Step::ChDisconnTime:
        collected_.push_back(text.trimmed());
        if (collected_.size() == 2) {
            QList<QByteArray> parts = c.disconnTime.toLatin1().split(':');
            // A stored value without a colon gets 00 for each missing part before the answers
            // apply.
            while (parts.size() < 2)
                parts << "00";
            for (int i = 0; i < 2; ++i) {
                int v = parts[i].toInt();
                number(collected_[i], v, 0, 59);
                parts[i] = QByteArray::number(v).rightJustified(2, '0');
            }
            c.disconnTime = QString::fromLatin1(parts[0] + ":" + parts[1]);
            go(Step::ChSendChar1, r);
        }
        return;
    case Step::ChSendChar1:
        hexByte(text, c.sendChar1);
        go(Step::ChSendChar2, r);
        return;
    case Step::ChSendChar2:
        hexByte(text, c.sendChar2);
        // The last channel question returns to the menu; nothing leaves the menu until choice 9.
        go(Step::Menu, r);
        return;
    default:
        return;
    }
}

} // namespace sim
