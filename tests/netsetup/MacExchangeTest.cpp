// The exchange by MAC address on the loopback: virtual readers whose modules hear the
// broadcasts of a /24 loopback network, and a stand-in module for the replies a reader
// never sends (another module's MAC, datagrams that are not replies).
#include "NetSetupWindow.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include "netsetup/MacDatagram.h"
#include "protocol/Codec.h"
#include "protocol/Conversions.h"
#include "support/Wait.h"

namespace {

using testsupport::waitUntil;

// Adds nothing to NetSetupWindow: each test picks its own readers, module port and workstation
// address, with a distinct 127.0.x network and port so that tests do not hear one another's
// broadcasts.
class MacExchange : public NetSetupWindow {};

TEST_F(MacExchange, SendUdpReachesOnlyTheModuleOfThatMac)
{
    sim::Fleet &f = readersOn(QStringLiteral("127.0.131.2"), 32131, 2);
    TfPrincipale &w = start();
    standOn(QStringLiteral("127.0.131.1"));
    w.readers.eMac.setText(QStringLiteral("02-52-53-00-00-02"));
    w.links.eNumLect.setText(QStringLiteral("2"));
    w.netsetup.FillCommandFields(QStringLiteral(":37:00:02:00"));
    const engine::Answer a = w.netsetup.bSendUDPClick();

    EXPECT_TRUE(a.ok) << dump().toStdString();
    EXPECT_EQ(a.status, 0x90);
    // MAC bytes, then the plain frame. The check byte follows from FD+02+37+00+02+00 = 0x138: low
    // byte 38, complement C7.
    EXPECT_TRUE(debugHas(QStringLiteral("udp>:02:52:53:00:00:02:FD:02:37:00:02:00:C7")));
    const QStringList replies = debugStarting(QStringLiteral("<udp de "));
    ASSERT_EQ(replies.size(), 1) << dump().toStdString();
    EXPECT_TRUE(replies[0].startsWith(QStringLiteral("<udp de 127.0.131.3 = :02:52:53:00:00:02:FD:02:37:")));
    EXPECT_TRUE(mainHas(QStringLiteral("-réponse udp de 127.0.131.3")));
    EXPECT_EQ(alerts().last(), QStringLiteral("UDP / OK  (37->90)"));
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Alert)->alert.color, ui::colors::Green);
    // P2 02 gives two beeps on reader 2 only. Reader 1's module also hears the broadcast, but the
    // MAC is not its own, so it stays at zero.
    EXPECT_EQ(f.reader(2)->state()["beeps"].toInt(), 2);
    EXPECT_EQ(f.reader(1)->state()["beeps"].toInt(), 0);
    // Commands now go over UDP; no link is current.
    EXPECT_TRUE(w.links.udpMode());
    // After an exchange by MAC, commands go over UDP, and the ordinary link is cleared to
    // LINK_NONE.
    EXPECT_EQ(w.links.linkKind(), LINK_NONE);
    EXPECT_TRUE(w.netsetup.bSendUDP.enabled());
}

