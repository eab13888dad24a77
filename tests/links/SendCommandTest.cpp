// SendCommand over the three links against the virtual reader, with the protection on and
// off: the frames logged, the answers queued, the time-out messages per link.
#include "WindowFixture.h"

#include <QCoreApplication>

#include "platform/NetworkGuard.h"
#include "platform/SerialPorts.h"
#include "protocol/Codec.h"
#include "protocol/Conversions.h"
#include "support/Wait.h"

namespace {

using testsupport::waitUntil;

// The three links the window can send a command over.
enum class Via { Ip, Serial, Usb };

struct LinkCase {
    const char *name;
    Via via;
    bool protection;
    // Each case has its own address so the cases can run in parallel without sharing a reader.
    const char *address;
};

class OverEachLink : public WindowFixture, public ::testing::WithParamInterface<LinkCase> {
protected:
    // A reader reachable over the case's link, the window started and the link chosen.
    void open()
    {
        const LinkCase &c = GetParam();
        // The process id keeps the USB bridge name apart from other test processes running at the
        // same time.
        const QString usbName = QStringLiteral("links-window-usb-%1").arg(QCoreApplication::applicationPid());
        startReaders(c.address, [&](sim::FleetOptions &o) {
            // Only the host that matches the case's link is enabled on the virtual reader.
            o.host.pty = c.via == Via::Serial;
            o.host.usb = c.via == Via::Usb;
            o.host.ip = c.via == Via::Ip;
            if (c.via == Via::Usb)
                o.usbName = usbName;
        });
        if (c.via == Via::Serial)
            settings.extraSerialPorts = {fleet->reader(1)->ptyPath()};
        if (c.via == Via::Usb)
            settings.hidBridge = usbName;
        TfPrincipale &w = start();
        w.links.cbSynchro.setChecked(c.protection);
        switch (c.via) {
        case Via::Ip:
            ASSERT_TRUE(w.links.ConnectSocket(c.address));
            w.links.send.linkKind = LINK_IP;
            break;
        case Via::Serial: {
            // The port number found for the pty path also serves as linkKind, and it appears in
            // the serial time-out messages.
            const int n = SerialPorts::numberFor(fleet->reader(1)->ptyPath());
            ASSERT_TRUE(w.links.OpenSerialPort(n));
            w.links.send.linkKind = n;
            break;
        }
        case Via::Usb:
            w.links.cbUSB.click();
            // USB detection comes asynchronously, so the test waits for the detection line in the
            // main log before checking the attachment.
            ASSERT_GE(waitForMain(QStringLiteral("->Lecteur Orvel détecté : Reader V5.74 Mifare")), 0)
                << mainFrom(0).join('\n').toStdString() << debugFrom(0).join('\n').toStdString();
            ASSERT_TRUE(w.links.UsbReaderAttached());
            w.links.send.linkKind = LINK_USB;
            break;
        }
        // Only with protection on is the session set up first, so that protected frames carry a
        // valid session value.
        if (c.protection)
            synchronised();
        // The debug log is cleared so that debugFrom(0) starts with the command's own frames.
        w.shell.MemoDebug.clear();
    }
};

TEST_P(OverEachLink, CommandAndAnswer)
{
    open();
    if (HasFatalFailure())
        return;
    TfPrincipale &w = *form;
    // The data bytes include FD and FF, which must be stuffed on the way out and come back
    // unstuffed in the answer.
    const engine::Answer answer = w.links.SendCommand(
        QStringLiteral("1"), QStringLiteral("FD"), QStringLiteral("AC"), QStringLiteral("0"),
        QStringLiteral("0"), QStringLiteral("4"), QStringLiteral(":01:02:FD:FF"));
    EXPECT_EQ(w.dm.receivePath.lastStatus(), 0x90);
    EXPECT_TRUE(w.links.lastAnswer().ok) << debugFrom(0).join(QLatin1Char(10)).toStdString();
    EXPECT_FALSE(w.links.send.busy);
    // The dispatcher took the answer; the command has its data.
    EXPECT_TRUE(w.dm.receivePath.queue().isEmpty());
    EXPECT_EQ(answer.data, QByteArray::fromHex("0102FDFF"));

    // The log: the plain frame first (stuffed: FD and FF travel as FA 03 and FA 05), the
    // protected one when the protection applies, then the answer.
    const QStringList log = debugFrom(0);
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[0], ">> " + BytesToColonHex(EncodeFrame(QByteArray::fromHex("01AC0000040102FDFF"))));
    // The frame is spelled out byte by byte so that the stuffing is checked directly, not just as
    // whatever EncodeFrame produces.
    EXPECT_EQ(log[0],
              QStringLiteral(">> :FD:01:AC:00:00:04:01:02:FA:03:FA:05:") +
                  BytesToHex(QByteArray(1, char(FrameChecksum(QByteArray::fromHex("01AC0000040102FDFF"))))));
    if (GetParam().protection) {
        ASSERT_EQ(log.size(), 3);
        EXPECT_TRUE(log[1].startsWith(">#> :FD:01:AC:00:00:0E:")) << log[1].toStdString(); // 6 + 8 bytes
    } else {
        ASSERT_EQ(log.size(), 2);
    }
    // The answer is logged unstuffed: FD and FF appear as themselves, followed by status 90.
    EXPECT_TRUE(log.last().startsWith("<< :FD:01:AC:04:01:02:FD:FF:90:")) << log.last().toStdString();
    EXPECT_TRUE(w.links.lChrono.caption().endsWith(" ms"));
}

