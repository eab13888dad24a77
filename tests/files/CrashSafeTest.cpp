// A writer killed at any point leaves the previous file whole. The writer is a program of
// its own (tests/files/writer) that writes one kind of file over and over with the tool's
// writers; it is killed (SIGKILL) at a random moment after its first complete write, again
// and again, and each time the file holds exactly one version of its content: never a
// mix, never a file cut short. A log file that grows line by line may lose only its last,
// unfinished line.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <random>
#include <thread>

#include "FileVersions.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

namespace {

constexpr int kKillsPerKind = 20;

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Why the file is not one whole version, empty when it is.
QString WholeVersion(const QString &kind, const QByteArray &file)
{
    if (kind == QLatin1String("campaign")) {
        fleet::CampaignState state;
        QString error;
        if (!fleet::ParseCampaignState(file, QStringLiteral("état"), state, &error))
            return error;
        const int version = state.package.mid(9).section(u'.', 0, 0).toInt();
        const fleet::CampaignState expected = filetest::State(version);
        return state.package == expected.package && state.readers == expected.readers
                   ? QString()
                   : QStringLiteral("état de campagne d'aucune version (%1)").arg(state.package);
    }
    if (kind == QLatin1String("logsave")) {
        const QStringList lines = QString::fromUtf8(file).split(u'\n');
        const int version = lines.first().section(u' ', 0, 0).toInt() / 100000;
        QString expected = filetest::Lines(version).join(u'\n') + u'\n';
        return expected.toUtf8() == file ? QString() : QStringLiteral("journal d'aucune version");
    }
    if (kind == QLatin1String("logmirror")) {
        // Whole lines, numbered upwards, then at most one unfinished line.
        QStringList lines = QString::fromUtf8(file).split(u'\n');
        const QString last = lines.takeLast();
        if (lines.isEmpty())
            return QStringLiteral("aucune ligne entière");
        int previous = 0;
        for (const QString &line : lines) {
            const int number = line.section(u' ', 0, 0).toInt();
            if (line != filetest::LogLine(number) || number <= previous)
                return QStringLiteral("ligne abîmée : ") + line.left(40);
            previous = number;
        }
        if (!filetest::LogLine(previous + 1).startsWith(last))
            return QStringLiteral("dernière ligne d'ailleurs : ") + last.left(40);
        return {};
    }
    return filetest::VersionOf(file)
               ? QString()
               : QStringLiteral("contenu d'aucune version (%1 octets)").arg(file.size());
}

} // namespace

TEST(CrashSafeFiles, KilledWriterLeavesTheFileWhole)
{
    const QString writer = QStringLiteral(READERDESK_BIN_DIR "/filewriter");
    std::mt19937 random(std::random_device{}());
    for (const char *kind : {"dump", "profile", "campaign", "logsave", "logmirror"}) {
        SCOPED_TRACE(kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fichier"));
        for (int round = 0; round < kKillsPerKind; ++round) {
            QProcess p;
            p.start(writer, {QString::fromLatin1(kind), path});
            ASSERT_TRUE(p.waitForStarted(5000));
            // Once a version is whole on disk a kill finds a previous file; the writer is
            // then in the middle of the next one. Killed after one to three versions, at a
            // random moment of the one that follows.
            const int versions = std::uniform_int_distribution<>(1, 3)(random);
            QByteArray written;
            while (written.count('\n') < versions) {
                ASSERT_TRUE(p.waitForReadyRead(10000)) << p.readAllStandardError().toStdString();
                written += p.readAllStandardOutput();
            }
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<>(0, 20000)(random)));
            p.kill();
            ASSERT_TRUE(p.waitForFinished(5000));
            ASSERT_EQ(p.exitStatus(), QProcess::CrashExit) << "the writer ended by itself";
            const QString why = WholeVersion(QString::fromLatin1(kind), ReadAll(path));
            ASSERT_TRUE(why.isEmpty()) << "round " << round << ": " << why.toStdString();
        }
    }
}