TEST_F(MacExchange, SynchronisationInUdpModeGoesToTheModuleOfTheLastExchange)
{
    sim::Fleet &f = readersOn(QStringLiteral("127.0.162.2"), 32142, 2);
    TfPrincipale &w = start();
    standOn(QStringLiteral("127.0.162.1"));
    w.links.cbSynchro.setChecked(true);
    // A target of the second module's MAC bytes, with the second member left empty. The MAC text
    // is well formed, so dereferencing the optional returned by MacBytes holds.
    const netsetup::UdpTarget second{*netsetup::MacDatagram::MacBytes(QStringLiteral(":02:52:53:00:00:02")),
                                     {}};
    engine::Command beep;
    beep.reader = 2;
    beep.ins = 0x37;
    beep.p2 = 0x02;
    // This exchange makes module 2 the one that the synchronisation below must address.
    ASSERT_TRUE(w.netsetup.SendUdp(second, beep).ok) << dump().toStdString();
    ASSERT_TRUE(w.links.udpMode());
    // The tab's MAC is another module's: the synchronisation still goes where the last
    // command went, and its verdict is the answer to the synchronisation itself.
    w.readers.eMac.setText(QStringLiteral(":02:52:53:00:00:01"));
    const engine::Answer a = w.links.Synchronise(2);
    EXPECT_TRUE(a.ok) << dump().toStdString();
    ASSERT_GT(a.frame.size(), 2);
    // Byte 2 of the answer frame is the instruction it answers (FD, address, INS…), so E0 proves
    // the verdict came from the synchronisation and not from the earlier beep.
    EXPECT_EQ(quint8(a.frame[2]), 0xE0);
    EXPECT_EQ(debugStarting(QStringLiteral("udp>:02:52:53:00:00:02:FD:02:E0:")).size(), 1)
        << dump().toStdString();
    // The command fields now show the synchronisation's own frame.
    EXPECT_EQ(w.netsetup.frameText.text(), QStringLiteral(":E0:00:00:00"));

    // A module that stays silent: the synchronisation fails, whatever answered before.
    ASSERT_EQ(f.execute(QStringLiteral("fault 2 noanswer on 0xE0")), QStringLiteral("ok"));
    // The simulated reader 2 drops E0 commands from here on, so nothing is received even though
    // its module answered the beep before.
    EXPECT_FALSE(w.links.Synchronise(2).received);
}

TEST_F(MacExchange, ReaderAddressOfTheFrame)
{
    // One reader numbered from 12, so its frames carry the address byte 0C.
    readersOn(QStringLiteral("127.0.132.2"), 32132, 1, 12);
    TfPrincipale &w = start();
    standOn(QStringLiteral("127.0.132.1"));
    w.readers.eMac.setText(QStringLiteral(":02:52:53:00:00:01"));
    w.links.eNumLect.setText(QStringLiteral("12"));

    w.netsetup.FillCommandFields(QStringLiteral(":37:00:02:00"));
    EXPECT_TRUE(w.netsetup.bSendUDPClick().ok);
    // A listing goes to reader 0 whatever the reader number.
    w.netsetup.FillCommandFields(QStringLiteral(":54:00:00:00"));
    EXPECT_TRUE(w.netsetup.bSendUDPClick().ok);
    // The frame builder of the other subsystems gives the same frame.
    engine::Command c;
    c.reader = 12;
    c.ins = 0x37;
    c.p2 = 2;
    // SendByMac builds the frame from a Command. The test later compares its whole datagram, check
    // byte included, with the one from the command fields.
    EXPECT_TRUE(w.netsetup.SendByMac(c).ok);
    const QStringList sent = debugStarting(QStringLiteral("udp>"));
    // Exactly three datagrams, one per send: no retry or extra frame went out.
    ASSERT_EQ(sent.size(), 3) << dump().toStdString();
    EXPECT_TRUE(sent[0].startsWith(QStringLiteral("udp>:02:52:53:00:00:01:FD:0C:37:00:02:00:")));
    EXPECT_TRUE(sent[1].startsWith(QStringLiteral("udp>:02:52:53:00:00:01:FD:00:54:00:00:00:")));
    EXPECT_EQ(sent[2], sent[0]);
}

