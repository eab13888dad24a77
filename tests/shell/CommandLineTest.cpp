/*
 * Checks how ChooseStartMode reads the command-line arguments. Each row gives the arguments, the
 * mode they should give, the log line and the settings path, and the loop also checks the three
 * fields that follow from the mode alone.
 */
#include <gtest/gtest.h>

#include "support/Printers.h"

#include "shell/CommandLine.h"

namespace {
// One row of the table. An empty logLine or settingsPath means the choice must leave that field
// empty.
struct ModeCase {
    QStringList arguments;
    int mode;
    const char *logLine;
    const char *settingsPath;
};
} // namespace

TEST(CommandLine, OneArgumentChoosesTheModeBySubstring)
{
    // A lone argument holding "client" gives mode 1 even when it also holds "tech", in any case,
    // as "clientTECH" and "TECH-client" show. Two arguments give mode 0 and no settings path. A
    // lone argument that matches no mode becomes the settings path.
    const ModeCase cases[] = {
        {{}, 0, "", ""},
        {{"tech"}, 2, " - mode tech -", ""},
        {{"TeCh"}, 2, " - mode tech -", ""},
        {{"modetech"}, 2, " - mode tech -", ""},
        {{"/client"}, 1, " - mode client -", ""},
        {{"clientTECH"}, 1, " - mode client -", ""},
        {{"TECH-client"}, 1, " - mode client -", ""},
        {{"riveve"}, 3, " - mode client RIVEVE -", ""},
        {{"tech", "client"}, 0, "", ""},
        {{"/tmp/a.ini", "b.ini"}, 0, "", ""},
        {{"/etc/Orvel/Lecteurs.ini"}, 0, "", "/etc/Orvel/Lecteurs.ini"},
    };
    for (const ModeCase &c : cases) {
        const StartModeChoice choice = ChooseStartMode(c.arguments);
        const QString args = c.arguments.join(' ');
        EXPECT_EQ(choice.mode, c.mode) << args.toStdString();
        EXPECT_EQ(choice.logLine, QString::fromUtf8(c.logLine)) << args.toStdString();
        EXPECT_EQ(choice.settingsPath, QString::fromUtf8(c.settingsPath)) << args.toStdString();
        // Only mode 2 grants points access. Only mode 3 sets the expected centre and access index;
        // every other mode leaves them empty and 0.
        EXPECT_EQ(choice.pointsAccess, c.mode == 2) << args.toStdString();
        EXPECT_EQ(choice.expectedCentre, c.mode == 3 ? "2962" : "") << args.toStdString();
        EXPECT_EQ(choice.expectedAccessIndex, c.mode == 3 ? 1 : 0) << args.toStdString();
    }
}
