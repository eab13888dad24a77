// The module's setup menu, answered the way the tool's prompt table answers it.
#include <gtest/gtest.h>

#include <libtelnet.h>

#include "TelnetScript.h"
#include "sim/core/TelnetMenu.h"
#include "sim/core/TelnetSession.h"

using simtest::TelnetScript;

namespace {

sim::ModuleConfig module()
{
    sim::ModuleConfig m;
    m.ip = 0x7F003402; // 127.0.52.2
    m.mask = 0xFFFFFF00;
    m.mac = QByteArray::fromHex("025253000001");
    return m;
}

// Runs the dialogue: every chunk the menu prints is answered by the script, one character
// at a time as the tool types. Returns the saved settings, if any; fails on a chunk that
// matches no prompt while the menu waits.
std::optional<sim::ModuleConfig> converse(sim::TelnetMenu &menu, TelnetScript &script,
                                          QStringList *chunks = nullptr)
{
    // Stays empty unless some typed character produced a Result carrying saved settings.
    std::optional<sim::ModuleConfig> saved;
    QByteArray chunk = menu.greeting();
    // The 200-round cap ends a dialogue in which the menu never closes.
    for (int round = 0; round < 200 && !menu.closed(); ++round) {
        if (chunks)
            *chunks << QString::fromLatin1(chunk);
        const QByteArray answer = script.answer(chunk);
        // No prompt recognised: the dialogue stops, and saved keeps whatever was saved before.
        if (answer.isEmpty())
            break;
        chunk.clear();
        // The outputs of all characters of one answer are joined into the next chunk, so a chunk
        // can hold several prompts; the script answers the first of them in its table order.
        for (char c : answer) {
            const sim::TelnetMenu::Result r = menu.input(QByteArray(1, c));
            chunk += r.output;
            if (r.saved)
                saved = r.saved;
        }
    }
    return saved;
}

} // namespace

TEST(TelnetMenu, ToolTableSetsAFixedAddressAndTheBaudRate)
{
    sim::TelnetMenu menu(module());
    TelnetScript script;
    script.network = true;
    script.serial = true;
    script.fixed = true;
    const quint8 ip[4] = {127, 0, 52, 20};
    std::copy(ip, ip + 4, script.octets);
    script.hostBits = 16;
    script.baud = "57600";
    QStringList chunks;
    const auto saved = converse(menu, script, &chunks);
    ASSERT_TRUE(saved.has_value()) << chunks.join("|").toStdString();
    EXPECT_EQ(saved->ip, 0x7F003414u);
    EXPECT_EQ(saved->mask, 0xFFFF0000u);
    // A fixed address is saved with DHCP off.
    EXPECT_FALSE(saved->dhcp);
    EXPECT_EQ(saved->channel.baud, 57600);
    // Every server and channel prompt of the table came, and "Change Setup:" three times:
    // network part, serial part, save.
    EXPECT_EQ(script.prompts.count("Change Setup:"), 3);
    for (const char *p : {"IP Address :",
                          "Set Gateway IP Address (N) ?",
                          "Netmask: Number of Bits for Host Part (0=default)",
                          "Set DNS Server IP addr  (N) ?",
                          "Change Telnet/Web Manager password (N) ?",
                          "Change DHCP device name (not set) ? (N) ?",
                          "Enable DHCP FQDN option",
                          "Baudrate (",
                          "I/F Mode (4C) ?",
                          "Flow (00) ?",
                          "Port No (10001) ?",
                          "ConnectMode (C0) ?",
                          "Send '+++' in Modem Mode  (Y) ?",
                          "Show IP addr after 'RING'  (Y) ?",
                          "Auto increment source port  (N) ?",
                          "Remote IP Address :",
                          "Remote Port  (0) ?",
                          "DisConnMode (00) ?",
                          "FlushMode   (00) ?",
                          "DisConnTime (00:00) ?",
                          "SendChar 1  (00) ?",
                          "SendChar 2  (00) ?"})
        EXPECT_TRUE(script.prompts.contains(p)) << p;
}

TEST(TelnetMenu, AutomaticAddressingKeepsTheAddress)
{
    sim::TelnetMenu menu(module());
    TelnetScript script;
    script.fixed = false;
    const auto saved = converse(menu, script);
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(saved->dhcp);
    EXPECT_EQ(saved->ip, 0x7F003402u);
}

