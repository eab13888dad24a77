// The sends of the "UDP client" tab: the frame of Edit5 by MAC address ("send UDP") or over
// the ordinary link ("send"), the reboot and ping that follow an IP configuration, the
// connection information and the ping of the address.
#include <QScopeGuard>

#include "netsetup/MacDatagram.h"
#include "netsetup/NetSetupPanel.h"
#include "protocol/Conversions.h"
#include "ui/Dialogs.h"

namespace netsetup {

namespace {

// Prefix of the frame text that marks an IP configuration. In the ":II:P1:P2:P3" layout it is
// instruction A9 with parameters 03, 00 and 20. Both send buttons look for it to pick the
// configuration path.
const QString kIpConfigFrame = QStringLiteral(":A9:03:00:20");
constexpr ui::Color kGreen = ui::colors::Green;
constexpr ui::Color kOrange = ui::Color::rgb(0xFF, 0x80, 0x40);
constexpr ui::Color kYellow = ui::Color::rgb(0xFF, 0xFF, 0x00);

// Instructions "54" and "55" are addressed to reader number "0" in bSendCClick; every other
// instruction goes to the current reader.
bool IsListing(const QString &ins)
{
    return ins == QLatin1String("54") || ins == QLatin1String("55");
}

} // namespace

// Returns false after an error dialog when the target MAC text is unusable, and false when the
// user cancels the warning; otherwise it returns true. The warning comes up only for configuration
// frames longer than 32 characters, because the compared slice runs from index 15 for 18
// characters, ending at index 32. It also needs those characters to differ from the target MAC,
// ignoring case.
bool NetSetupPanel::MacCheck()
{
    const QString mac = modules().targetMac();
    if (!MacDatagram::MacTextUsable(mac)) {
        dialogs().error(QStringLiteral("Pas d'adresse MAC"));
        return false;
    }
    const QString frame = frameText.text();
    // The configuration data carry a MAC address: the reader takes it as its own.
    if (frame.size() > 32 && frame.startsWith(kIpConfigFrame) &&
        frame.mid(15, 18).compare(mac, Qt::CaseInsensitive) != 0)
        return dialogs().warning(
                   QStringLiteral("ATTENTION ! Vous allez reprogrammer l'adresse MAC du lecteur\r\n"
                                  "continuer ?"),
                   ui::DialogButton::Ok | ui::DialogButton::Cancel) == ui::DialogButton::Ok;
    return true;
}

// Converts the selected module's MAC text to bytes and leaves the second member of the target
// empty. A failed conversion shows the same error as MacCheck and yields no target.
std::optional<UdpTarget> NetSetupPanel::TabTarget()
{
    const auto mac = MacDatagram::MacBytes(modules().targetMac());
    if (!mac) {
        dialogs().error(QStringLiteral("Pas d'adresse MAC"));
        return std::nullopt;
    }
    return UdpTarget{*mac, {}};
}

// Shows a two-second alert. A good reply is green and shows "instruction->status" in hex; a failed
// one is orange and shows only the status byte.
void NetSetupPanel::ShowUdpReply(const UdpReply &reply, quint8 ins)
{
    if (reply.ok)
        Alert(QStringLiteral("UDP"),
              QStringLiteral("OK  (") + HexByte(ins) + QStringLiteral("->") + HexByte(reply.answer.status) +
                  u')',
              2000, kGreen);
    else
        Alert(QStringLiteral("UDP"), QStringLiteral("erreur ($") + HexByte(reply.answer.status) + u')', 2000,
              kOrange);
}

// A failed configuration send shows only its own reply under A9. After a good send, the command
// fields show the restart frame and its reply. An overall failure still shows these alerts, and
// the reason goes to the main log.
void NetSetupPanel::ShowIpConfig(const IpConfigResult &result)
{
    if (!result.sent.ok) {
        ShowUdpReply(result.sent, 0xA9);
        return;
    }
    // The tab shows the restart that followed, as it was sent.
    FillCommandFields(QStringLiteral(":01:00:00:00"));
    ShowUdpReply(result.reboot, 0x01);
    Alert(QStringLiteral("UDP"), QStringLiteral("configuration IP ok, reboot en cours..."), 5000, kGreen);
    if (result.pinged)
        Alert(QStringLiteral("PING"), QStringLiteral("- OK -"), 2000, kGreen);
    if (!result.ok)
        LogMain(result.reason);
}

// The scope guard re-enables the button on every return, early ones included. Early exits return
// an empty Answer. A blank frame or a refused MAC check stops with nothing logged.
engine::Answer NetSetupPanel::bSendUDPClick()
{
    bSendUDP.setEnabled(false);
    const auto restore = qScopeGuard([this] { bSendUDP.setEnabled(true); });
    const QString frame = frameText.text();
    if (frame.trimmed().isEmpty() || !MacCheck())
        return {};
    const auto target = TabTarget();
    if (!target)
        return {};
    const QByteArray bytes = ColonHexToBytes(frame);
    // The four header bytes (instruction, p1, p2, p3) are required; everything after them is data.
    if (bytes.size() < 4) {
        LogMain(QStringLiteral("trame incomplète : ") + frame);
        return {};
    }
    // The reader address comes from the instruction byte together with the current reader.
    const int reader = UdpReaderAddress(quint8(bytes[0]), port().currentReader());
    if (frame.startsWith(kIpConfigFrame)) {
        // Configuration frames pass only their data bytes, with the fixed-IP checkbox and address,
        // so SendIpConfig builds the exchange itself.
        const IpConfigResult r =
            SendIpConfig(*target, reader, bytes.mid(4), cbIpFix.checked(), eIPfixe.text());
        ShowIpConfig(r);
        return r.sent.answer;
    }
    engine::Command c;
    c.reader = reader;
    c.ins = quint8(bytes[0]);
    c.p1 = quint8(bytes[1]);
    c.p2 = quint8(bytes[2]);
    c.p3 = quint8(bytes[3]);
    c.data = bytes.mid(4);
    const UdpReply r = SendUdp(*target, c);
    ShowUdpReply(r, c.ins);
    // Only a successful instruction 0x15 has its answer decoded as page p1 by the selection.
    if (r.ok && c.ins == 0x15)
        selection().DecodePage(c.p1, r.answer);
    return r.answer;
}

// Unlike bSendUDPClick, this one cuts the frame text at fixed character positions: instruction at
// 1–2, p1 at 4–5, p2 at 7–8 and p3 at 10–11. Data runs from index 12 when the text has at least 13
// characters. p1 and p2 pass as their two characters, while p3 goes through HexToByte and is
// passed as decimal text.
bool NetSetupPanel::bSendCClick()
{
    bSendC.setEnabled(false);
    const auto restore = qScopeGuard([this] { bSendC.setEnabled(true); });
    if (!MacCheck())
        return false;
    const QString frame = frameText.text();
    const QString ins = frame.mid(1, 2);
    const QString number = IsListing(ins) ? QStringLiteral("0") : QString::number(port().currentReader());
    const bool ipConfig = frame.startsWith(kIpConfigFrame);
    if (ipConfig)
        LogDebug(cbIpFix.checked() ? QStringLiteral("envoi config ip fixe : ") + eIPfixe.text()
                                   : QStringLiteral("envoi config ip dynamique"));
    const QString p3 = QString::number(HexToByte(frame.mid(10, 2)));
    const QString data = frame.size() >= 13 ? frame.mid(12) : QString();
    const engine::Answer a =
        port().SendCommand(number, QStringLiteral("FD"), ins, frame.mid(4, 2), frame.mid(7, 2), p3, data);
    if (!a.ok) {
        dialogs().error(QStringLiteral("Erreur"));
        return false;
    }
    if (ipConfig) {
        // A configuration frame that was accepted is followed by a restart of the reader; other
        // frames just get an "ok" dialog.
        restart_.RestartReader();
        Alert(QStringLiteral("UDP"), QStringLiteral("configuration IP ok, reboot en cours..."), 5000, kGreen);
    } else {
        dialogs().information(QStringLiteral("ok"));
    }
    return true;
}

// The MAC and target checks run before the buttons are disabled, so a refusal leaves them as they
// were. The command fields show each of the two frames of the exchange before its reply is shown.
// An info reply with no data is reported in both logs. The connection text stays on screen for
// eight seconds.
engine::Answer NetSetupPanel::bInfoCnxClick()
{
    if (!MacCheck())
        return {};
    const auto target = TabTarget();
    if (!target)
        return {};
    bInfoCnx.setEnabled(false);
    bStep2.setEnabled(false);
    const auto restore = qScopeGuard([this] {
        bInfoCnx.setEnabled(true);
        bStep2.setEnabled(true);
    });
    FillCommandFields(QStringLiteral(":54:00:00:00"));
    const ConnectionInfoResult r = ReadConnectionInfo(*target, port().currentReader());
    ShowUdpReply(r.init, 0x54);
    FillCommandFields(QStringLiteral(":AC:01:00:00"));
    ShowUdpReply(r.info, 0xAC);
    if (r.info.answer.data.isEmpty()) {
        LogMain(QStringLiteral("pas de réponse udp"));
        LogDebug(QStringLiteral("pas de réponse udp"));
    }
    Alert(QStringLiteral("Connexion"), r.text, 8000, kYellow);
    return r.info.answer;
}

// Pings the address typed in the fixed-IP field and reports either outcome in a dialog. It returns
// whether the address answered.
bool NetSetupPanel::btnPingClick()
{
    btnPing.setEnabled(false);
    const auto restore = qScopeGuard([this] { btnPing.setEnabled(true); });
    const QString address = eIPfixe.text();
    const bool answered = port().Ping(address);
    if (answered)
        dialogs().information(QStringLiteral("L'IP ") + address + QStringLiteral(" a répondu"));
    else
        dialogs().information(QStringLiteral("Pas de réponse de l'IP ") + address);
    return answered;
}

} // namespace netsetup