// Answers every datagram of its port from another address: a 4-byte datagram, a reply of
// another module (with an answer frame that would say "OK"), and a search answer.
class StrangerModule {
public:
    // The listener shares the module port and takes every datagram sent to it, broadcasts
    // included. The sender is bound to `from` on a free port, so each reply comes from another
    // address than any reader. Every request gets three replies: a 4-byte F9 datagram, an F9 reply
    // with MAC ending 99 followed by an answer frame of status 90, and an F7 datagram of 26 zero
    // bytes after its header.
    StrangerModule(quint16 port, const QString &from)
    {
        EXPECT_TRUE(listener_.bind(QHostAddress::AnyIPv4, port, QUdpSocket::ShareAddress));
        EXPECT_TRUE(sender_.bind(QHostAddress(from), 0));
        QObject::connect(&listener_, &QUdpSocket::readyRead, [this] {
            while (listener_.hasPendingDatagrams()) {
                const QNetworkDatagram d = listener_.receiveDatagram();
                ++requests;
                const QByteArray answer = EncodeFrame(QByteArray::fromHex("01370090"));
                // The replies go back to the address and port the request came from, so the tool's
                // socket receives them.
                for (const QByteArray &reply :
                     {QByteArray::fromHex("000000F9"), QByteArray::fromHex("000000F9025253000099") + answer,
                      QByteArray::fromHex("000000F7") + QByteArray(26, '\0')})
                    sender_.writeDatagram(reply, d.senderAddress(), quint16(d.senderPort()));
            }
        });
    }
    // Counts datagrams received, one per request sent by the tool.
    int requests = 0;

private:
    QUdpSocket listener_;
    QUdpSocket sender_;
};

TEST_F(MacExchange, ReplyOfAnotherModuleIsNeverTaken)
{
    StrangerModule stranger(32133, QStringLiteral("127.0.133.5"));
    // Set before start(), so start() copies it into the window's search port.
    modulePort = 32133;
    TfPrincipale &w = start();
    standOn(QStringLiteral("127.0.133.1"));
    w.readers.eMac.setText(QStringLiteral(":02:52:53:00:00:01"));
    w.netsetup.cbLogUdpAll.setChecked(true);
    w.netsetup.FillCommandFields(QStringLiteral(":37:00:02:00"));
    const engine::Answer a = w.netsetup.bSendUDPClick();

    EXPECT_EQ(stranger.requests, 1);
    EXPECT_FALSE(a.received);
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(debugStarting(QStringLiteral("<udp de ")).isEmpty()) << dump().toStdString();
    EXPECT_FALSE(mainHas(QStringLiteral("-réponse udp de 127.0.133.5")));
    EXPECT_TRUE(debugStarting(QStringLiteral("<< ")).isEmpty());
    // The other module's frame, which would have said OK, never reached the receive path: nothing
    // is queued and nothing is buffered.
    EXPECT_EQ(dm->receivePath.queuedCount(), 0);
    EXPECT_TRUE(dm->receivePath.buffer().isEmpty());
    // The reply of the other module and the search answer are logged; the 4-byte one is not.
    const QStringList unknown = debugStarting(QStringLiteral("?<udp de 127.0.133.5 = "));
    // Only because cbLogUdpAll is ticked. The 4-byte datagram is skipped altogether, as ParseReply
    // ignores it.
    ASSERT_EQ(unknown.size(), 2) << dump().toStdString();
    EXPECT_TRUE(
        unknown[0].startsWith(QStringLiteral("?<udp de 127.0.133.5 = :00:00:00:F9:02:52:53:00:00:99:FD")));
    EXPECT_TRUE(unknown[1].startsWith(QStringLiteral("?<udp de 127.0.133.5 = :00:00:00:F7")));
    // With no reply the status reads $00, and the alert takes the orange colour rather than green.
    EXPECT_EQ(alerts().last(), QStringLiteral("UDP / erreur ($00)"));
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Alert)->alert.color, ui::Color::rgb(0xFF, 0x80, 0x40));

    // Unticked: not even logged.
    w.netsetup.cbLogUdpAll.setChecked(false);
    // Cleared so that only the lines of the second send are checked.
    w.shell.MemoDebug.clear();
    EXPECT_FALSE(w.netsetup.bSendUDPClick().ok);
    EXPECT_TRUE(debugStarting(QStringLiteral("?<udp")).isEmpty());
}