TEST_P(OverEachLink, NoAnswerEndsWithTheTimeOutMessageOfTheLink)
{
    open();
    if (HasFatalFailure())
        return;
    TfPrincipale &w = *form;
    // The virtual reader stops answering. A 200 ms time-out keeps the wait short.
    ASSERT_EQ(fleet->execute(QStringLiteral("fault 1 noanswer")), "ok");
    w.dm.TimerTimeOut.setInterval(200);
    const int main = mainCount();
    w.links.SendCommand(QStringLiteral("1"), QStringLiteral("FD"), QStringLiteral("37"), QStringLiteral("0"),
                        QStringLiteral("2"), QStringLiteral("0"));
    QString expected;
    switch (GetParam().via) {
    case Via::Ip:
        expected = QStringLiteral("->IP : pas de réponse");
        break;
    case Via::Serial:
        expected =
            QStringLiteral("->com%1 : pas de réponse / aucun lecteur trouvé").arg(w.links.send.linkKind);
        break;
    case Via::Usb:
        expected = QStringLiteral("->usb : pas de réponse / aucun lecteur trouvé");
        break;
    }
    // Exactly one main-log line is expected, and its wording depends on the link.
    EXPECT_EQ(mainFrom(main), QStringList({expected}));
    EXPECT_EQ(debugFrom(0).last(), QStringLiteral("-TIMEOUT lect:%1").arg(w.links.send.linkKind));
    EXPECT_TRUE(w.dm.receivePath.queue().isEmpty());
    EXPECT_FALSE(w.links.send.busy);
    // After the time-out, the send is no longer busy and the timer is stopped, so the next command
    // can go out.
    EXPECT_FALSE(w.dm.TimerTimeOut.enabled());
}

// Six cases: each link with protection on and off.
INSTANTIATE_TEST_SUITE_P(Links, OverEachLink,
                         ::testing::Values(LinkCase{"IpProtected", Via::Ip, true, "127.0.63.2"},
                                           LinkCase{"IpClear", Via::Ip, false, "127.0.63.3"},
                                           LinkCase{"SerialProtected", Via::Serial, true, "127.0.63.4"},
                                           LinkCase{"SerialClear", Via::Serial, false, "127.0.63.5"},
                                           LinkCase{"UsbProtected", Via::Usb, true, "127.0.63.6"},
                                           LinkCase{"UsbClear", Via::Usb, false, "127.0.63.7"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
