// The rules of the send path, seen on the wire and in the logs: parameter filtering, data,
// when the protection applies, empty parameters, the send without wait, the link kind
// "none", the network guard, the pause after the start byte, response times, AutoAdjust,
// the manual command fields, and an unsolicited frame that ends the wait.
#include "WindowFixture.h"

#include "FakeReader.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cmath>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include "engine/AnswerFrame.h"
#include "platform/NetworkGuard.h"
#include "platform/SerialPorts.h"
#include "protocol/Conversions.h"
#include "support/Wait.h"

namespace {

using testsupport::waitUntil;

// Removes the spaces before QByteArray::fromHex, so that an expected frame can be written as
// spaced hex pairs such as "01 37 00 02 00".
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The plain command frame as the tool builds it (unstuffed, FD through CHK).
QByteArray plainCommand(const QByteArray &body)
{
    // Encodes the body and then unstuffs it. The result is in the same unstuffed form that send()
    // returns, so the two can be compared byte for byte.
    return UnstuffBytes(EncodeFrame(body));
}

// The fixture puts the window on an IP link to a FakeReader. Each test starts with an empty debug
// memo, so debugFrom(0) sees only that test's own lines.
class Wire : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The reader is created before start() because its port is needed to aim the window's
        // socket before ConnectSocket.
        reader = std::make_unique<FakeReader>(QHostAddress("127.0.65.2"));
        TfPrincipale &w = start();
        // The port must be set before ConnectSocket, so that the connection reaches the fake
        // reader.
        dm->WSocket1.setPort(reader->port());
        ASSERT_TRUE(w.links.ConnectSocket("127.0.65.2"));
        // Forcing the IP link kind makes SendCommand write to the socket rather than to a serial
        // port.
        w.links.send.linkKind = LINK_IP;
        // The stand-in answers only the frames it understands; the others time out quickly.
        w.dm.TimerTimeOut.setInterval(200);
        w.shell.MemoDebug.clear();
    }
    void TearDown() override
    {
        reader.reset();
        WindowFixture::TearDown();
    }
    // Sends one command and returns the frame that reached the reader, unstuffed.
    QByteArray send(const QString &ins, const QString &p1, const QString &p2, const QString &p3,
                    const QString &data = {})
    {
        // Only the bytes that arrive after this count are returned. If nothing arrives within 2 s,
        // waitUntil's result is ignored and the comparison fails on whatever was read.
        const qsizetype before = reader->raw.size();
        form->links.SendCommand("1", "FD", ins, p1, p2, p3, data);
        waitUntil([&] { return reader->raw.size() > before; }, 2000);
        return UnstuffBytes(reader->raw.mid(before));
    }
    std::unique_ptr<FakeReader> reader;
};

TEST_F(Wire, HexParametersKeepTheirHexDigitsOnly)
{
    // With the synchro box off, the command goes in clear, so the wire bytes equal the plain
    // frame.
    form->links.cbSynchro.setChecked(false);
    // Non-hex characters are dropped from a parameter: P2 "3x0" becomes "30", which goes out as
    // 0x30 in the frame 01 37 00 30 00.
    EXPECT_EQ(send("37", "0", "3x0", "0"), plainCommand(hex("01 37 00 30 00")));
}

TEST_F(Wire, CommandTooLongToProtectIsNotSent)
{
    // With protection on, a 255-byte payload is refused before anything is written. The refusal
    // shows as one error line, with the frame as it would have gone out in clear, and as a failed
    // lastAnswer.
    form->links.cbSynchro.setChecked(true);
    const int before = int(reader->raw.size());
    form->links.SendCommand("1", "FD", "A9", "0", "0", "255", BytesToColonHex(QByteArray(255, '\x5A')));
    EXPECT_EQ(reader->raw.size(), before) << "nothing reached the reader";
    // The frame as it would have gone out in clear (P3 255 stuffed as FA 05).
    const QStringList errors =
        form->shell.MemoDebug.lines().filter(QStringLiteral("erreur envoi (:FD:01:A9:00:00:FA:05:5A:5A"));
    EXPECT_EQ(errors.size(), 1) << form->shell.MemoDebug.text().toStdString();
    EXPECT_FALSE(form->links.lastAnswer().ok);
    // The next command goes out as usual.
    form->links.cbSynchro.setChecked(false);
    EXPECT_EQ(send("37", "0", "2", "0"), plainCommand(hex("01 37 00 02 00")));
}

