// The jobs by MAC address: one command, "2. Init Com°", the IP configuration with the
// restart that applies it, and the connection information. Each is judged on the reader's
// answers to its own commands, from the module that was named.
#include "netsetup/NetSetupPanel.h"
#include "protocol/Conversions.h"
#include "protocol/Tables.h"

namespace netsetup {

namespace {

// Listage instructions are always addressed to reader 0 (see UdpReaderAddress).
constexpr quint8 kListage = 0x54;
constexpr quint8 kListageFmi = 0x55;
constexpr quint8 kIpConfig = 0xA9;
constexpr quint8 kReboot = 0x01;
constexpr quint8 kConnectionInfo = 0xAC;

QString InsText(quint8 ins)
{
    return u'$' + HexByte(ins);
}

// The reason of a failed step, prefixed with the step's name.
UdpReply Named(UdpReply reply, const QString &step)
{
    // Only failures are renamed, for example "init com° : pas de réponse udp …"; a success keeps
    // its empty reason.
    if (!reply.ok)
        reply.reason = step + QStringLiteral(" : ") + reply.reason;
    return reply;
}

} // namespace

int NetSetupPanel::UdpReaderAddress(quint8 ins, int reader)
{
    // Listage and its variant go to reader 0; every other instruction goes to at least reader 1,
    // so reader 0 or -3 becomes 1 while 5 stays 5.
    return ins == kListage || ins == kListageFmi ? 0 : qMax(1, reader);
}

UdpReply NetSetupPanel::SendUdp(const UdpTarget &target, const engine::Command &command)
{
    UdpReply r;
    // A MAC address that is not exactly kMacSize bytes fails before anything is sent.
    if (target.mac.size() != MacDatagram::kMacSize) {
        r.fail(QStringLiteral("Pas d'adresse MAC"));
        return r;
    }
    r.answer = ExchangeByMac(target.mac, command, target.broadcast, target.port);
    const engine::Answer &a = r.answer;
    // There are three outcomes: a confirmed answer, silence (nothing received and status 0), or an
    // error status reported with its message.
    if (a.ok)
        r.succeed();
    else if (!a.received && a.status == 0)
        r.fail(QStringLiteral("pas de réponse udp de %1 à la commande %2")
                   .arg(BytesToColonHex(target.mac), InsText(command.ins)));
    else
        r.fail(QStringLiteral("le lecteur a répondu par une erreur : %1 (statut $%2) à la commande %3")
                   .arg(StatusMessage(a.status), HexByte(a.status), InsText(command.ins)));
    return r;
}

UdpReply NetSetupPanel::InitCom(const UdpTarget &target)
{
    // A listage to reader 0: its answer starts the synchronisation (over UDP).
    engine::Command c;
    c.reader = 0;
    c.ins = kListage;
    // The resync flag is set before sending, so the answer to this very listage starts the
    // synchronisation.
    selection().setResyncOnListage(true);
    return Named(SendUdp(target, c), QStringLiteral("init com°"));
}

IpConfigResult NetSetupPanel::SendIpConfig(const UdpTarget &target, int reader, const QByteArray &data,
                                           bool fixed, const QString &address)
{
    IpConfigResult r;
    r.config = BytesToColonHex(data);
    engine::Command c;
    c.reader = UdpReaderAddress(kIpConfig, reader);
    c.ins = kIpConfig;
    c.p1 = 0x03;
    c.p3 = 0x20;
    c.data = data;
    // Instruction A9 with p1 03 and p3 20 matches the ":A9:03:00:20" preset the tab shows.
    r.sent = Named(SendUdp(target, c), QStringLiteral("configuration IP"));
    if (!r.sent.ok) {
        r.fail(r.sent.reason);
        return r;
    }
    // The reader takes its new settings when it restarts.
    engine::Command reboot;
    reboot.reader = c.reader;
    reboot.ins = kReboot;
    r.reboot = Named(SendUdp(target, reboot), QStringLiteral("redémarrage après la configuration IP"));
    if (!r.reboot.ok) {
        r.fail(r.reboot.reason);
        return r;
    }
    // Success is settled before any ping; the ping result is reported only in pinged. DHCP returns
    // here because there is no known address to test.
    r.succeed();
    if (!fixed)
        return r;
    // If the wait does not complete, the job ends still successful, with pinged false.
    if (!Delay(state.pingAfterRebootMs))
        return r;
    r.pinged = port().Ping(address);
    // A second ping is made only when the first one fails and the second wait completes.
    if (!r.pinged && Delay(state.pingAgainMs))
        r.pinged = port().Ping(address);
    return r;
}

IpConfigResult NetSetupPanel::ConfigureIp(const UdpTarget &target, int reader, const IpSettings &settings)
{
    const UdpReply init = InitCom(target);
    // If init fails, no configuration is sent; the result carries only the init reply and its
    // reason.
    if (!init.ok) {
        IpConfigResult r;
        r.init = init;
        r.fail(init.reason);
        return r;
    }
    const QString data =
        MacDatagram::IpConfigData(settings.fixed, BytesToColonHex(target.mac), IpToColonHex(settings.address),
                                  IpToColonHex(settings.mask), IpToColonHex(settings.gateway));
    // The frame data is built as colon-hex text, the same form the tab shows, then turned into
    // bytes to send.
    IpConfigResult r = SendIpConfig(target, reader, ColonHexToBytes(data), settings.fixed, settings.address);
    r.init = init;
    return r;
}

ConnectionInfoResult NetSetupPanel::ReadConnectionInfo(const UdpTarget &target, int reader)
{
    ConnectionInfoResult r;
    // The info command is sent even when init failed, and the text is built from whatever came
    // back. The failures are then checked in order: init, info, empty data.
    r.init = InitCom(target);
    engine::Command c;
    c.reader = UdpReaderAddress(kConnectionInfo, reader);
    c.ins = kConnectionInfo;
    c.p1 = 0x01;
    r.info = Named(SendUdp(target, c), QStringLiteral("info connexion"));
    r.text = MacDatagram::ConnectionInfoText(r.info.answer.data);
    if (!r.init.ok) {
        r.fail(r.init.reason);
        return r;
    }
    if (!r.info.ok) {
        r.fail(r.info.reason);
        return r;
    }
    // A confirmed answer with no data still counts as a failure.
    if (r.info.answer.data.isEmpty()) {
        r.fail(QStringLiteral("info connexion : le lecteur n'a rien envoyé"));
        return r;
    }
    r.decoded = MacDatagram::DecodeConnectionInfo(r.info.answer.data);
    r.succeed();
    return r;
}

engine::Answer NetSetupPanel::SynchroniseOverUdp(int reader)
{
    // The "Synchro" preset, as the tab shows it, to the module of the last exchange.
    FillCommandFields(QStringLiteral(":E0:00:00:00"));
    engine::Command c;
    c.reader = UdpReaderAddress(0xE0, reader);
    c.ins = 0xE0;
    const UdpReply r = SendUdp(state.lastUdpTarget, c);
    ShowUdpReply(r, c.ins);
    return r.answer;
}

} // namespace netsetup