// With network false, the script's first Change Setup answer is 1, so the menu goes straight to
// the serial part, and then 9 saves. That gives two Change Setup prompts and leaves the ip
// unchanged.
TEST(TelnetMenu, SerialPartOnlyChangesTheBaudRate)
{
    sim::ModuleConfig m = module();
    m.channel.baud = 9600;
    m.gateway = 0x7F003401; // the gateway question then reads (Y)
    sim::TelnetMenu menu(m);
    TelnetScript script;
    script.network = false;
    script.serial = true;
    const auto saved = converse(menu, script);
    ASSERT_TRUE(saved.has_value());
    // 57600 is the script's default baud, typed at the Baudrate prompt.
    EXPECT_EQ(saved->channel.baud, 57600);
    EXPECT_EQ(saved->ip, m.ip);
    EXPECT_EQ(script.prompts.count("Change Setup:"), 2);
}

// With a gateway and a DNS server set, both questions read (Y). The script answers each with Enter
// and four octets in one go, before the menu asks for each octet.
TEST(TelnetMenu, GatewayAndDnsAnswersTypedAhead)
{
    sim::ModuleConfig m = module();
    m.gateway = 0x7F003401;
    m.dns = 0x7F003401;
    sim::TelnetMenu menu(m);
    TelnetScript script;
    script.serial = false;
    const quint8 ip[4] = {127, 0, 52, 30};
    std::copy(ip, ip + 4, script.octets);
    const auto saved = converse(menu, script);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->gateway, 0u); // the table answers (Y) with 0.0.0.0
    EXPECT_EQ(saved->dns, 0u);
    // 0x1E is 30, the last octet typed.
    EXPECT_EQ(saved->ip, 0x7F00341Eu);
    // The script's default hostBits, 8, is typed at the netmask prompt.
    EXPECT_EQ(saved->hostBits, 8);
}

TEST(TelnetMenu, UnrecognisedChoiceAndExitWithoutSave)
{
    sim::TelnetMenu menu(module());
    // From the banner, Enter opens the menu.
    menu.input("\r"); // into the menu
    auto r = menu.input("5\r");
    EXPECT_EQ(r.output, QByteArray("unrecognized\r\n"));
    r = menu.input("\r");
    EXPECT_TRUE(r.output.contains("Change Setup:"));
    // 8 closes without saving; 9, as in the session test, closes with the settings saved.
    r = menu.input("8\r");
    EXPECT_TRUE(r.close);
    EXPECT_FALSE(r.saved.has_value());
}

TEST(TelnetMenu, SessionNegotiatesAndIgnoresTelnetCommands)
{
    sim::TelnetSession session(module());
    const QByteArray start = session.start();
    EXPECT_TRUE(start.contains(QByteArray("\xFF\xFB\x03", 3))); // IAC WILL SUPPRESS-GO-AHEAD
    EXPECT_TRUE(start.contains(QByteArray("\xFF\xFD\x18", 3))); // IAC DO TERMINAL-TYPE
    EXPECT_TRUE(start.contains("Press Enter for Setup Mode"));
    // The client agrees to send its terminal type, then presses Enter (CR NUL).
    auto r = session.feed(QByteArray("\xFF\xFB\x18", 3));
    EXPECT_TRUE(r.output.contains(QByteArray("\xFF\xFA\x18\x01\xFF\xF0", 6))); // SB TTYPE SEND
    // Ten bytes: IAC SB TTYPE IS (4), "dumb" (4) and IAC SE (2). The Enter follows in the same
    // feed, so one call both completes the negotiation and opens the menu.
    r = session.feed(QByteArray("\xFF\xFA\x18\x00"
                                "dumb\xFF\xF0",
                                10) +
                     QByteArray("\r\0", 2));
    EXPECT_EQ(session.terminalType(), "dumb");
    EXPECT_TRUE(r.output.contains("Change Setup:"));
    // 9 saves and closes.
    r = session.feed("9\r");
    EXPECT_TRUE(r.close);
    EXPECT_TRUE(r.saved.has_value());
}
