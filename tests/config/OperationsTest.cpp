// The configuration's operations with their typed results: the values written come from
// their arguments (not from the controls), each step is judged on the answer to its own
// command, and the presets give the values their buttons show.
#include "ConfigFixture.h"

#include "support/Wait.h"

namespace {

// Flattens a ConfigValues into one line, so that a single EXPECT_EQ compares every field and
// prints a readable difference. Card types and the config word show as four zero-padded hex
// digits, and absent strike times, LEDs or centres show as "-".
QString Show(const config::ConfigValues &v)
{
    return QStringLiteral("cards %1 word %2 strike %3 leds %4 centres %5")
        .arg(v.cardTypes, 4, 16, QLatin1Char('0'))
        .arg(v.configWord, 4, 16, QLatin1Char('0'))
        .arg(v.strikeTimes ? QStringLiteral("%1/%2").arg(v.strikeTimes->strike1).arg(v.strikeTimes->strike2)
                           : QStringLiteral("-"))
        .arg(v.leds.value_or(QStringLiteral("-")), v.centres.value_or(QStringLiteral("-")));
}

} // namespace

TEST_F(ConfigFixture, PresetValuesAreWhatThePresetButtonsShow)
{
    selectReader(QStringLiteral("127.0.250.9"));
    config::ConfigPanel &c = form->config;
    struct Case {
        config::ConfigPanel::Preset preset;
        ui::Button *button;
    };
    // Each preset is paired with the button that applies it, so the values PresetValues returns
    // are checked against what that button leaves in the controls.
    const Case cases[] = {{config::ConfigPanel::Preset::Chip, &c.btnLectSHT},
                          {config::ConfigPanel::Preset::Turnstile, &c.btnLectTSP},
                          {config::ConfigPanel::Preset::Display, &c.btnLectEcran}};
    for (const Case &k : cases) {
        // The centres and LED controls are reset before every case, so each preset starts from the
        // same control state whatever the previous case left.
        c.mCentres.setText(QStringLiteral("1234"));
        c.eLeds.setText(QStringLiteral("RGB"));
        // The expected values are taken before the click, from the same control state the button
        // then sees.
        const config::ConfigValues expected = c.PresetValues(k.preset);
        k.button->click();
        EXPECT_EQ(Show(c.ValuesFromControls()), Show(expected)) << k.button->name().toStdString();
    }
}

TEST_F(ConfigFixture, WriteConfigurationSendsItsArgumentsAndJudgesEachPage)
{
    selectReader(QStringLiteral("127.0.77.41"));
    config::ConfigPanel &c = form->config;
    // Whatever the controls hold, the values given are written.
    c.cbCfg(1)->setChecked(true);
    // The controls hold a different centre and option than v, so the frames below show that v, not
    // the panel, supplied the written values.
    c.mCentres.setText(QStringLiteral("0001"));
    config::ConfigValues v;
    v.cardTypes = 0x0082;
    v.configWord = 0x0400;
    v.strikeTimes = config::StrikeTimes{0, 4};
    v.leds = QStringLiteral("rgb");
    // Centres are given as CRLF-separated lines of four hex digits; 00AA and 00BB become the
    // centres page bytes 00:AA:00:BB.
    v.centres = QStringLiteral("00AA\r\n00BB");
    // Nothing follows the write, so the wire holds only the four page writes checked below.
    v.after = config::AfterWrite::Nothing;

    config::ConfigWrite w = c.WriteConfiguration(v);
    EXPECT_TRUE(w.ok) << w.reason.toStdString();
    // Pages go out in the order 0, 2, 1, 4. Page 0 carries card types 0x0082 then config word
    // 0x0400 as big-endian bytes, and page 1 carries strike times 0 and 4 as two bytes each.
    EXPECT_EQ(received->writes(), QStringList({"A9 00 00 6 :00:82:04:00:00:00", "A9 02 00 4 :52:47:42:00",
                                               "A9 01 00 4 :00:00:00:04", "A9 04 00 4 :00:AA:00:BB"}));
    EXPECT_EQ(w.confirmed.size(), 4);

    // The reader refuses the LED page: that page is the failure, the others still go.
    ASSERT_EQ(fleet->execute(QStringLiteral("fault 1 status53 on 0xa9 after 1")), QStringLiteral("ok"));
    received->clear();
    // The fault lets one 0xA9 exchange through and refuses the next, which in this order is the
    // LED page.
    w = c.WriteConfiguration(v);
    EXPECT_FALSE(w.ok);
    ASSERT_FALSE(w.failures.isEmpty());
    EXPECT_TRUE(w.failures[0].startsWith(QStringLiteral("page 2 (LEDs) : "))) << w.failures[0].toStdString();
    EXPECT_TRUE(w.confirmed.contains(QStringLiteral("page 0 (options et types de cartes)")));
    // The overall reason begins with the first failure, and all four pages were still sent, with
    // page 0 among the confirmed ones.
    EXPECT_TRUE(w.reason.startsWith(w.failures[0]));
    EXPECT_EQ(received->withIns(0xA9).size(), 4);

    // A silent reader on the centres.
    ASSERT_TRUE(form->links.Synchronise(1).ok);
    ASSERT_EQ(fleet->execute(QStringLiteral("fault 1 noanswer on 0xa9 after 3")), QStringLiteral("ok"));
    // The link is synchronised again first. "after 3" passes pages 0, 2 and 1 and leaves the
    // fourth, the centres, unanswered, so the failure list holds that page alone.
    w = c.WriteConfiguration(v);
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.failures, QStringList({QStringLiteral("page 4 (centres) : le lecteur ne répond pas")}));
}