TEST_F(Wire, DataComesFromTheDataFieldAndP3StaysAsTyped)
{
    form->links.cbSynchro.setChecked(false);
    // P3 is read as hex and is not recomputed from the data. "16" goes out as 0x10 even though
    // only three data bytes follow.
    EXPECT_EQ(send("A9", "0", "0", "16", ":0A:0B:0C"), plainCommand(hex("01 A9 00 00 10 0A 0B 0C")));
    // Without data only the header goes.
    EXPECT_EQ(send("A9", "0", "0", "16"), plainCommand(hex("01 A9 00 00 10")));
}

// One case of the protection rule: the state of the synchro box, the instruction and P3, and the
// two results expected.
struct ProtectionCase {
    const char *name;
    bool resynchroAuto;
    const char *ins;
    const char *p3;
    // Whether a line starting with ">#> " appears in the debug memo.
    bool protectedLine; // ">#> " logged
    // Whether the bytes on the wire differ from the plain frame.
    bool changedOnWire;
};

class WhenProtected : public Wire, public ::testing::WithParamInterface<ProtectionCase> {};

TEST_P(WhenProtected, FollowsTheSynchroBoxP3AndTheInstruction)
{
    const ProtectionCase &c = GetParam();
    form->links.cbSynchro.setChecked(c.resynchroAuto);
    // Data is sent only when P3 is not "0". The four bytes match the only nonzero P3 used, which
    // is "4".
    const bool withData = QString(c.p3) != "0";
    const QByteArray wire = send(c.ins, "0", "2", c.p3, withData ? ":01:02:03:04" : "");
    // The body is rebuilt by hand from the case's fields. P3 goes through toInt, which agrees with
    // hex for "0" and "4".
    QByteArray body;
    body.append(char(1))
        .append(char(HexToByte(c.ins)))
        .append(char(0))
        .append(char(2))
        .append(char(QString(c.p3).toInt()));
    if (withData)
        body.append(hex("01020304"));
    ASSERT_FALSE(wire.isEmpty());
    // A protected command differs from the plain frame. A command left unchanged matches it
    // exactly.
    EXPECT_EQ(wire != plainCommand(body), c.changedOnWire);
    EXPECT_EQ(!debugFrom(0).filter(QRegularExpression("^>#> ")).isEmpty(), c.protectedLine);
    // The first debug line is always the frame in clear, ">> " followed by the encoded body, even
    // when the wire carries the protected form.
    EXPECT_EQ(debugFrom(0).first(), ">> " + BytesToColonHex(EncodeFrame(body)));
}

