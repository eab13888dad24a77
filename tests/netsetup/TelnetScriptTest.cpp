// The Telnet dialogue table of the module setup: the prompts as printed (spacing included),
// table order, and the rules of the entries that depend on the settings.
#include <gtest/gtest.h>

#include "netsetup/TelnetScript.h"
#include "support/Printers.h"

namespace {

using netsetup::PromptAnswer;
using netsetup::TelnetScript;
using netsetup::XportSettings;

TEST(TelnetScript, TheTableAsTheModulePrintsIt)
{
    TelnetScript s;
    ASSERT_EQ(s.entries().size(), 28u);
    const auto prompt = [&](int no) { return s.entries()[size_t(no - 1)].Prompt; };
    for (int no : {9, 18, 19, 20, 21, 25, 26})
        EXPECT_TRUE(prompt(no).contains(QStringLiteral("  ("))) << no;
    EXPECT_EQ(prompt(23), QStringLiteral("FlushMode   (00) ?"));
    EXPECT_EQ(prompt(24), QStringLiteral("DisConnTime (00:00) ?"));
    EXPECT_EQ(s.entries()[23].Reponse, QStringLiteral("\r\r"));
    EXPECT_EQ(s.entries()[5].Reponse, QString()); // "IP Address :" has no answer at first
}

TEST(TelnetScript, ChunkNormalisation)
{
    EXPECT_EQ(TelnetScript::NormaliseChunk(QByteArray("a\r\0b\n\rc", 7)), QStringLiteral("a\rb\r\nc"));
    // One pass (found by fuzzing): a CR followed by two NULs keeps the second.
    EXPECT_EQ(TelnetScript::NormaliseChunk(QByteArray("\r\0\0", 3)), QStringLiteral("\r") + QChar(0));
}

TEST(TelnetScript, RemoteAddressIsAnsweredBeforeTheAddressAndResetsTheOctets)
{
    TelnetScript s;
    XportSettings x;
    x.network = true;
    x.fixed = true;
    x.octets = {10, 1, 2, 3};
    const PromptAnswer a = s.Answer(QStringLiteral("\r\nRemote IP Address : (000) .(000) .(000) .(000) "), x);
    EXPECT_EQ(a.entry, 4);
    EXPECT_EQ(a.answer, QStringLiteral("\r"));
    EXPECT_EQ(x.octets, (std::array<quint8, 4>{0, 0, 0, 0}));
    EXPECT_TRUE(x.network); // the network part was not typed
}

TEST(TelnetScript, BothPartsThenSave)
{
    TelnetScript s;
    XportSettings x;
    x.network = true;
    x.serial = true;
    x.fixed = true;
    x.octets = {10, 1, 2, 3};
    x.hostBits = 16; // Class B
    QStringList answers;
    QStringList captions;
    const char *dialogue[] = {
        "Press Enter for Setup Mode ",
        "Change Setup:\r\n  0 Server\r\n  9 Save and exit            Your choice ? ",
        "\r\nIP Address : (192) .(168) .(000) .(009) ",
        "\r\nNetmask: Number of Bits for Host Part (0=default) (8) ",
        "Change Setup:\r\n  Your choice ? ",
        "\r\nBaudrate (9600) ? ",
        "Change Setup:\r\n  Your choice ? ",
        "\r\nsomething else entirely",
    };
    for (const char *chunk : dialogue) {
        const PromptAnswer a = s.Answer(QString::fromLatin1(chunk), x);
        answers << a.answer;
        if (!a.caption.isEmpty())
            captions << a.caption;
    }
    EXPECT_EQ(answers, (QStringList{"\r", "0\r", "10\r1\r2\r3\r", "16\r", "1\r", "57600\r", "9\r", ""}));
    EXPECT_EQ(captions, (QStringList{"Lecteur IP [configuration réseau...]",
                                     "Lecteur IP [configuration série...]", "Lecteur IP [validation...]"}));
    EXPECT_FALSE(x.network);
    EXPECT_FALSE(x.serial);
}

TEST(TelnetScript, BaudRateTrimmedAndAutomaticAddress)
{
    TelnetScript s;
    XportSettings x;
    x.network = true;
    x.serial = true;
    x.fixed = false;
    x.baud = QStringLiteral(" 57600 ");
    PromptAnswer a = s.Answer(QStringLiteral("IP Address : (010) .(001) .(002) .(003) "), x);
    EXPECT_EQ(a.answer, QStringLiteral("0\r0\r0\r0\r"));
    EXPECT_TRUE(a.networkDone);
    a = s.Answer(QStringLiteral("Netmask: Number of Bits for Host Part (0=default) (8) "), x);
    EXPECT_EQ(a.answer, QStringLiteral("0\r"));
    a = s.Answer(QStringLiteral("Baudrate (9600) ? "), x);
    EXPECT_EQ(a.answer, QStringLiteral("57600\r"));
    EXPECT_TRUE(a.serialDone);
    // The answers stay in the table: the address entry keeps its last answer when the
    // network part is no longer to configure.
    a = s.Answer(QStringLiteral("IP Address : (010) .(001) .(002) .(003) "), x);
    EXPECT_EQ(a.answer, QStringLiteral("0\r0\r0\r0\r"));
    EXPECT_FALSE(a.networkDone);
    // The baud rate is typed once; the next time the prompt keeps its value.
    EXPECT_EQ(s.entries()[12].Reponse, QStringLiteral("57600\r"));
    EXPECT_EQ(s.Answer(QStringLiteral("Baudrate (57600) ? "), x).answer, QStringLiteral("\r"));
    EXPECT_EQ(s.entries()[12].Reponse, QStringLiteral("\r"));
}

TEST(TelnetScript, TextWithoutAPromptIsNotAnswered)
{
    TelnetScript s;
    XportSettings x;
    EXPECT_EQ(s.Answer(QStringLiteral("*** basic parameters\r\nHardware: Ethernet TPI"), x).entry, -1);
    // One blank too few is another text.
    EXPECT_EQ(s.Answer(QStringLiteral("Set DNS Server IP addr (N) ?"), x).entry, -1);
    EXPECT_EQ(s.Answer(QStringLiteral("Set DNS Server IP addr  (N) ? "), x).entry, 8);
}

} // namespace
