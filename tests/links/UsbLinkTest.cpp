// The USB link: output reports of 65 bytes padded with 0xFF, input reports with the padding
// dropped, refused reports, a reader unplugged, over the virtual reader's bridge protocol
// (served here by a small in-test bridge) and over an in-test HID backend.
#include <gtest/gtest.h>

#include "support/Printers.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>

#include "links/BridgeHidBackend.h"
#include "links/HidapiBackend.h"
#include "links/UsbLink.h"
#include "protocol/Codec.h"
#include "protocol/HidBridgeProtocol.h"
#include "support/Wait.h"

namespace {

using testsupport::waitUntil;

QByteArray hex(const char *text)
{
    // Spaces are removed first so that tests can write the bytes spaced out.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The reader side of the bridge, reduced to what these tests need.
class FakeBridge : public QObject {
public:
    FakeBridge()
    {
        // Together with the process id, the counter gives every bridge its own server name, so
        // fixtures in one run and parallel runs never share a socket.
        static int counter = 0;
        name =
            QStringLiteral("links-test-bridge-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        // Clears a server left under the same name by an earlier run, which would otherwise make
        // listen fail.
        QLocalServer::removeServer(name);
        server.listen(name);
        connect(&server, &QLocalServer::newConnection, this, [this] {
            // Only the latest connection is kept; the link connects once per bridge in these
            // tests.
            peer = server.nextPendingConnection();
            connect(peer, &QLocalSocket::readyRead, this, [this] {
                buffer += peer->readAll();
                // takeMessage removes each complete message from the buffer; a partial one stays
                // there for the next readyRead.
                while (auto m = HidBridge::takeMessage(buffer))
                    messages << *m;
            });
            // Devices plugged before the link connected are announced as soon as it does.
            for (const QJsonObject &d : devices)
                send(HidBridge::kArrived, QJsonDocument(d).toJson(QJsonDocument::Compact));
        });
    }
    // Records the device so that a later connection announces it, and announces it at once when a
    // link is already connected.
    void plug(const QString &path, int vendor = 0xC016, int reportLength = 65)
    {
        QJsonObject d{{"path", path},
                      {"vendorId", vendor},
                      {"productId", 0x0001},
                      {"productName", "V5 usb"},
                      {"serialNumber", "S-" + path},
                      {"outputReportLength", reportLength}};
        devices << d;
        if (peer)
            send(HidBridge::kArrived, QJsonDocument(d).toJson(QJsonDocument::Compact));
    }
    // Only sends the removal; the device stays in devices, so a new connection would announce it
    // again.
    void unplug(const QString &path) { send(HidBridge::kRemoved, path.toUtf8()); }
    void input(const QString &path, const QByteArray &payload)
    {
        send(HidBridge::kInput, HidBridge::withPath(path.toUtf8(), payload));
    }
    // Needs a connected peer: callers wait for one first, or plug before any link connects.
    void send(char type, const QByteArray &payload)
    {
        peer->write(HidBridge::message(type, payload));
        peer->flush();
    }
    // The bridge's view of what the link wrote: the report of each write message with its device
    // path stripped, in order of arrival.
    QList<QByteArray> writes() const
    {
        QList<QByteArray> out;
        for (const auto &m : messages)
            if (m.type == HidBridge::kWrite)
                out << HidBridge::splitPath(m.payload).second;
        return out;
    }

    QString name;
    QLocalServer server;
    QLocalSocket *peer = nullptr;
    QByteArray buffer;
    QList<HidBridge::Message> messages;
    QList<QJsonObject> devices;
};

struct BridgeFixture : ::testing::Test {
    FakeBridge bridge;
    std::unique_ptr<UsbLink> link;
    QStringList debug, main;
    QByteArray received;

    // vr1 is plugged before the link exists so that it is announced on connection; the arrival is
    // asynchronous, hence the wait before the first device is opened.
    void SetUp() override
    {
        bridge.plug("vr1");
        link = std::make_unique<UsbLink>(std::make_unique<BridgeHidBackend>(bridge.name));
        QObject::connect(link.get(), &Link::debugLine, [this](const QString &l) { debug << l; });
        QObject::connect(link.get(), &Link::mainLine, [this](const QString &l) { main << l; });
        QObject::connect(link.get(), &Link::received, [this](const QByteArray &b) { received += b; });
        ASSERT_TRUE(waitUntil([&] { return !link->enumerate().empty(); }));
        ASSERT_TRUE(link->openDevice(link->enumerate().front()));
    }
};

TEST_F(BridgeFixture, DeviceAnnouncedByTheBridge)
{
    const auto devices = link->enumerate();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices.front().vendorId, 0xC016);
    EXPECT_EQ(devices.front().productName, "V5 usb");
    EXPECT_EQ(devices.front().outputReportLength, 65);
    EXPECT_TRUE(link->isOpen());
    ASSERT_TRUE(waitUntil([&] { return !bridge.messages.isEmpty(); }));
    // Opening the device is the first thing the link asks of the bridge.
    EXPECT_EQ(bridge.messages.first().type, HidBridge::kOpen);
}

TEST_F(BridgeFixture, FrameOfTwentyBytesGoesOutAsOneReportPaddedWithFF)
{
    const QByteArray frame = hex("FD 01 A9 00 00 0D 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 33");
    ASSERT_EQ(frame.size(), 20);
    EXPECT_TRUE(link->write(frame, {}).written);
    ASSERT_TRUE(waitUntil([&] { return bridge.writes().size() == 1; }));
    const QByteArray report = bridge.writes().first();
    ASSERT_EQ(report.size(), 65);
    // One zero byte, the 20 frame bytes and 44 bytes of 0xFF make up the 65 bytes of the report.
    EXPECT_EQ(report, QByteArray(1, '\0') + frame + QByteArray(44, char(0xFF)));
}

TEST_F(BridgeFixture, LongFrameIsSpreadOverReportsWithAPauseAfterEach)
{
    const QByteArray frame = QByteArray(100, '\x11');
    QList<int> pauses;
    WriteContext context;
    context.delay = [&](int ms) { pauses << ms; };
    context.pauseAfterEachReport = 7;
    context.pauseAfterStartByte = 99; // means nothing on this link
    context.pauseAfterWrite = 98;
    link->write(frame, context);
    // 100 bytes at 64 per report give two reports, with one 7 ms pause after each; the other two
    // pauses are never requested.
    EXPECT_EQ(pauses, QList<int>({7, 7}));
    ASSERT_TRUE(waitUntil([&] { return bridge.writes().size() == 2; }));
    EXPECT_EQ(bridge.writes()[0], QByteArray(1, '\0') + frame.left(64));
    // The second report holds the last 36 bytes: 1 + 36 + 28 bytes of 0xFF make 65.
    EXPECT_EQ(bridge.writes()[1], QByteArray(1, '\0') + frame.mid(64) + QByteArray(28, char(0xFF)));
}

TEST_F(BridgeFixture, InputReportsLoseTheirPadding)
{
    const QByteArray answer = EncodeFrame(hex("01 37 00 90"));
    // The input reports here are 64 bytes, filled with 0xFF after the answer.
    bridge.input("vr1", answer + QByteArray(64 - answer.size(), char(0xFF)));
    // A frame split over two reports.
    const QByteArray version = EncodeFrame(hex("01 15 04 56 35 2E 32 90"));
    bridge.input("vr1", version.left(5) + QByteArray(59, char(0xFF)));
    bridge.input("vr1", version.mid(5) + QByteArray(64 - version.size() + 5, char(0xFF)));
    // dropPadding removes every 0xFF byte, so the two halves of the split frame join with nothing
    // between them.
    ASSERT_TRUE(waitUntil([&] { return received.size() >= answer.size() + version.size(); }));
    EXPECT_EQ(received, answer + version);
}

TEST_F(BridgeFixture, UnpluggedReaderIsFreedAndNothingMoreIsWritten)
{
    QSignalSpy failed(link.get(), &UsbLink::deviceFailed);
    QSignalSpy removed(link.get(), &UsbLink::deviceRemoved);
    bridge.unplug("vr1");
    // The removal surfaces as deviceFailed for the open device and as a single deviceRemoved.
    ASSERT_TRUE(failed.wait(2000));
    EXPECT_FALSE(link->isOpen());
    EXPECT_EQ(removed.size(), 1);
    EXPECT_TRUE(link->enumerate().empty());
    EXPECT_FALSE(link->write(hex("FD 01 37 00 02 00 C5"), {}).written);
    EXPECT_TRUE(bridge.writes().isEmpty());
    // With no device left, timeoutMessage reports that no reader was found.
    EXPECT_EQ(link->timeoutMessage(), "->usb : pas de réponse / aucun lecteur trouvé");
}

TEST_F(BridgeFixture, ReaderUnpluggedDuringThePauseDropsTheRestOfTheFrame)
{
    WriteContext context;
    context.pauseAfterEachReport = 5;
    // The first pause comes after the first report; it unplugs the reader there and waits up to 2
    // s for the link to close, so the second report meets a removed device.
    context.delay = [&](int) {
        if (bridge.writes().isEmpty()) {
            bridge.unplug("vr1");
            waitUntil([&] { return !link->isOpen(); }, 2000);
        }
    };
    EXPECT_FALSE(link->write(QByteArray(100, '\x11'), context).written);
    // A write lost to removal goes only to the debug log; unlike a refused report, nothing reaches
    // the main log.
    EXPECT_EQ(debug, QStringList({"-Hid: erreur ecriture usb - device removed"}));
    EXPECT_TRUE(main.isEmpty());
}

TEST(UsbLink, ArrivalOfASecondReaderIsAnnounced)
{
    FakeBridge bridge;
    UsbLink link(std::make_unique<BridgeHidBackend>(bridge.name));
    QSignalSpy arrived(&link, &UsbLink::deviceArrived);
    // The link connects asynchronously; vr2 is plugged only once it has, so it arrives as a live
    // announcement.
    ASSERT_TRUE(waitUntil([&] { return bridge.peer != nullptr; }));
    bridge.plug("vr2", 0x1234);
    ASSERT_TRUE(arrived.wait(2000));
    EXPECT_EQ(arrived.first().first().value<HidDeviceInfo>().path, "vr2");
    EXPECT_EQ(link.enumerate().size(), 1u);
}

// An in-test backend whose device refuses chosen reports.
class RefusingDevice : public HidDevice {
public:
    // Keeps every report handed to the device, whether accepted or refused.
    QList<QByteArray> written;
    // Indexes of the writes to refuse, counted from 0.
    QList<int> refuse;
    HidDeviceInfo info() const override { return {"fake", 0xC016, 1, "V5", "", 65}; }
    bool writeReport(const QByteArray &report) override
    {
        // The index is the count before this write, so refuse {0} fails the first report only;
        // that report is still recorded.
        const bool ok = !refuse.contains(int(written.size()));
        written << report;
        return ok;
    }
};

class OneDeviceBackend : public HidBackend {
public:
    RefusingDevice *last = nullptr;
    QList<int> refuse;
    // Always one device, described by RefusingDevice's own info.
    std::vector<HidDeviceInfo> enumerate() override { return {RefusingDevice().info()}; }
    // Each open makes a fresh device carrying the backend's refuse list; last points at it while
    // the link owns it.
    std::unique_ptr<HidDevice> open(const HidDeviceInfo &) override
    {
        auto d = std::make_unique<RefusingDevice>();
        d->refuse = refuse;
        last = d.get();
        return d;
    }
};

// listage feeds WriteContext::listageRunning; main is the main log that the write should leave.
struct RefusedCase {
    bool listage;
    QStringList main;
};

class RefusedReport : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedReport, IsReportedAndTheNextReportIsStillWritten)
{
    auto backend = std::make_unique<OneDeviceBackend>();
    backend->refuse = {0};
    // Kept before the move, since afterwards the link owns the backend.
    OneDeviceBackend *b = backend.get();
    UsbLink link(std::move(backend));
    QStringList debug, main;
    QObject::connect(&link, &Link::debugLine, [&](const QString &l) { debug << l; });
    QObject::connect(&link, &Link::mainLine, [&](const QString &l) { main << l; });
    ASSERT_TRUE(link.openDevice(link.enumerate().front()));
    WriteContext context;
    context.listageRunning = GetParam().listage;
    EXPECT_FALSE(link.write(QByteArray(100, '\x22'), context).written);
    // 100 bytes give two reports; the first is refused and the second is still written, yet the
    // whole write reports failure.
    EXPECT_EQ(b->last->written.size(), 2);
    EXPECT_EQ(debug, QStringList({"-Hid: erreur ecriture usb - nbr write=0"}));
    // While a listage runs, the refusal stays out of the main log; otherwise "Erreur ecriture usb"
    // is shown there.
    EXPECT_EQ(main, GetParam().main);
}

INSTANTIATE_TEST_SUITE_P(Listage, RefusedReport,
                         ::testing::Values(RefusedCase{false, {"Erreur ecriture usb"}},
                                           RefusedCase{true, {}}));

TEST(HidapiBackend, OutputReportLengthFromTheDescriptor)
{
    // Vendor page, 64-byte input and output reports without report numbers.
    const QByteArray plain = hex("06 00 FF 09 01 A1 01 15 00 26 FF 00 75 08 95 40 09 01 81 02"
                                 " 95 40 09 01 91 02 C0");
    // The result is one more than the longest output report in bytes: 64 gives 65, and 32 gives 33
    // below.
    EXPECT_EQ(HidapiBackend::outputReportLength(plain), 65);
    // Two numbered output reports of 8 and 32 bytes: the longest counts.
    const QByteArray numbered = hex("06 00 FF 09 01 A1 01 75 08 85 01 95 08 91 02 85 02 95 20 91 02 C0");
    EXPECT_EQ(HidapiBackend::outputReportLength(numbered), 33);
    // A descriptor with input reports only gives 0.
    EXPECT_EQ(HidapiBackend::outputReportLength(hex("06 00 FF 09 01 A1 01 75 08 95 40 81 02 C0")), 0);
    // A cut descriptor is read as far as it goes.
    EXPECT_EQ(HidapiBackend::outputReportLength(hex("75 08 95 10 91 02 26 FF")), 17);
}

TEST(HidapiBackend, EnumeratesWithoutDevicesAndOpensNothingUnknown)
{
    // The workstation's HID devices, whatever they are (often none in a container).
    HidapiBackend backend;
    // Checks only what holds on any machine: each enumerated device has a path.
    const std::vector<HidDeviceInfo> devices = backend.enumerate();
    for (const HidDeviceInfo &d : devices)
        EXPECT_FALSE(d.path.isEmpty());
    HidDeviceInfo absent;
    absent.path = "/dev/links-test-no-hidraw";
    EXPECT_EQ(backend.open(absent), nullptr);
}

TEST(UsbLink, CutIntoReports)
{
    // An empty frame gives no report at all, not one padded report.
    EXPECT_TRUE(UsbLink::cutIntoReports({}, 65).isEmpty());
    const auto one = UsbLink::cutIntoReports(QByteArray(64, 'a'), 65);
    ASSERT_EQ(one.size(), 1);
    // 64 bytes exactly fill the payload of a 65-byte report, so there is no padding.
    EXPECT_EQ(one.first(), QByteArray(1, '\0') + QByteArray(64, 'a'));
    const auto small = UsbLink::cutIntoReports(QByteArray(10, 'b'), 9);
    ASSERT_EQ(small.size(), 2);
    // Reports of 9 bytes carry 8: the 10 bytes split as 8 and 2, and the second report is filled
    // with 6 bytes of 0xFF.
    EXPECT_EQ(small[1], QByteArray(1, '\0') + "bb" + QByteArray(6, char(0xFF)));
    // Inner 0xFF bytes are dropped too, not only trailing ones.
    EXPECT_EQ(UsbLink::dropPadding(hex("FD FF 01 FF FF")), hex("FD 01"));
}

} // namespace