// The pairs to note are E0 without data, which is protected because of its instruction, and 37
// with data, which logs ">#> " but reaches the wire unchanged.
INSTANTIATE_TEST_SUITE_P(
    Rules, WhenProtected,
    ::testing::Values(ProtectionCase{"BeepInClear", true, "37", "0", false, false},
                      ProtectionCase{"SynchronisationProtected", true, "E0", "0", true, true},
                      ProtectionCase{"WriteWithDataProtected", true, "A9", "4", true, true},
                      // Below 0x80 the protection leaves the command as it is.
                      ProtectionCase{"LowInstructionWithDataUnchanged", true, "37", "4", true, false},
                      ProtectionCase{"SynchronisationInClearWithoutTheBox", false, "E0", "0", false, false},
                      ProtectionCase{"WriteInClearWithoutTheBox", false, "A9", "4", false, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Wire, EmptyParameterSendsNothingAndLeavesTheSenderFree)
{
    form->dm.TimerTimeOut.setInterval(100);
    // P3 "x" has no hex digit left, so it counts as empty.
    form->links.SendCommand("1", "FD", "37", "0", "2", "x");
    // The only trace is a single debug line. The sender is not left busy, no timeout timer runs
    // and nothing reaches the reader.
    EXPECT_EQ(debugFrom(0), QStringList({"P1 P2 P3 empty 0.2."}));
    EXPECT_FALSE(form->links.send.busy);
    EXPECT_FALSE(form->dm.TimerTimeOut.enabled());
    EXPECT_TRUE(reader->raw.isEmpty());
}

TEST_F(Wire, SendsWithoutWaitStayOneSessionValueApart)
{
    // The two frames are counted through the "->N> " lines of the debug log.
    form->links.cbLogDev.setChecked(true);
    // The session values start from rx (100), not from the stale tx (0). Each frame takes the next
    // value, 100 then 101, and tx is left one past at 102.
    form->dm.receivePath.setRx(100);
    form->dm.receivePath.setTx(0);
    engine::Command write;
    write.ins = 0xA9;
    write.data = hex("01020304");
    ASSERT_TRUE(form->links.SendNoWait(write));
    ASSERT_TRUE(form->links.SendNoWait(write));
    const QStringList counted = debugFrom(0).filter(QRegularExpression("^->\\d+> "));
    ASSERT_EQ(counted.size(), 2);
    EXPECT_TRUE(counted[0].startsWith("->100> :FD:01:A9:")) << counted[0].toStdString();
    EXPECT_TRUE(counted[1].startsWith("->101> :FD:01:A9:")) << counted[1].toStdString();
    EXPECT_EQ(form->dm.receivePath.tx(), 102);
    EXPECT_FALSE(form->links.send.busy);
    // Neither send waits for an answer, yet both frames do reach the reader.
    EXPECT_TRUE(waitUntil([&] { return reader->commands.size() == 2; }));
}

TEST_F(Wire, ResponseTimesAreRecordedWhenAsked)
{
    // With chrono logging on, the beep adds record 0 (INS 0x37, COMTYPE -1, ID 1).
    form->links.cbLogChrono.setChecked(true);
    send("37", "0", "2", "0");
    // Reconnecting adds a record for the connection time. It comes after the send, so it is
    // second.
    ASSERT_TRUE(form->links.ConnectSocket("127.0.65.2"));
    const auto &records = form->dm.JvMemoryData1.records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].mINS, 0x37);
    EXPECT_EQ(records[0].mCOMTYPE, -1);
    EXPECT_EQ(records[0].mID, 1);
    EXPECT_EQ(records[1].mINS, 0xCC); // the connection time
    EXPECT_EQ(form->links.lChrono.caption(), QString::number(form->links.send.chrono) + " ms");
    form->links.cbLogChrono.setChecked(false);
    send("37", "0", "2", "0");
    // Once the box is unchecked, a further send adds no record.
    EXPECT_EQ(records.size(), 2);
}

TEST_F(Wire, ManualCommandFieldsShowTheCommand)
{
    TfPrincipale &w = *form;
    const auto fields = [&] {
        return QStringList({w.netsetup.eIns.text(), w.netsetup.eP1.text(), w.netsetup.eP2.text(),
                            w.netsetup.eP3.text(), w.netsetup.eData2.text(), w.netsetup.frameText.text(),
                            w.netsetup.lCnt.caption()});
    };
    // FillCommandFields splits a colon-hex frame into INS, P1, P2, P3 and data, in upper case.
    // lCnt counts the data bytes, not P3: ":A9:03:00:20:01:02" shows P3 "20" and a count of 2.
    w.netsetup.FillCommandFields(":e0:00:00:00");
    EXPECT_EQ(fields(), QStringList({"E0", "00", "00", "00", "", ":E0:00:00:00", "0"}));
    w.netsetup.FillCommandFields(":A9:03:00:20:01:02");
    EXPECT_EQ(fields(), QStringList({"A9", "03", "00", "20", ":01:02", ":A9:03:00:20:01:02", "2"}));

    // Typing: upper case, two characters at most, data with dashes or without separators.
    w.netsetup.eIns.setText("b1");
    // A one-character P3 is not used yet, so the frame keeps the previous 20.
    w.netsetup.eP3.setText("4");
    EXPECT_EQ(w.netsetup.frameText.text(), ":B1:03:00:20:01:02")
        << "a field of one character waits for the second";
    w.netsetup.eP3.setText("04");
    // Dashes are accepted as byte separators and are shown as colons.
    w.netsetup.eData2.setText("aa-bb-cc-dd");
    EXPECT_EQ(fields(),
              QStringList({"B1", "03", "00", "04", "AA:BB:CC:DD", ":B1:03:00:04:AA:BB:CC:DD", "3"}));
    // Without separators, the digits are taken in pairs: "0A0B" gives two bytes.
    w.netsetup.eData2.setText("0A0B");
    EXPECT_EQ(w.netsetup.frameText.text(), ":B1:03:00:04:0A:0B");
    EXPECT_EQ(w.netsetup.lCnt.caption(), "2");
    EXPECT_TRUE(reader->raw.isEmpty()) << "nothing is sent";
}

