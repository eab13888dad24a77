/*
 * Tests how settings are loaded, how the network guard applies them, and how INI text is read and
 * rewritten. ToolSettings::load takes a QProcessEnvironment, so each test builds its own instead
 * of touching the process's; READERDESK_SETTINGS names the file, and environment variables win
 * over file values. A default ToolSettings lets every address and interface through, while a
 * single malformed value records an error and closes the guard completely. IniFile matches
 * sections and keys without regard to case and keeps a key's first value, and withSection replaces
 * one section's keys while leaving the other text as it was.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/IniFile.h"
#include "platform/NetworkGuard.h"
#include "platform/Settings.h"

namespace {

QProcessEnvironment env(std::initializer_list<std::pair<const char *, const char *>> vars)
{
    QProcessEnvironment e;
    // Every environment starts with a settings path that does not exist, so no file on the machine
    // leaks into a test. A test may still override it through vars.
    e.insert("READERDESK_SETTINGS", "/nonexistent/readerdesk.ini");
    for (const auto &[k, v] : vars)
        e.insert(k, v);
    return e;
}

TEST(Settings, DefaultsNeedNoFile)
{
    const ToolSettings s = ToolSettings::load(env({}));
    EXPECT_EQ(s.key.words, ToolSettings::defaultKey().words);
    EXPECT_EQ(s.key.syncSession, ToolSettings::defaultKey().syncSession);
    EXPECT_TRUE(s.allowedRanges.isEmpty());
    EXPECT_TRUE(s.searchInterfaces.isEmpty());
    EXPECT_TRUE(s.extraSerialPorts.isEmpty());
    EXPECT_EQ(s.scriptTimerPercent, 100);
}

TEST(Settings, ScriptTimersAreShortenedWithinTheirBounds)
{
    // A number is clamped to the range 5 to 100: 1 becomes 5, and 250 becomes 100. Non-numeric or
    // empty text gives the default of 100.
    const std::pair<const char *, int> cases[] = {{"20", 20}, {"1", 5}, {"250", 100}, {"vite", 100}, {"", 100}};
    for (const auto &[text, percent] : cases)
        EXPECT_EQ(ToolSettings::load(env({{"READERDESK_SCRIPT_TIMERS", text}})).scriptTimerPercent, percent) << text;
}

TEST(Settings, EnvironmentGivesKeySyncAndLists)
{
    const ToolSettings s = ToolSettings::load(env({{"READERDESK_KEY", "00112233445566778899aabbccddeeff"},
                                                   {"READERDESK_SYNC", "BEEF"},
                                                   {"READERDESK_SEARCH_IFACES", "lo, vt0"},
                                                   {"READERDESK_SERIAL_PORTS", "/dev/pts/7,/dev/pts/9"}}));
    // The 32 hex digits fill four 32-bit words in order, eight digits each: "00112233" goes to
    // words[0] and "ccddeeff" to words[3].
    EXPECT_EQ(s.key.words[0], 0x00112233u);
    EXPECT_EQ(s.key.words[3], 0xCCDDEEFFu);
    EXPECT_EQ(s.key.syncSession, 0xBEEF);
    // Lists are split on commas, with the spaces around items trimmed.
    EXPECT_EQ(s.searchInterfaces, QStringList({"lo", "vt0"}));
    EXPECT_EQ(s.extraSerialPorts, QStringList({"/dev/pts/7", "/dev/pts/9"}));
}

// A malformed value is named and never falls back to a default: the built-in key, or a
// guard that lets everything out.
TEST(Settings, MalformedValuesAreNamedAndTheGuardClosed)
{
    struct Case {
        const char *variable;
        const char *value;
        const char *named; // what the error line must hold
    } cases[] = {
        {"READERDESK_ALLOW", "10.0.0.0/8;192.168.1.0/24", "« 10.0.0.0/8;192.168.1.0/24 » n'est pas une plage"},
        {"READERDESK_ALLOW", "lab-net", "« lab-net » n'est pas une plage"},
        {"READERDESK_ALLOW", "127.0.0.0/8, lab-net", "« lab-net »"},
        {"READERDESK_ALLOW", " , ", "aucune plage d'adresses"},
        {"READERDESK_KEY", "0011", "la clé doit compter 32 chiffres hexadécimaux"},
        {"READERDESK_KEY", "zz112233445566778899aabbccddeeff", "la clé"},
        {"READERDESK_SYNC", "12345", "constante de synchronisation"},
    };
    for (const Case &c : cases) {
        const ToolSettings s = ToolSettings::load(env({{c.variable, c.value}}));
        ASSERT_EQ(s.errors.size(), 1) << c.variable << "=" << c.value;
        EXPECT_TRUE(s.errors[0].startsWith(QLatin1String(c.variable))) << s.errors[0].toStdString();
        EXPECT_TRUE(s.errors[0].contains(QString::fromUtf8(c.named))) << s.errors[0].toStdString();
        // The secrets themselves are never repeated.
        if (QLatin1String(c.variable) != QLatin1String("READERDESK_ALLOW")) {
            EXPECT_FALSE(s.errors[0].contains(QLatin1String(c.value))) << s.errors[0].toStdString();
        }
        // After any error, even loopback is refused and no interface is allowed.
        for (const char *address : {"127.0.0.1", "10.1.2.3", "192.168.111.111"})
            EXPECT_FALSE(NetworkGuard::allows(QString(address), s)) << c.value << " " << address;
        EXPECT_FALSE(NetworkGuard::allowsInterface("lo", s));
    }
    // Absent or empty values are the defaults, not errors.
    EXPECT_TRUE(ToolSettings::load(env({{"READERDESK_KEY", ""}, {"READERDESK_ALLOW", ""}})).errors.isEmpty());
}

TEST(Settings, FileIsReadAndEnvironmentWins)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("readerdesk.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[network]\nallow = 10.1.0.0/16, 127.0.0.1\nsearch_interfaces=eth1\n[protection]\nsync=0102\n");
    f.close();
    QProcessEnvironment e;
    e.insert("READERDESK_SETTINGS", path);
    e.insert("READERDESK_SEARCH_IFACES", "lo");
    const ToolSettings s = ToolSettings::load(e);
    ASSERT_EQ(s.allowedRanges.size(), 2);
    // A bare address counts as a /32 range.
    EXPECT_EQ(s.allowedRanges[1].second, 32);
    EXPECT_EQ(s.searchInterfaces, QStringList({"lo"}));
    // The sync value comes from the file, because the environment does not set it.
    EXPECT_EQ(s.key.syncSession, 0x0102);
}

TEST(NetworkGuard, AllowsOnlyConfiguredRanges)
{
    ToolSettings s;
    s.allowedRanges = ToolSettings::parseRanges("127.0.0.0/8,192.168.77.0/24");
    struct Case {
        const char *address;
        bool allowed;
    } cases[] = {
        {"127.0.0.1", true},        {"127.4.5.6", true},   {"192.168.77.20", true},
        {"192.168.111.111", false}, {"192.168.78.1", false}, {"255.255.255.255", false},
        {"::ffff:127.0.0.1", true}, {"not an address", false}, {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NetworkGuard::allows(QString(c.address), s), c.allowed) << c.address;
}

TEST(NetworkGuard, UnrestrictedByDefault)
{
    ToolSettings s;
    EXPECT_TRUE(NetworkGuard::allows(QString("192.168.111.111"), s));
    EXPECT_TRUE(NetworkGuard::allowsInterface("eth0", s));
    s.searchInterfaces = {"lo", "vt0"};
    EXPECT_TRUE(NetworkGuard::allowsInterface("vt0", s));
    // Once interfaces are listed, only those are allowed.
    EXPECT_FALSE(NetworkGuard::allowsInterface("eth0", s));
    EXPECT_EQ(NetworkGuard::refusalText("192.168.111.111"), QString("cible réseau refusée : 192.168.111.111"));
}

TEST(NetworkGuard, MalformedRangesAreNamed)
{
    QStringList errors;
    const auto ranges = ToolSettings::parseRanges("127.0.0.0/8, 300.1.1.1/8, lo, 10.0.0.0/33", &errors);
    EXPECT_EQ(ranges.size(), 1);
    // Errors list the bad items verbatim and in order: an octet above 255, a name, and a prefix
    // above 32.
    EXPECT_EQ(errors, QStringList({"300.1.1.1/8", "lo", "10.0.0.0/33"}));
}

TEST(IniFile, ValuesArePlainText)
{
    // ";" starts a comment only at the start of a line. Inside a value, commas, semicolons and
    // quotes are kept and the surrounding spaces trimmed, and a line without "=" is ignored.
    const IniFile ini = IniFile::parse("; comment\n[GrosV4S]\n0=a,b;c \"quoted\"\n1 = second\n0=duplicate\n"
                                       "[grosv4s]\n2=merged\n[Empty]\nnot a pair\n");
    EXPECT_EQ(ini.keys("GrosV4S"), QStringList({"0", "1", "2"}));
    EXPECT_EQ(ini.value("GROSV4S", "0", ""), QString("a,b;c \"quoted\""));
    EXPECT_EQ(ini.value("GrosV4S", "1", ""), QString("second"));
    EXPECT_TRUE(ini.hasSection("Empty"));
    EXPECT_TRUE(ini.keys("Empty").isEmpty());
    EXPECT_FALSE(ini.hasSection("MiniV4T"));
    EXPECT_FALSE(ini.value("MiniV4T", "0").has_value());
}

TEST(IniFile, MissingFileAndLegacyEncoding)
{
    EXPECT_TRUE(IniFile::load("/nonexistent/file.ini").keys("GrosV4S").isEmpty());
    // Windows-1252 bytes (not valid UTF-8) are read as such: 0xE9 is e acute, 0x80 the euro sign.
    const IniFile ini = IniFile::parse(QByteArray("[S]\n0=caf\xE9 \x80\r\n"));
    EXPECT_EQ(ini.value("S", "0", ""), QString::fromUtf8("café €"));
}

} // namespace

TEST(IniFile, WithSectionSetsItsKeysAndKeepsTheRest)
{
    // The entries are written in this order, new keys after the existing ones.
    const QList<QPair<QString, QString>> entries = {{"geometry", "10,20,800,600"}, {"maximized", "0"}};
    const struct {
        const char *what;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"no file", "", "[window]\ngeometry=10,20,800,600\nmaximized=0\n"},
        {"another section and a comment",
         "; poste\n[network]\nallow=127.0.0.0/8",
         "; poste\n[network]\nallow=127.0.0.0/8\n\n[window]\ngeometry=10,20,800,600\nmaximized=0\n"},
        {"keys replaced in place, a repeat dropped, a new key after the last one",
         "[Window]\n; place\nGeometry = 1,2,3,4\ngeometry=5,6,7,8\nextra=1\n\n[network]\nallow=a\n",
         "[Window]\n; place\ngeometry=10,20,800,600\nextra=1\nmaximized=0\n\n[network]\nallow=a\n"},
        {"Windows line ends", "[network]\r\nallow=a\r\n",
         "[network]\r\nallow=a\r\n\r\n[window]\r\ngeometry=10,20,800,600\r\nmaximized=0\r\n"},
    };
    for (const auto &c : cases) {
        const QByteArray after = IniFile::withSection(c.before, "window", entries);
        EXPECT_EQ(after, c.after) << c.what;
        // Each result must also parse back with the written geometry value.
        EXPECT_EQ(IniFile::parse(after).value("window", "geometry", QString()), "10,20,800,600") << c.what;
    }
}
