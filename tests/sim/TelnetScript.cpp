/*
 * Answers the module's Telnet setup prompts the way the tool does. Each received chunk is
 * normalised, then searched for the table's prompts in table order; the first prompt found is
 * recorded in prompts and answered. Most entries return their fixed answer. Entries 2, 5, 6, 8 and
 * 13 depend on the public settings, and network and serial are cleared once they have been used,
 * so each answer also depends on what the same object has already answered.
 */
#include "TelnetScript.h"

namespace simtest {

namespace {

// A prompt, matched as a substring, and its default answer.
struct Entry {
    const char *prompt;
    const char *answer;
};

// Entries 1 to 28; spacing is significant.
const Entry kTable[] = {
    {"Press Enter for Setup Mode", "\r"},
    {"Change Setup:", "\r"},
    {"Set Gateway IP Address (N) ?", "\r"},
    {"Set Gateway IP Address (Y)", "\r0\r0\r0\r0\r"},
    {"Remote IP Address :", "\r"},
    {"IP Address :", ""},
    {"(000)", "\r"},
    {"Netmask: Number of Bits for Host Part (0=default)", "0\r"},
    {"Set DNS Server IP addr  (N) ?", "\r"},
    {"Set DNS Server IP addr (Y)", "\r0\r0\r0\r0\r"},
    {"Change Telnet/Web Manager password (N) ?", "\r"},
    {"Change DHCP device name (not set) ? (N) ?", "\r"},
    {"Baudrate (", "\r"},
    {"I/F Mode (4C) ?", "\r"},
    {"Flow (00) ?", "\r"},
    {"Port No (10001) ?", "\r"},
    {"ConnectMode (C0) ?", "\r"},
    {"Send '+++' in Modem Mode  (Y) ?", "\r"},
    {"Show IP addr after 'RING'  (Y) ?", "\r"},
    {"Auto increment source port  (N) ?", "\r"},
    {"Remote Port  (0) ?", "\r"},
    {"DisConnMode (00) ?", "\r"},
    {"FlushMode   (00) ?", "\r"},
    {"DisConnTime (00:00) ?", "\r\r"},
    {"SendChar 1  (00) ?", "\r"},
    {"SendChar 2  (00) ?", "\r"},
    {"Enable DHCP FQDN option", "\r"},
    {"unrecognized", "\r"},
};

} // namespace

QByteArray TelnetScript::answer(const QByteArray &chunk)
{
    // CR NUL becomes CR, LF CR becomes CR LF.
    QByteArray text = chunk;
    text.replace(QByteArray("\r\0", 2), "\r").replace("\n\r", "\r\n");
    // The first match wins, so "Remote IP Address :" (entry 5) must stay before "IP Address :"
    // (entry 6), which it contains.
    for (int i = 0; i < int(sizeof kTable / sizeof kTable[0]); ++i) {
        if (!text.contains(kTable[i].prompt))
            continue;
        prompts << QString::fromLatin1(kTable[i].prompt);
        const int no = i + 1;
        // Change Setup gets 0 for the network part, 1 for the serial part and 9 to save. With both
        // set, it gets 0, then 1 after entry 6 clears network, then 9 after entry 13 clears
        // serial.
        if (no == 2)
            return network ? "0\r" : serial ? "1\r" : "9\r";
        if (no == 5)
            octets[0] = octets[1] = octets[2] = octets[3] = 0;
        if (no == 6) {
            // Built once: fixed octets {127,0,52,20} give "127\r0\r52\r20\r". Later matches repeat
            // it. Until then entry6_ is empty, and callers read an empty answer as no prompt
            // recognised.
            if (network) {
                entry6_ = fixed ? QByteArray::number(octets[0]) + "\r" + QByteArray::number(octets[1]) +
                                      "\r" + QByteArray::number(octets[2]) + "\r" +
                                      QByteArray::number(octets[3]) + "\r"
                                : QByteArray("0\r0\r0\r0\r");
                network = false;
            }
            return entry6_;
        }
        if (no == 8)
            return fixed ? QByteArray::number(hostBits) + "\r" : QByteArray("0\r");
        // Only the first Baudrate prompt while serial is set gets the baud, e.g. " 57600 " becomes
        // "57600\r"; later ones get Enter.
        if (no == 13 && serial) {
            serial = false;
            return baud.trimmed() + "\r";
        }
        return kTable[i].answer;
    }
    return {};
}

} // namespace simtest