// No reader is started here. The window keeps its default reader address, which lies outside the
// allowed ranges.
class Guarded : public WindowFixture {};

TEST_F(Guarded, ReaderAddressOutsideTheAllowedRangesIsNeverContacted)
{
    TfPrincipale &w = start();
    w.links.send.linkKind = LINK_IP;
    // With nothing sent, the command can only end by timeout, so a short interval keeps the test
    // quick.
    w.dm.TimerTimeOut.setInterval(100);
    ASSERT_EQ(w.links.eAddrIpLect.text(), "192.168.111.111");
    // The guard refuses before any connection attempt. The log holds the refusal and "ip non
    // connecté", but no "Connecting socket", and no connection is started.
    w.links.SendCommand("1", "FD", "37", "0", "2", "0");
    const QStringList log = debugFrom(0);
    EXPECT_TRUE(log.contains(NetworkGuard::refusalText("192.168.111.111")));
    EXPECT_TRUE(log.contains("ip non connecté 192.168.111.111"));
    EXPECT_FALSE(log.join('\n').contains("Connecting socket"));
    // The refused send still ends the way a missing answer does, with a timeout line in the debug
    // memo and in the main memo.
    EXPECT_EQ(log.last(), "-TIMEOUT lect:-1");
    EXPECT_EQ(mainFrom(0).last(), "->IP : pas de réponse");
    EXPECT_EQ(w.dm.WSocket1.connectionsStarted(), 0);
}

TEST_F(Guarded, ASendWithoutWaitThatDoesNotGoOutKeepsTheSession)
{
    TfPrincipale &w = start();
    w.links.setLinkKind(LINK_IP);
    w.dm.receivePath.setRx(5);
    w.dm.receivePath.setTx(5);
    engine::Command beep;
    beep.ins = 0x37;
    beep.p2 = 2;
    // SendNoWait reports false when the frame cannot go out, and tx stays at 5. A session value is
    // used up only when a frame actually leaves.
    EXPECT_FALSE(w.links.SendNoWait(beep));
    EXPECT_EQ(w.dm.receivePath.tx(), 5) << "the reader never saw the frame";
    EXPECT_TRUE(debugFrom(0).contains("ip non connecté 192.168.111.111"));
    EXPECT_EQ(w.dm.WSocket1.connectionsStarted(), 0);
}

// A pseudo-terminal that the test reads piece by piece.
struct PtyPeer {
    // The master side of the pair, owned by the peer and closed in the destructor.
    int master = -1;
    QString path;
    // Each read is kept as its own piece, so a test can see that the start byte arrived alone.
    QList<QByteArray> pieces;
    std::unique_ptr<QSocketNotifier> notifier;
    PtyPeer()
    {
        int slave = -1;
        char name[128] = {};
        // If openpty fails, path stays empty, and the tests check for that first.
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return;
        ::close(slave);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        path = QString::fromLocal8Bit(name);
        // Reads happen through the Qt event loop, so pieces fill only while a test is waiting, for
        // example in waitUntil.
        notifier = std::make_unique<QSocketNotifier>(master, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] {
            char buffer[512];
            // On a non-blocking master, a read with nothing ready returns -1, and such results are
            // skipped.
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
                pieces << QByteArray(buffer, int(n));
        });
    }
    ~PtyPeer()
    {
        // The notifier is destroyed before the descriptor is closed, so it never watches a closed
        // descriptor.
        notifier.reset();
        if (master >= 0)
            ::close(master);
    }
    QByteArray all() const
    {
        QByteArray out;
        for (const QByteArray &p : pieces)
            out += p;
        return out;
    }
};

