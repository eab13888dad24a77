// The saved logs: written for the user alone (they hold the site's addresses), and a folder
// that a long run cannot fill without end.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "shell/LogFile.h"

namespace {

TEST(LogFolder, SavedLogsAreForTheUserAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const mode_t before = umask(022);
    const QString path = dir.filePath(QStringLiteral("log120000.txt"));
    EXPECT_TRUE(SaveLinesToFile(path, {QStringLiteral("->connexion 192.168.1.20")}).isEmpty());
    LogFileMirror mirror;
    const QString followed = dir.filePath(QStringLiteral("log120001.txt"));
    mirror.rewrite(followed, {QStringLiteral("a")});
    mirror.lineAppended(followed, QStringLiteral("b"), {QStringLiteral("a"), QStringLiteral("b")});
    mirror.stop();
    umask(before);
    for (const QString &p : {path, followed}) {
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(p).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << p.toStdString();
    }
}

TEST(LogFolder, OldestLogsGoFirstAndTheCurrentOneStays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDateTime start = QDateTime::currentDateTime().addSecs(-1000);
    const auto make = [&](const QString &name, int age, int bytes) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
        f.flush(); // before the time is set: a later write would set it again
        f.setFileTime(start.addSecs(-age), QFileDevice::FileModificationTime);
    };
    for (int i = 0; i < 8; ++i)
        make(QStringLiteral("log0000%1.txt").arg(i), 100 - i * 10, 100); // log00007 is the newest
    make(QStringLiteral("notes.txt"), 500, 100);
    // The file in use is the oldest of all here: it stays whatever the bounds.
    make(QStringLiteral("log99999.txt"), 900, 100);

    PruneLogFolder(dir.path(), dir.filePath(QStringLiteral("log99999.txt")), 1 << 20, 3);
    QStringList left = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left, QStringList({"log00005.txt", "log00006.txt", "log00007.txt", "log99999.txt", "notes.txt"}));

    // By size: 250 bytes from the newest keep two files.
    PruneLogFolder(dir.path(), QString(), 250, 100);
    left = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left, QStringList({"log00006.txt", "log00007.txt", "notes.txt"}));
}

} // namespace