TEST_F(MacExchange, FourByteDatagramBeforeTheReplyIsIgnored)
{
    sim::Fleet &f = readersOn(QStringLiteral("127.0.134.2"), 32134);
    TfPrincipale &w = start();
    standOn(QStringLiteral("127.0.134.1"));
    w.netsetup.cbLogUdpAll.setChecked(true);
    w.readers.eMac.setText(QStringLiteral(":02:52:53:00:00:01"));
    // The simulated module sends a 4-byte datagram ahead of the reply to the next command.
    ASSERT_EQ(f.execute(QStringLiteral("udp 1 short")), QStringLiteral("ok"));
    w.netsetup.FillCommandFields(QStringLiteral(":64:00:00:00"));
    const engine::Answer a = w.netsetup.bSendUDPClick();
    EXPECT_TRUE(a.received) << dump().toStdString();
    // INS 64 needs a card, so the reply arrives with status 71. Its being received at all shows
    // the 4-byte datagram did not end the wait.
    EXPECT_EQ(a.status, 0x71); // no card on the reader
    EXPECT_TRUE(debugStarting(QStringLiteral("?<udp")).isEmpty());
    EXPECT_EQ(alerts().last(), QStringLiteral("UDP / erreur ($71)"));
}

TEST_F(MacExchange, SynchronisationOverUdpIsProtectedAndReadsTheVersion)
{
    sim::Fleet &f = readersOn(QStringLiteral("127.0.135.2"), 32135);
    TfPrincipale &w = start();
    standOn(QStringLiteral("127.0.135.1"));
    w.readers.eMac.setText(QStringLiteral(":02:52:53:00:00:01"));
    w.netsetup.FillCommandFields(QStringLiteral(":37:00:02:00"));
    // A first exchange puts the window in UDP mode with this module as the target, so the
    // synchronisation below goes over UDP.
    ASSERT_TRUE(w.netsetup.bSendUDPClick().ok);

    w.links.cbSynchro.setChecked(true);
    w.readers.cbVersionAuto.setChecked(true);
    w.shell.MemoDebug.clear();
    w.links.bSynchroClick();
    EXPECT_TRUE(debugHas(QStringLiteral("-Synchro OK"))) << dump().toStdString();
    // The simulated reader now holds protection on, set by the E0 exchange.
    EXPECT_TRUE(f.reader(1)->state()["protection"].toBool());
    // The synchronisation went protected (P3 is not 00 any more).
    const QStringList sent = debugStarting(QStringLiteral("udp>:02:52:53:00:00:01:FD:01:E0:00:00:"));
    ASSERT_EQ(sent.size(), 1) << dump().toStdString();
    // Only the E0 frame with this prefix was sent, and its P3 is not 00.
    EXPECT_FALSE(sent[0].startsWith(QStringLiteral("udp>:02:52:53:00:00:01:FD:01:E0:00:00:00")));
    // "Version auto": the version is read over UDP too.
    EXPECT_TRUE(debugHas(QStringLiteral("-Lecture UDP configuration 1 lecteur 1")));
    EXPECT_TRUE(alerts().contains(QStringLiteral("UDP / Version : Reader V5.74 Mifare")))
        << alerts().join(u'\n').toStdString();
    // The version readout ran to its end and released the link.
    EXPECT_FALSE(w.links.busy());
}

TEST_F(MacExchange, ConnectionInformation)
{
    readersOn(QStringLiteral("127.0.136.2"), 32136);
    TfPrincipale &w = start();
    standOn(QStringLiteral("127.0.136.1"));
    w.readers.eMac.setText(QStringLiteral(":02:52:53:00:00:01"));
    const engine::Answer a = w.netsetup.bInfoCnxClick();
    EXPECT_TRUE(a.ok) << dump().toStdString();
    // "2. Init Com°" went first: a listing to reader 0.
    EXPECT_TRUE(debugStarting(QStringLiteral("udp>:02:52:53:00:00:01:FD:00:54:00:00:00:")).size() == 1);
    // Decoded from the module's reply: UDP interface, the module port given to readersOn, and the
    // reader's address.
    EXPECT_EQ(alerts().last(),
              QStringLiteral("Connexion / Interface : UDP, port: 32136\n\ravec ip: 127.0.136.2"));
    EXPECT_TRUE(w.netsetup.bInfoCnx.enabled());
    EXPECT_TRUE(w.netsetup.bStep2.enabled());
}

