/*
 * Drives the module's Telnet setup menu with a fixed table of prompts and answers, filled once in
 * the constructor. The caller normalises each received piece with NormaliseChunk and passes it to
 * Answer. Answer finds the first matching prompt, applies that entry's rule, and may rewrite the
 * stored answer. The rules clear the network and serial flags in the settings once those parts
 * have been typed, so the "Change Setup:" choice moves over successive rounds from 0 (network) to
 * 1 (serial) to 9 (save and exit).
 */
#include "netsetup/TelnetScript.h"

namespace netsetup {

namespace {

// Entry numbers of the rules (from 1, as the table lists them).
constexpr int kChangeSetup = 2;
// These are 1-based entry numbers, while the switch in Answer tests a.entry + 1; for example, "IP
// Address :" sits at index 5 and is entry 6.
constexpr int kRemoteIp = 5;
constexpr int kIpAddress = 6;
constexpr int kNetmask = 8;
constexpr int kBaudrate = 13;

// Spacing is significant: the prompts are matched as they are printed.
const char *const kTable[TelnetScript::kEntries][2] = {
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

TelnetScript::TelnetScript()
{
    for (int i = 0; i < kEntries; ++i)
        table_[size_t(i)] = {QString::fromLatin1(kTable[i][0]), QString::fromLatin1(kTable[i][1])};
}

QString TelnetScript::NormaliseChunk(const QByteArray &bytes)
{
    QString text = QString::fromLatin1(bytes);
    // CR NUL is folded first; only after that is each LF CR turned into CR LF.
    text.replace(QStringLiteral("\r") + QChar(0), QStringLiteral("\r"));
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\r\n"));
    return text;
}

PromptAnswer TelnetScript::Answer(const QString &text, XportSettings &s)
{
    PromptAnswer a;
    // The first match in table order wins. "Remote IP Address :" contains "IP Address :", so entry
    // 5 must stay ahead of entry 6 or the remote-address prompt would be answered as the module's
    // own address.
    for (int i = 0; i < kEntries; ++i) {
        if (text.contains(table_[size_t(i)].Prompt)) {
            a.entry = i;
            break;
        }
    }
    // When no prompt matches, the result has entry -1 and an empty prompt and answer.
    if (a.entry < 0)
        return a;
    TScript &e = table_[size_t(a.entry)];
    switch (a.entry + 1) {
    case kChangeSetup:
        // A to-do list: the network part first, then the serial part, then save and exit.
        if (s.network) {
            e.Reponse = QStringLiteral("0\r");
            a.caption = QStringLiteral("Lecteur IP [configuration réseau...]");
        } else if (s.serial) {
            e.Reponse = QStringLiteral("1\r");
            a.caption = QStringLiteral("Lecteur IP [configuration série...]");
        } else {
            e.Reponse = QStringLiteral("9\r");
            a.caption = QStringLiteral("Lecteur IP [validation...]");
        }
        break;
    case kRemoteIp:
        s.octets = {};
        break;
    // The address is typed only once: after network is cleared, a later "IP Address :" gets
    // whatever answer is still stored. For example, the octets 10, 0, 0, 5 give "10\r0\r0\r5\r".
    case kIpAddress:
        if (s.network) {
            if (s.fixed) {
                e.Reponse.clear();
                for (quint8 octet : s.octets)
                    e.Reponse += QString::number(octet) + u'\r';
            } else {
                e.Reponse = QStringLiteral("0\r0\r0\r0\r");
            }
            s.network = false;
            a.networkDone = true;
        }
        break;
    case kNetmask:
        // For a fixed address with hostBits 8 this types "8\r"; automatic addressing types "0\r".
        e.Reponse = s.fixed ? QString::number(s.hostBits) + u'\r' : QStringLiteral("0\r");
        break;
    case kBaudrate:
        // The baud text is trimmed, so " 9600 " is typed as "9600\r"; once the serial part is
        // done, later baud prompts keep the current speed with a bare "\r".
        if (s.serial) {
            e.Reponse = s.baud.trimmed() + u'\r';
            s.serial = false;
            a.serialDone = true;
        } else {
            e.Reponse = QStringLiteral("\r");
        }
        break;
    default:
        break;
    }
    // The answer returned is the one now stored in the table, so a rewritten answer carries over
    // into later calls.
    a.prompt = e.Prompt;
    a.answer = e.Reponse;
    return a;
}

} // namespace netsetup
