// The readerdesk program itself, started offscreen with a private instance name and log
// folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/IniFile.h"
#include "support/Printers.h"
#include "support/Wait.h"

namespace {

// The path is joined at compile time from READERDESK_BIN_DIR, so the tests always run the binary
// built into that directory rather than any readerdesk found on PATH.
QString program()
{
    return QStringLiteral(READERDESK_BIN_DIR "/readerdesk");
}

QProcessEnvironment environment(const QTemporaryDir &dir, const QString &instance)
{
    // The environment starts from the system one so the child still inherits PATH and the library
    // paths. The offscreen platform lets the window open with no display. The instance name and
    // log folder keep each run apart from a desk that is already running.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("READERDESK_INSTANCE", instance);
    env.insert("READERDESK_LOG_DIR", dir.path());
    // The window writes its layout there when it closes, never in the user's own file.
    env.insert("READERDESK_SETTINGS", dir.filePath("readerdesk.ini"));
    return env;
}

QString uniqueInstance(const char *what)
{
    // The name joins this test process's pid and a word per test. Two test runs at once never
    // share an instance, while the two starts inside one test can share one on purpose.
    return QStringLiteral("readerdesk-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(what);
}

QJsonObject readJson(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty object. Its lookups are undefined, so toBool()
    // gives false and toInt() gives 0, and the waitUntil polls keep retrying until the program has
    // written its dump.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Text that is not valid JSON, such as a dump caught half written, also ends as an empty
    // object, because fromJson returns a null document.
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool nonTrivial(const QImage &image)
{
    // A null picture, or one under 400×300, counts as trivial before any pixel is read.
    if (image.isNull() || image.width() < 400 || image.height() < 300)
        return false;
    QSet<QRgb> colours;
    // One pixel in seven is sampled on each axis; for 800×600 that is 115 × 86 samples. A blank or
    // flat window gives only a few distinct colours, so more than 8 are required.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    return colours.size() > 8;
}

} // namespace

TEST(Program, SavesAPictureOfItsWindowAfterTheDeferredInitialisation)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment env = environment(dir, uniqueInstance("shot"));
    const QString picture = dir.filePath("readerdesk.png");
    const QString dump = dir.filePath("readerdesk.json");
    // With the quit flag the program saves its picture and ends by itself, which is the only
    // reason waitForFinished can return here.
    env.insert("READERDESK_SCREENSHOT", picture);
    env.insert("READERDESK_SCREENSHOT_QUIT", "1");
    env.insert("READERDESK_DUMP", dump);
    QProcess desk;
    desk.setProcessEnvironment(env);
    desk.start(program(), {"tech"});
    ASSERT_TRUE(desk.waitForFinished(60000));
    EXPECT_EQ(desk.exitStatus(), QProcess::NormalExit);
    // When the program fails, its standard error is printed with the failure.
    EXPECT_EQ(desk.exitCode(), 0) << desk.readAllStandardError().toStdString();

    EXPECT_TRUE(nonTrivial(QImage(picture)));
    const QJsonObject state = readJson(dump);
    EXPECT_EQ(state["title"].toString(), "readerdesk");
    const QJsonObject controls = state["controls"].toObject();
    // The controls are keyed by object name. A missing control or key gives an empty array, so
    // contains() fails the expectation instead of crashing.
    const QJsonArray mainLog = controls["MainMemo"]["lines"].toArray();
    EXPECT_TRUE(mainLog.contains(QJsonValue("Démarrage de l'application")));
    EXPECT_TRUE(mainLog.contains(QJsonValue(" - mode tech -")));
    EXPECT_TRUE(controls["MemoDebug"]["lines"].toArray().contains(QJsonValue("-init done.")));
    // Each of the three boxes must be usable but left unchecked after the start.
    for (const char *box : {"cbUSB", "cbCom", "cbIP"}) {
        EXPECT_TRUE(controls[box]["enabled"].toBool()) << box;
        EXPECT_FALSE(controls[box]["checked"].toBool()) << box;
    }

    // Closing, it remembered its place for the next start.
    const IniFile settings = IniFile::load(dir.filePath("readerdesk.ini"));
    // The geometry is stored as four comma-separated numbers.
    EXPECT_EQ(settings.value("window", "geometry", QString()).split(u',').size(), 4);
    EXPECT_EQ(settings.value("window", "page.JvPageControl2", QString()), "tsDebug");
}

TEST(Program, ASecondStartBringsTheFirstForwardAndEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Both processes get the same instance name, and that shared name is what lets the second find
    // the first.
    const QString instance = uniqueInstance("single");
    QProcessEnvironment firstEnv = environment(dir, instance);
    const QString firstDump = dir.filePath("first.json");
    firstEnv.insert("READERDESK_DUMP", firstDump);
    QProcess first;
    first.setProcessEnvironment(firstEnv);
    first.start(program(), QStringList{});
    ASSERT_TRUE(first.waitForStarted());
    // The dump appears and changes while the first runs, so it is polled until it says the
    // deferred initialisation is over; only then is the first ready to receive a second start.
    ASSERT_TRUE(testsupport::waitUntil([&] { return readJson(firstDump)["initialised"].toBool(); }, 60000));
    // Before any second start, the count of requests to come forward must still be zero.
    EXPECT_EQ(readJson(firstDump)["raiseRequests"].toInt(), 0);

    QProcessEnvironment secondEnv = environment(dir, instance);
    const QString secondDump = dir.filePath("second.json");
    secondEnv.insert("READERDESK_DUMP", secondDump);
    QProcess second;
    second.setProcessEnvironment(secondEnv);
    // The second start gets the tech argument, yet it must still end cleanly with code 0.
    second.start(program(), {"tech"});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // It never got as far as its deferred initialisation.
    EXPECT_FALSE(QFile::exists(secondDump));
    // The first records the request in its dump at its own pace, so the count is polled; it may
    // change only after the second has already exited.
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return readJson(firstDump)["raiseRequests"].toInt() == 1; }, 30000));

    // The first ends in order on a termination signal.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(60000));
    // On Unix, terminate() sends SIGTERM. A normal exit with code 0 shows the program handled the
    // signal and was not killed by it.
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(Program, VersionNeedsNoDisplayAndOpensNoWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment env = environment(dir, uniqueInstance("version"));
    // No display at all: a window could not open.
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    const QString dump = dir.filePath("version.json");
    env.insert("READERDESK_DUMP", dump);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program(), {"--version"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // The version goes to standard output and begins with "readerdesk 0.".
    EXPECT_TRUE(out.startsWith("readerdesk 0.")) << out.toStdString();
    // No dump means the program ended before its deferred initialisation.
    EXPECT_FALSE(QFile::exists(dump));
}