TEST_F(MacExchange, NoReplyIsAnErrorAndNoConnectionInformation)
{
    // No readers and a MAC ending 42: no module on this port answers.
    modulePort = 32137;
    TfPrincipale &w = start();
    standOn(QStringLiteral("127.0.137.1"));
    w.readers.eMac.setText(QStringLiteral(":02:52:53:00:00:42"));
    const engine::Answer a = w.netsetup.bInfoCnxClick();
    EXPECT_FALSE(a.received);
    EXPECT_TRUE(mainHas(QStringLiteral("pas de réponse udp")));
    EXPECT_TRUE(debugHas(QStringLiteral("pas de réponse udp")));
    // The listing and the information request each give an error alert with status $00. With no
    // data, the information reads "aucune active", as ConnectionInfoText gives for empty bytes.
    EXPECT_EQ(alerts(), (QStringList{"UDP / erreur ($00)", "UDP / erreur ($00)",
                                     "Connexion / Interface : aucune active"}));
}

TEST_F(MacExchange, BroadcastOutsideTheAllowedRangesIsRefused)
{
    TfPrincipale &w = start();
    // A /24 on 10.1.2.x puts the broadcast at 10.1.2.255. That target is refused and logged, and
    // nothing goes out, while the 127.0.x networks of the other tests pass.
    standOn(QStringLiteral("10.1.2.3"));
    w.readers.eMac.setText(QStringLiteral(":02:52:53:00:00:01"));
    w.netsetup.FillCommandFields(QStringLiteral(":37:00:02:00"));
    EXPECT_FALSE(w.netsetup.bSendUDPClick().ok);
    EXPECT_TRUE(debugHas(QStringLiteral("cible réseau refusée : 10.1.2.255"))) << dump().toStdString();
    EXPECT_TRUE(debugStarting(QStringLiteral("udp>")).isEmpty());
}

// Too much data for a protected frame: nothing goes, rather than the plain frame broadcast to
// the whole network.
TEST_F(MacExchange, ACommandTooLongToProtectIsNotBroadcastInPlain)
{
    readersOn(QStringLiteral("127.0.163.2"), 32163, 1);
    TfPrincipale &w = start();
    standOn(QStringLiteral("127.0.163.1"));
    w.links.cbSynchro.setChecked(true);
    const netsetup::UdpTarget target{*netsetup::MacDatagram::MacBytes(QStringLiteral(":02:52:53:00:00:01")), {}};
    engine::Command echo;
    echo.ins = 0xAC;
    echo.p1 = 0x02;
    // 250 bytes of data, two more than the 248 that the log message gives as the most a protected
    // frame can carry.
    echo.data = QByteArray(250, 'e');
    EXPECT_FALSE(w.netsetup.SendUdp(target, echo).ok);
    EXPECT_TRUE(mainHas(QStringLiteral("udp> : commande trop longue pour être protégée (250 octets, 248 au plus) : "
                                       "rien n'est envoyé")))
        << dump().toStdString();
    // Not a single datagram: the command was neither cut nor sent in plain.
    EXPECT_TRUE(debugStarting(QStringLiteral("udp>:")).isEmpty()) << dump().toStdString();
    // Without the protection the same command goes in plain, as the reader expects it then.
    w.links.cbSynchro.setChecked(false);
    // Synchronisation off: frames go unprotected, so the same 250 bytes are sent and answered.
    EXPECT_TRUE(w.netsetup.SendUdp(target, echo).answer.received) << dump().toStdString();
}