TEST_F(ConfigFixture, ARefusedRestartFailsTheWrite)
{
    selectReader(QStringLiteral("127.0.77.42"));
    config::ConfigPanel &c = form->config;
    config::ConfigValues v = c.ValuesFromControls();
    // Asking for a restart makes command 0x01 a step of its own. Refusing it fails the write even
    // though every page is accepted, so it is the only failure.
    v.after = config::AfterWrite::Reboot;
    ASSERT_EQ(fleet->execute(QStringLiteral("fault 1 status53 on 0x01")), QStringLiteral("ok"));
    const config::ConfigWrite w = c.WriteConfiguration(v);
    EXPECT_FALSE(w.ok);
    ASSERT_EQ(w.failures.size(), 1);
    EXPECT_TRUE(w.failures[0].startsWith(QStringLiteral("redémarrage (01) : ")))
        << w.failures[0].toStdString();
    // The window's item says so too.
    ASSERT_TRUE(form->links.Synchronise(1).ok);
    ASSERT_EQ(fleet->execute(QStringLiteral("fault 1 noanswer on 0x01")), QStringLiteral("ok"));
    // The menu handler for the restart returns false when the reader stays silent on 0x01.
    EXPECT_FALSE(c.reboot1Click());
    // The restart started the reader scan timer, as RebootAndBootloader shows; it is stopped here
    // so it does not keep running past the test.
    form->readers.timerScan.setEnabled(false);
}

TEST_F(ConfigFixture, CentresBluetoothAndActionsGiveTypedResults)
{
    selectReader(QStringLiteral("127.0.77.43"));
    config::ConfigPanel &c = form->config;

    // Two valid centres are written, and the result counts them.
    config::CentresWrite centres = c.WriteCentresList(config::ParseCentres(QStringLiteral("0001\r\n0002")));
    EXPECT_TRUE(centres.ok);
    EXPECT_EQ(centres.centres, 2);
    // A three-digit centre fails the check before anything is sent, and the reason names the
    // centres page.
    centres = c.WriteCentresList(config::ParseCentres(QStringLiteral("001")));
    EXPECT_FALSE(centres.ok);
    EXPECT_FALSE(centres.sent);
    EXPECT_TRUE(centres.reason.startsWith(QStringLiteral("page 4 (centres) : ")))
        << centres.reason.toStdString();

    // Levels 150 and 140 are set, then read back from the reader; afterwards the bleHigh control
    // also shows 150.
    const config::BleLevels set = c.SetBleLevels(150, 140);
    EXPECT_TRUE(set.ok) << set.reason.toStdString();
    const config::BleLevels read = c.ReadBleLevels();
    ASSERT_TRUE(read.ok) << read.reason.toStdString();
    EXPECT_EQ(read.high, 150);
    EXPECT_EQ(read.low, 140);
    EXPECT_EQ(c.bleHigh.value(), 150);

    // The beep of the operation is sent whatever "Bip" says; the handler's follows the box.
    c.cbBip.setChecked(false);
    received->clear();
    // With "Bip" unchecked the handler BeepReader returns false and sends nothing, while Beep(2)
    // still sends command 37 with a count of 2.
    EXPECT_FALSE(c.BeepReader(2));
    EXPECT_TRUE(received->all().isEmpty());
    EXPECT_TRUE(c.Beep(2).ok);
    EXPECT_EQ(received->writes(), QStringList({QStringLiteral("37 00 02 0")}));

    config::StrikeRequest strike;
    // Five minutes, refused, no delay. The time byte is the minute flag 0x80 plus 5, giving 0x85,
    // and the second byte 01 marks the refusal.
    strike.time = 5;
    strike.minutes = true;
    strike.refused = true;
    strike.delayMs = 0;
    received->clear();
    const config::StrikeResult s = c.StrikeDoor(strike);
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(s.timeByte, 0x85);
    EXPECT_EQ(received->writes(), QStringList({QStringLiteral("34 01 85 0")}));
    // The strike controls were not touched.
    EXPECT_EQ(c.strikeTime.value(), 2);

    // The bootloader command 0x35 is refused, and the reason starts with the step's name and its
    // command byte.
    ASSERT_EQ(fleet->execute(QStringLiteral("fault 1 status53 on 0x35")), QStringLiteral("ok"));
    const config::ReaderCommand boot = c.EnterBootloader();
    EXPECT_FALSE(boot.ok);
    EXPECT_TRUE(boot.reason.startsWith(QStringLiteral("passage en bootloader (35) : ")))
        << boot.reason.toStdString();
}
