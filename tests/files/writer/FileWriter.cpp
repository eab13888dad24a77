// Writes one kind of the tool's files over and over with the tool's own writers, for the
// crash test that kills it at random points. Usage:
//   filewriter KIND PATH
// KIND: dump, profile, campaign, logsave, logmirror. Version 1, 2, 3... of the content goes
// to PATH in turn (see FileVersions.h); "written N" is printed on stdout after each one.
// Never ends by itself.
#include <QCoreApplication>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>

#include "../FileVersions.h"
#include "cards/DumpFiles.h"
#include "fleet/Campaign.h"
#include "fleet/Profile.h"
#include "shell/LogFile.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: filewriter KIND PATH\n");
        return 2;
    }
    const QString kind = args[1];
    const QString path = args[2];
    LogFileMirror mirror;
    QStringList memo;
    for (int version = 1;; ++version) {
        bool ok = true;
        if (kind == QLatin1String("dump")) {
            ok = cards::WriteDumpFile(path, filetest::Content(version)).isEmpty();
        } else if (kind == QLatin1String("profile")) {
            ok = fleet::WriteFileAtomically(path, filetest::Content(version), nullptr);
        } else if (kind == QLatin1String("campaign")) {
            ok = fleet::SaveCampaignState(path, filetest::State(version), nullptr);
        } else if (kind == QLatin1String("logsave")) {
            ok = SaveLinesToFile(path, filetest::Lines(version)).isEmpty();
        } else if (kind == QLatin1String("logmirror")) {
            // A memo that grows line by line and is trimmed now and then (a rewrite).
            memo << filetest::LogLine(version);
            if (version % 50 == 0) {
                memo = memo.mid(memo.size() / 2);
                mirror.rewrite(path, memo);
            } else {
                mirror.lineAppended(path, memo.last(), memo);
            }
        } else {
            std::fprintf(stderr, "filewriter: unknown kind\n");
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "filewriter: write failed\n");
            return 1;
        }
        std::printf("written %d\n", version);
        std::fflush(stdout);
    }
}