class Serial : public WindowFixture {};

TEST_F(Serial, StartByteGoesOutAloneBeforeThePause)
{
    PtyPeer peer;
    ASSERT_FALSE(peer.path.isEmpty());
    TfPrincipale &w = start();
    // numberFor gives the pseudo-terminal a COM number. That number is both the port to open and
    // the link kind.
    const int n = SerialPorts::numberFor(peer.path);
    ASSERT_TRUE(w.links.OpenSerialPort(n));
    w.links.send.linkKind = n;
    w.links.cbSynchro.setChecked(false);
    // A long wait of 150 after the start byte lets the peer read 0xFD as a piece of its own before
    // the rest arrives.
    w.links.eWait1.setValue(150);
    w.dm.TimerTimeOut.setInterval(400);
    w.links.SendCommand("1", "FD", "37", "0", "2", "0");
    const QByteArray frame = EncodeFrame(hex("01 37 00 02 00"));
    // The peer sees the stuffed frame exactly as encoded, unlike Wire::send, which unstuffs.
    ASSERT_TRUE(waitUntil([&] { return peer.all().size() >= frame.size(); }));
    EXPECT_EQ(peer.pieces.first(), QByteArray(1, char(0xFD)));
    EXPECT_EQ(peer.all(), frame);
    // No reader answers, so the send ends with the serial link's timeout text, which names the COM
    // number.
    EXPECT_EQ(mainFrom(0).last(), QStringLiteral("->com%1 : pas de réponse / aucun lecteur trouvé").arg(n));
}

TEST_F(Serial, WithNoLinkChosenTheOpenSerialPortIsUsed)
{
    PtyPeer peer;
    ASSERT_FALSE(peer.path.isEmpty());
    TfPrincipale &w = start();
    const int n = SerialPorts::numberFor(peer.path);
    ASSERT_TRUE(w.links.OpenSerialPort(n));
    // With LINK_NONE, the frame still goes out on the serial port that is already open.
    w.links.send.linkKind = LINK_NONE;
    w.links.cbSynchro.setChecked(false);
    w.dm.TimerTimeOut.setInterval(100);
    w.links.SendCommand("1", "FD", "37", "0", "2", "0");
    ASSERT_TRUE(waitUntil([&] { return !peer.all().isEmpty(); }));
    EXPECT_EQ(peer.all(), EncodeFrame(hex("01 37 00 02 00")));
    EXPECT_EQ(mainFrom(0).last(), QStringLiteral("->com%1 : pas de réponse / aucun lecteur trouvé").arg(n));
    // This case logs lect:-2 in its timeout line, where a refused IP send logs -1.
    EXPECT_EQ(debugFrom(0).last(), "-TIMEOUT lect:-2");
}

// This fixture talks to the virtual readers started by startReaders, over IP, with the synchro box
// off.
class WithReader : public WindowFixture {
protected:
    void open(const QString &address)
    {
        startReaders(address);
        TfPrincipale &w = start();
        ASSERT_TRUE(w.links.ConnectSocket(address));
        w.links.send.linkKind = LINK_IP;
        w.links.cbSynchro.setChecked(false);
    }
};