TEST_F(MacExchange, NothingGoesWhileACommandWaits)
{
    TfPrincipale &w = start();
    standOn(QStringLiteral("127.0.139.1"));
    w.readers.eMac.setText(QStringLiteral(":02:52:53:00:00:01"));
    w.netsetup.FillCommandFields(QStringLiteral(":37:00:02:00"));
    w.links.send.busy = true; // a command of another button waits for its answer
    EXPECT_FALSE(w.netsetup.bSendUDPClick().received);
    w.links.send.busy = false;
    EXPECT_TRUE(debugHas(QStringLiteral("udp> : une commande attend sa réponse, rien n'est envoyé")));
    EXPECT_TRUE(debugStarting(QStringLiteral("udp>:")).isEmpty());
    // The refusal leaves the button usable.
    EXPECT_TRUE(w.netsetup.bSendUDP.enabled());
}

TEST_F(MacExchange, VerifBroadcastAsksAndCancelStops)
{
    TfPrincipale &w = start();
    standOn(QStringLiteral("127.0.138.1"));
    w.readers.cbBroadcast.setChecked(true);
    w.readers.eMac.setText(QStringLiteral(":02:52:53:00:00:01"));
    w.netsetup.FillCommandFields(QStringLiteral(":37:00:02:00"));
    // The next input query is answered with Cancel.
    dialogs.answerCancel();
    EXPECT_FALSE(w.netsetup.bSendUDPClick().ok);
    const ui::DialogCall *asked = dialogs.last(ui::DialogCall::Type::InputQuery);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->title, QStringLiteral("Broadcast"));
    EXPECT_EQ(asked->text, QStringLiteral("adresse:"));
    // The proposed address is the broadcast of the /24 set by standOn.
    EXPECT_EQ(asked->defaultText, QStringLiteral("127.0.138.255"));
    EXPECT_TRUE(debugStarting(QStringLiteral("udp>")).isEmpty());
    // Cancelling releases the link; it is not left busy.
    EXPECT_FALSE(w.links.busy());
}

// Cancelling the address check leaves everything as it was: the ordinary link stays the
// active one, no UDP mode.
TEST_F(MacExchange, CancelledBroadcastCheckKeepsTheOrdinaryLink)
{
    TfPrincipale &w = start();
    standOn(QStringLiteral("127.0.172.1"));
    // The ordinary link is USB before the attempt, and the assertions below check it still is.
    w.links.setLinkKind(LINK_USB);
    ASSERT_FALSE(w.links.udpMode());
    w.readers.cbBroadcast.setChecked(true);
    w.readers.eMac.setText(QStringLiteral(":02:52:53:00:00:01"));
    w.netsetup.FillCommandFields(QStringLiteral(":37:00:02:00"));
    dialogs.answerCancel();
    EXPECT_FALSE(w.netsetup.bSendUDPClick().received);
    ASSERT_NE(dialogs.last(ui::DialogCall::Type::InputQuery), nullptr);
    EXPECT_FALSE(w.links.udpMode());
    EXPECT_EQ(w.links.linkKind(), LINK_USB);
    EXPECT_TRUE(debugStarting(QStringLiteral("udp>")).isEmpty());
}

// "timeout udp (s)" above the usual window of two seconds: a module that answers after three
// seconds is still heard.
TEST_F(MacExchange, UdpTimeoutLengthensTheExchange)
{
    sim::Fleet &f = readersOn(QStringLiteral("127.0.173.2"), 32173);
    TfPrincipale &w = start();
    standOn(QStringLiteral("127.0.173.1"));
    w.readers.eMac.setText(QStringLiteral(":02:52:53:00:00:01"));
    // In seconds; 5 s covers the simulated 3000 ms delay below.
    w.links.udpTimeout.setValue(5);
    // Reader 1 delays its answer to INS 37 by 3000 ms.
    ASSERT_EQ(f.execute(QStringLiteral("fault 1 delay 3000 on 0x37")), QStringLiteral("ok"));
    w.netsetup.FillCommandFields(QStringLiteral(":37:00:02:00"));
    const engine::Answer a = w.netsetup.bSendUDPClick();
    EXPECT_TRUE(a.ok) << dump().toStdString();
    EXPECT_TRUE(mainHas(QStringLiteral("-réponse udp de 127.0.173.2"))) << dump().toStdString();
}

} // namespace
