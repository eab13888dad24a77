// Devices the user may not open: a serial port whose group the user is not in, a USB reader
// no udev rule opened to the user. The technician gets a line naming the device and the fix
// (the dialout group; the package's udev rule and re-plugging), never a bare failure or a
// silent reader.
#include "WindowFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <grp.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include "links/HidapiBackend.h"
#include "links/UsbLink.h"
#include "readers/Operations.h"
#include "support/Readerctl.h"

namespace {

constexpr uid_t kNobody = 65534;

QString serialRefusal(const QString &path)
{
    return "accès refusé au port série " + path +
           " : l'utilisateur nobody n'est pas membre du groupe dialout ; « sudo adduser nobody dialout », "
           "puis fermer la session et se reconnecter";
}

const QString kUsbRefusal = "accès refusé au lecteur USB /dev/hidraw7 : la règle udev du paquet readerdesk "
                            "(/usr/lib/udev/rules.d/70-readerdesk.rules) l'ouvre à l'utilisateur connecté ; "
                            "installer le paquet, puis débrancher et rebrancher le lecteur";

struct SerialCase {
    const char *name;
    QStringList args; // the port's path is added
};

class SerialPortRefused : public ::testing::TestWithParam<SerialCase> {};

// readerctl run as "nobody" on a pseudo-terminal of group dialout, mode 0660, the way a
// USB-serial adapter appears: the suite runs as root, whom no mode refuses.
TEST_P(SerialPortRefused, NamesThePortAndTheGroupToJoin)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "root is needed to run readerctl as another user";
    const struct group *dialout = ::getgrnam("dialout");
    ASSERT_NE(dialout, nullptr);
    const gid_t dialoutGid = dialout->gr_gid;
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    const QString path = QString::fromLocal8Bit(name);
    ASSERT_EQ(::chown(name, 0, dialoutGid), 0);
    ASSERT_EQ(::chmod(name, 0660), 0);

    QTemporaryDir logs;
    QFile::setPermissions(logs.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther |
                                           QFileDevice::ExeOther);
    testsupport::Readerctl ctl(logs.path());
    ctl.childSetup = [] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(126);
    };
    QStringList args = GetParam().args;
    args << "--com" << path << "--log" << "main";
    const testsupport::CtlResult r = ctl.run(args);
    ::close(master);

    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    // The job's failure, and once in the main log however often the port was tried.
    EXPECT_TRUE(r.err.contains("readerctl : " + serialRefusal(path))) << r.err.toStdString();
    EXPECT_EQ(r.err.count(serialRefusal(path)), 2) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("ne s'ouvre pas")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("ne répond pas")) << r.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Readerctl, SerialPortRefused,
                         ::testing::Values(SerialCase{"ReaderJob", {"version"}},
                                           SerialCase{"Send", {"send", ":37:00:02:00"}}),
                         [](const auto &info) { return std::string(info.param.name); });

// A reader on the bus whose node refuses this user, and that opens once the rule applies.
class GuardedDevice final : public HidDevice {
public:
    HidDeviceInfo info() const override { return {"/dev/hidraw7", 0xC016, 1, "V5 usb", "", 65}; }
    bool writeReport(const QByteArray &) override { return true; }
};

class GuardedBackend final : public HidBackend {
public:
    bool *allowed;
    explicit GuardedBackend(bool *allowed) : allowed(allowed) {}
    std::vector<HidDeviceInfo> enumerate() override { return {GuardedDevice().info()}; }
    std::unique_ptr<HidDevice> open(const HidDeviceInfo &) override
    {
        denied_ = !*allowed;
        return *allowed ? std::make_unique<GuardedDevice>() : nullptr;
    }
    bool openDenied() const override { return denied_; }

private:
    bool denied_ = false;
};

TEST(UsbReaderRefused, SaidOnceUntilItOpensThenAgain)
{
    bool allowed = false;
    UsbLink link(std::make_unique<GuardedBackend>(&allowed));
    QStringList main;
    QObject::connect(&link, &Link::mainLine, [&](const QString &l) { main << l; });
    const HidDeviceInfo reader = link.enumerate().front();

    EXPECT_FALSE(link.openDevice(reader));
    EXPECT_FALSE(link.openDevice(reader)); // the next scan
    EXPECT_EQ(main, QStringList{kUsbRefusal});
    EXPECT_EQ(link.openRefusal(), kUsbRefusal);

    allowed = true; // re-plugged after the rule was installed
    EXPECT_TRUE(link.openDevice(reader));
    EXPECT_TRUE(link.openRefusal().isEmpty());
    allowed = false;
    EXPECT_FALSE(link.openDevice(reader));
    EXPECT_EQ(main, QStringList({kUsbRefusal, kUsbRefusal}));
}

TEST(UsbReaderRefused, OtherOpenFailuresAreNotCalledRefusals)
{
    // hidapi on a node that does not exist: a failure, not a refusal.
    HidapiBackend backend;
    HidDeviceInfo absent;
    absent.path = "/dev/links-test-no-hidraw";
    EXPECT_EQ(backend.open(absent), nullptr);
    EXPECT_FALSE(backend.openDenied());
}

class UsbReaderRefusedJob : public WindowFixture {};

// The job that opens a reader (every readerctl reader job) fails with the refusal, not with
// a time-out of a reader that would not answer.
TEST_F(UsbReaderRefusedJob, FailsWithTheDeviceAndTheFix)
{
    startWindow();
    ASSERT_FALSE(dm->UsbCreated());
    static bool allowed = false;
    dm->hidBackendFactory = [] { return std::make_unique<GuardedBackend>(&allowed); };
    readers::LinkTarget target;
    target.link = LINK_USB;
    const readers::OpenResult opened = form->readers.OpenReader(target);
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.reason, kUsbRefusal);
    EXPECT_EQ(mainLines(kUsbRefusal).size(), 1);
}

} // namespace