TEST_F(WithReader, AutoAdjustFollowsAnswersOfAHundredMilliseconds)
{
    open("127.0.65.3");
    TfPrincipale &w = *form;
    w.links.cbAutoAdj.setChecked(true);
    w.shell.mode.advanced = true;
    for (int i = 0; i < 4; ++i) {
        // The delay is set again before each of the four commands, so every answer takes at least
        // 100 ms.
        ASSERT_EQ(fleet->execute("fault 1 delay 100"), "ok");
        w.links.SendCommand("1", "FD", "37", "0", "2", "0");
        ASSERT_TRUE(w.links.lastAnswer().ok);
    }
    // At least 100 ms each, a little more on a busy machine: the waits follow the longest
    // answer (max x 25 / 900 and max x 20 / 900 + 25, rounded half to even; 3 and 27 at 100 ms).
    const int max = w.links.send.chronoMax;
    ASSERT_GE(max, 100);
    // std::nearbyint rounds half to even in the default rounding mode. At a max of 100: 100×25/900
    // = 2.78 gives 3, and 100×20/900 = 2.22 gives 2, plus 25 makes 27.
    const int wait2 = int(std::nearbyint(max * 25.0 / 900.0));
    const int wait3 = int(std::nearbyint(max * 20.0 / 900.0)) + 25;
    // Up to 112 the values stay the same (112×20/900 = 2.49 gives 2). At 113, 113×20/900 = 2.51
    // gives 3, so wait3 would become 28.
    if (max < 112) {
        EXPECT_EQ(wait2, 3);
        EXPECT_EQ(wait3, 27);
    }
    EXPECT_EQ(w.links.eWait2.value(), wait2);
    EXPECT_EQ(w.links.eWait3.value(), wait3);
    const QString line = QStringLiteral("Chrono:%1;max:%2;wait2:%3;wait3:%4")
                             .arg(w.links.send.chrono)
                             .arg(max)
                             .arg(wait2)
                             .arg(wait3);
    EXPECT_EQ(debugFrom(0).filter(QRegularExpression("^Chrono:")).last(), line)
        << "straight into the memo, without time stamp";
}

TEST_F(WithReader, AnUnsolicitedFrameDoesNotEndTheWaitNorDecideTheOutcome)
{
    open("127.0.65.4");
    TfPrincipale &w = *form;
    // The reader answers after 300 ms. The injected frame arrives at about 50 ms, while
    // SendCommand is still waiting.
    ASSERT_EQ(fleet->execute("fault 1 delay 300"), "ok");
    // A card removed event from another reader arrives while the command waits.
    QTimer::singleShot(50, [&] {
        // The frame is built with a fixed seed, so it is the same on every run.
        SeededRandom random(1);
        w.dm.ParseIncoming(BuildAnswerFrame(3, 0x17, hex("01020304"), 0x90, false, 0, {}, random));
    });
    // SendCommand blocks, but it runs the event loop, so the single-shot timer fires during the
    // wait.
    const engine::Answer a = w.links.SendCommand("1", "FD", "AC", "0", "0", "2", ":0A:0B");
    // A chrono of at least 250 ms shows that the wait did not end when the injected frame arrived.
    EXPECT_GE(w.links.send.chrono, 250) << "the wait went on until the answer itself";
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.data, hex("0A0B"));
    EXPECT_EQ(AnswerFrame(a.frame).ins(), 0xAC);
    // The event was dispatched on its own.
    EXPECT_EQ(w.shell.MainMemo.lines().count("retrait carte"), 1);
    // The event was handled on its own and nothing was left in the receive queue.
    EXPECT_TRUE(w.dm.receivePath.queue().isEmpty());
}

TEST_F(WithReader, AFailedCommandStaysFailedWhenAnEventWithSuccessFollowsIt)
{
    // The answer (0x62 to a write) and a card event with 0x90 come in one packet.
    open("127.0.65.5");
    TfPrincipale &w = *form;
    // Both frames come in one ParseIncoming call. The failed write answer comes first and the
    // success event follows it.
    QTimer::singleShot(20, [&] {
        SeededRandom random(1);
        w.dm.ParseIncoming(BuildAnswerFrame(1, 0xA9, {}, 0x62, false, 0, {}, random) +
                           BuildAnswerFrame(1, 0x16, hex("0102030405060708"), 0x90, false, 0, {}, random));
    });
    // The reader itself never answers, so the injected 0x62 is the only answer to the write.
    ASSERT_EQ(fleet->execute("fault 1 noanswer"), "ok");
    // A wait of 1000 ms leaves ample room for the frame injected at 20 ms.
    w.dm.TimerTimeOut.setInterval(1000);
    const engine::Answer a = w.links.SendCommand("1", "FD", "A9", "0", "0", "4", ":01:02:03:04");
    EXPECT_TRUE(a.received);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.status, 0x62);
    EXPECT_FALSE(w.links.lastAnswer().ok);
    EXPECT_EQ(w.shell.MainMemo.lines().count("Erreur écriture configuration"), 1);
}

} // namespace
