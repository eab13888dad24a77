// The response dispatcher fed with frames put straight into the received-frame queue: the
// status rule, the INS table, stops and re-entrancy, memory read and write branches, the
// listage, bootloader and synchronisation answers.
#include <gtest/gtest.h>

#include "WindowFixture.h"
#include "links/Tdm01.h"
#include "protocol/Codec.h"
#include "protocol/Conversions.h"
#include "support/Wait.h"

#include <QRegularExpression>

using namespace readertest;

namespace {

QByteArray Hex(const char *hex)
{
    // Turns a hex string into raw bytes for answer data.
    return QByteArray::fromHex(hex);
}

TEST(Dispatcher, FailedVersionAnswerStopsWithoutErrorLinesAndLeavesTheRest)
{
    Window t;
    // Only frames with a watched INS get a verdict appended to judged, one per frame, in dispatch
    // order.
    t.watch({0x15, 0x16});
    // 0x97 lies inside the success range, which is why this frame's verdict is true once it is
    // dispatched.
    const QByteArray cardEvent = Answer(1, 0x16, Hex("010203"), 0x97);
    // The 0x15 answer with status 0x62 fails and stops the run, so the card event behind it stays
    // queued until DispatchAnswers runs again.
    t.dispatch({Answer(1, 0x15, {}, 0x62), cardEvent});
    EXPECT_EQ(t.judged, QList<bool>({false}));
    EXPECT_EQ(t.mainCount("erreur"), 0);
    EXPECT_EQ(t.debugCount("-erreur:"), 0);
    ASSERT_EQ(t.w.dm.receivePath.queue().size(), 1);
    EXPECT_EQ(t.w.dm.receivePath.queue().first(), cardEvent);
    t.w.router.DispatchAnswers();
    EXPECT_TRUE(t.w.dm.receivePath.queue().isEmpty());
    // Each frame is judged by its own status.
    EXPECT_EQ(t.judged, QList<bool>({false, true}));
}

TEST(Dispatcher, FramesLeftByAStopAreDispatchedAtTheNextIdleMoment)
{
    Window t;
    // The failed 0x15 answer leaves the 0x20 frame queued. Nothing calls DispatchAnswers after
    // that, so emptying the queue within 2000 ms depends on the window's idle run.
    t.dispatch({Answer(1, 0x15, {}, 0x62), Answer(1, 0x20, {}, 0x90)});
    ASSERT_EQ(t.w.dm.receivePath.queue().size(), 1);
    // No command follows: the window's idle moment takes the frame.
    EXPECT_TRUE(testsupport::waitUntil([&] { return t.w.dm.receivePath.queue().isEmpty(); }, 2000));
    EXPECT_EQ(t.debugCount("carte encodée ($90)"), 1);
}

TEST(Dispatcher, FramesQueuedWhileACommandIsOnItsWayAreDispatchedAtTheNextIdleMoment)
{
    Window t;
    SeededRandom random(1);
    t.w.links.cbSynchro.setChecked(false);
    // A frame comes in while a send without wait writes its frame.
    t.w.links.send.busy = true;
    t.w.dm.ParseIncoming(BuildAnswerFrame(1, 0x20, {}, 0x91, false, 0, {}, random));
    t.w.links.send.busy = false;
    EXPECT_TRUE(testsupport::waitUntil([&] { return t.w.dm.receivePath.queue().isEmpty(); }, 2000));
    // A 0x20 answer logs its status in the "carte encodée" line, here $91.
    EXPECT_EQ(t.debugCount("carte encodée ($91)"), 1);
}

TEST(Dispatcher, StatusRuleAndErrorLines)
{
    Window t;
    t.watch({0x37, 0x64, 0xA9});
    // 0x90 and 0x9F are the two ends of the success range: both are judged true and write no main
    // line.
    t.dispatch({Answer(1, 0x37, {}, 0x90)});
    t.dispatch({Answer(1, 0x37, {}, 0x9F)});
    EXPECT_EQ(t.judged, QList<bool>({true, true}));
    EXPECT_TRUE(t.w.shell.MainMemo.isEmpty());

    // 0x71 (no card) is a failure without a line.
    t.dispatch({Answer(1, 0x64, {}, 0x71)});
    EXPECT_EQ(t.judged.last(), false);
    EXPECT_TRUE(t.w.shell.MainMemo.isEmpty());
    EXPECT_TRUE(t.w.shell.MemoDebug.isEmpty());

    // Each error line takes its text from StatusMessage. The main log also gets the instruction's
    // own line, and the debug line carries the whole frame in colon hex between braces.
    const QByteArray frame = Answer(1, 0xA9, {}, 0x62);
    t.dispatch({frame});
    EXPECT_EQ(t.judged, QList<bool>({true, true, false, false}));
    EXPECT_EQ(t.w.shell.MainMemo.lines(),
              (QStringList{QStringLiteral("erreur: $62 (erreur P3)"), QStringLiteral("Erreur écriture configuration")}));
    EXPECT_EQ(t.w.shell.MemoDebug.lines(),
              QStringList{QStringLiteral("-erreur:erreur P3 {") + BytesToColonHex(frame) + u'}'});
}

TEST(Dispatcher, UnknownInstructionIsLogged)
{
    Window t;
    // Neither 0x99 nor 0x05 has a handler, and each is logged with its INS as two upper-case hex
    // digits after "$".
    t.dispatch({Answer(1, 0x99, {}, 0x90), Answer(1, 0x05, {}, 0x90)});
    EXPECT_EQ(t.debugCount("-**** Données non gérées. ****   INS = $99"), 1);
    EXPECT_EQ(t.debugCount("-**** Données non gérées. ****   INS = $05"), 1);
}

// The nested run takes the frames queued after 0x99. The outer run must not take those frames
// again, so each of the four is logged once and the queue ends empty.
TEST(Dispatcher, NestedRunTakesEachFrameOnce)
{
    Window t;
    bool nested = false;
    QObject::connect(&t.w.shell.MemoDebug, &ui::Memo::lineAppended, [&](const QString &line) {
        // A handler that sends a command in the middle of the dispatch: the command's end
        // runs the dispatcher again over what is queued.
        if (!nested && line.contains("INS = $99")) {
            nested = true;
            t.w.router.DispatchAnswers();
        }
    });
    t.dispatch({Answer(1, 0x99, {}, 0x90), Answer(1, 0x20, {}, 0x90), Answer(1, 0x98, {}, 0x90),
                Answer(1, 0x20, {}, 0x91)});
    EXPECT_TRUE(nested);
    EXPECT_TRUE(t.w.dm.receivePath.queue().isEmpty());
    EXPECT_EQ(t.debugCount("INS = $99"), 1);
    EXPECT_EQ(t.debugCount("INS = $98"), 1);
    EXPECT_EQ(t.debugCount("carte encodée ($90)"), 1);
    EXPECT_EQ(t.debugCount("carte encodée ($91)"), 1);
}

TEST(Dispatcher, EventsThatKeepComingNestRunsOnlySoDeep)
{
    // Every frame handled sends a command whose end runs the dispatcher again, while the
    // readers keep sending: the runs nest only so deep, and every frame is handled once.
    Window t;
    // deepest keeps the highest router depth seen while a 0x99 frame is being handled.
    int deepest = 0;
    int queued = 0;
    QObject::connect(&t.w.shell.MemoDebug, &ui::Memo::lineAppended, [&](const QString &line) {
        if (!line.contains("INS = $99"))
            return;
        deepest = std::max(deepest, t.w.router.depth());
        // 200 extra frames on top of the first give 201 handled frames in all, the count checked
        // below.
        if (queued < 200) {
            ++queued;
            t.w.dm.receivePath.queueFrame(Answer(1, 0x99, {}, 0x90));
        }
        t.w.router.DispatchAnswers();
    });
    t.dispatch({Answer(1, 0x99, {}, 0x90)});
    EXPECT_TRUE(t.w.dm.receivePath.queue().isEmpty());
    EXPECT_EQ(t.debugCount("INS = $99"), 201);
    // Although every handler calls DispatchAnswers again, the depth reaches kMaxNestedRuns exactly
    // and no further.
    EXPECT_EQ(deepest, engine::AnswerRouter::kMaxNestedRuns);
}

TEST(Dispatcher, FirmwareTransferKeepsTheDispatcherIdle)
{
    Window t;
    // While the firmware-transfer flag is set, the frame stays queued. Clearing the flag and
    // calling DispatchAnswers empties the queue.
    t.w.router.setFirmwareTransfer(true);
    t.dispatch({Answer(1, 0x99, {}, 0x90)});
    EXPECT_EQ(t.w.dm.receivePath.queue().size(), 1);
    EXPECT_TRUE(t.w.router.firmwareTransfer());
    t.w.router.setFirmwareTransfer(false);
    t.w.router.DispatchAnswers();
    EXPECT_TRUE(t.w.dm.receivePath.queue().isEmpty());
}

TEST(Dispatcher, PageClockAndEchoAnswersGoBackToTheirCommandWithoutLines)
{
    // Their data goes back to the command with its answer; the dispatcher writes nothing
    // beyond the status rule.
    Window t;
    // Page (0x15), 0xA8 and 0xAC answers write nothing to the debug log and leave nothing queued.
    t.dispatch({Answer(1, 0x15, "Reader V5.74", 0x90), Answer(1, 0xA8, Hex("0102"), 0x90),
                Answer(1, 0xAC, Hex("04"), 0x90)});
    EXPECT_TRUE(t.w.shell.MemoDebug.isEmpty());
    EXPECT_TRUE(t.w.dm.receivePath.queue().isEmpty());
    // RF information: logged for a mini reader only.
    t.w.readers.state.identity.kind = KIND_GROS;
    t.dispatch({Answer(1, 0x28, Hex("0A0B"), 0x90)});
    EXPECT_EQ(t.debugCount("-infos rf"), 0);
    t.w.readers.state.identity.kind = KIND_MINI;
    t.dispatch({Answer(1, 0x28, Hex("0A0B"), 0x90)});
    EXPECT_EQ(t.debugCount("-infos rf : :0A:0B"), 1);
}

TEST(Dispatcher, FullCardReadFillsTheImageOnly)
{
    Window t;
    // fullReadOffset 0x20 puts the 16 bytes at 0x20 to 0x2F of the 256-byte image and leaves the
    // rest zero. fieldReadSelector stays 32 and the client fields stay empty, so the full read
    // takes the answer before any field read.
    t.w.cards.state.card.fullReadOffset = 0x20;
    t.w.cards.state.card.fieldReadSelector = 32;
    const QByteArray block = Hex("000102030405060708090A0B0C0D0E0F");
    const QByteArray next = Answer(1, 0x99, {}, 0x90);
    t.dispatch({Answer(1, 0x11, block, 0x90), next});
    EXPECT_EQ(t.w.cards.state.card.image.mid(0x20, 16), block);
    EXPECT_EQ(t.w.cards.state.card.image.left(0x20), QByteArray(0x20, '\0'));
    EXPECT_EQ(t.w.cards.state.card.image.mid(0x30), QByteArray(256 - 0x30, '\0'));
    EXPECT_EQ(t.w.cards.state.card.fieldReadSelector, 32);
    EXPECT_TRUE(t.w.cards.state.cardFields.nom.isEmpty());
    EXPECT_TRUE(t.w.shell.MemoDebug.isEmpty());
    EXPECT_EQ(t.w.dm.receivePath.queue().size(), 1); // a full-read answer stops the run

    t.w.dm.receivePath.clearQueue();
    // Offset 255 puts the 8 bytes at the start of the image, logs them as the serial and resets
    // the offset to -1.
    t.w.cards.state.card.fullReadOffset = 255;
    t.dispatch({Answer(1, 0x11, Hex("1122334455667788"), 0x90)});
    EXPECT_EQ(t.w.cards.state.card.image.left(8), Hex("1122334455667788"));
    EXPECT_EQ(t.w.cards.state.card.fullReadOffset, -1);
    EXPECT_EQ(t.debugCount(" serial : :11:22:33:44:55:66:77:88"), 1);
}

struct LockerCase {
    // Three answer bytes, the locker number expected from them and the text expected after "
    // casier #".
    const char *data;
    int number;
    const char *text;
};

class LockerAnswer : public ::testing::TestWithParam<LockerCase> {};

TEST_P(LockerAnswer, NumberAndCheck)
{
    const LockerCase c = GetParam();
    Window t;
    // Starting from -1 makes the decoded 0 of the "libre" and "0" cases visible.
    t.w.cards.state.lockerNumber = -1;
    t.w.tools.rwTest.counter = 0;
    t.dispatch({Answer(1, 0x11, Hex(c.data), 0x90)});
    EXPECT_EQ(t.w.cards.state.lockerNumber, c.number);
    EXPECT_EQ(t.w.cards.eCCNumLectr.value(), c.number);
    const QString line = QStringLiteral(" casier #") + QString::fromUtf8(c.text);
    EXPECT_EQ(t.mainLines(QStringLiteral(" casier #")), QStringList{line});
    EXPECT_EQ(t.debugLines(QStringLiteral(" casier #")), QStringList{line});
}

// The first two bytes are the big-endian number: 0x0005 = 5 and 0x01F4 = 500. In every case
// without " #chk", the third byte is 0xFF minus the sum of the first two; 000500 breaks that and
// gets " #chk". 000000 shows "libre", while 0000FF shows "0".
INSTANTIATE_TEST_SUITE_P(Cases, LockerAnswer,
                         ::testing::Values(LockerCase{"0005FA", 5, "5"}, LockerCase{"000500", 5, "5 #chk"},
                                           LockerCase{"000000", 0, "libre"}, LockerCase{"0000FF", 0, "0"},
                                           LockerCase{"01F40A", 500, "500"}));

TEST(Dispatcher, IndicesCheck)
{
    Window t;
    // The answer's first six bytes equal the expected indices, so the ok line is written, the
    // expectation is cleared and the run stops.
    t.w.cards.state.expectedIndices = Hex("010203040506");
    t.dispatch({Answer(1, 0x11, Hex("0102030405060708"), 0x90), Answer(1, 0x99, {}, 0x90)});
    EXPECT_EQ(t.mainCount("Vérification indices ok"), 1);
    EXPECT_EQ(t.debugCount("Vérification indices ok"), 1);
    EXPECT_TRUE(t.w.cards.state.expectedIndices.isEmpty());
    EXPECT_EQ(t.w.dm.receivePath.queue().size(), 1); // stop

    Window u;
    u.w.cards.state.expectedIndices = Hex("010203040506");
    // The fifth byte differs. The debug line shows expected/received in colon hex, the main line
    // only the received bytes spaced; the expectation is cleared either way.
    u.dispatch({Answer(1, 0x11, Hex("01020304FF06"), 0x90)});
    EXPECT_EQ(
        u.debugLines("Erreur vérification indices"),
        QStringList{QStringLiteral("Erreur vérification indices :01:02:03:04:05:06/:01:02:03:04:FF:06")});
    EXPECT_EQ(u.mainLines("Erreur vérification indices"),
              QStringList{QStringLiteral("Erreur vérification indices  01 02 03 04 FF 06")});
    EXPECT_TRUE(u.w.cards.state.expectedIndices.isEmpty());
}

TEST(Dispatcher, FieldReadFillsTheClientFields)
{
    Window t;
    t.w.cards.state.card.fieldReadSelector = 32;
    // With selector 32, the 6-bit packed name padded to 16 bytes fills nom, resets the selector to
    // 0 and sets the test's scheduledPhase to 0.
    t.dispatch({Answer(1, 0x11, Pack6Bit(QStringLiteral("DUPONT")).leftJustified(16, '\0'), 0x90)});
    EXPECT_EQ(t.w.cards.state.cardFields.nom.trimmed(), QStringLiteral("DUPONT"));
    EXPECT_EQ(t.w.cards.state.card.fieldReadSelector, 0);
    EXPECT_EQ(t.w.tools.rwTest.scheduledPhase, 0);

    // Without success the selector stays and the run stops.
    t.w.cards.state.card.fieldReadSelector = 160;
    t.dispatch({Answer(1, 0x11, {}, 0x71), Answer(1, 0x99, {}, 0x90)});
    EXPECT_EQ(t.w.cards.state.card.fieldReadSelector, 160);
    EXPECT_EQ(t.w.dm.receivePath.queue().size(), 1);
    t.w.dm.receivePath.clearQueue();

    // For selector 64, the layout is 11 bytes of packed access name, 3 date bytes, one byte, then
    // the session count at index 15, here 12.
    QByteArray access = Pack6Bit(QStringLiteral("PISCINE")).leftJustified(11, '\0');
    access += Hex("000000"); // date
    access += Hex("00");
    access += char(12); // sessions
    t.w.cards.state.card.fieldReadSelector = 64;
    t.dispatch({Answer(1, 0x11, access, 0x90)});
    EXPECT_EQ(t.w.cards.state.cardFields.acces.trimmed(), QStringLiteral("PISCINE"));
    EXPECT_EQ(t.w.cards.state.cardFields.seances, 12);
    // A short answer never reads past its data.
    t.w.cards.state.card.fieldReadSelector = 64;
    // A one-byte answer has no byte at index 15, so the session count comes out 0.
    t.dispatch({Answer(1, 0x11, Hex("00"), 0x90)});
    EXPECT_EQ(t.w.cards.state.cardFields.seances, 0);
}

TEST(Dispatcher, ReadWriteTestCountsNoDispatchedFrame)
{
    // The test judges the answers to its own writes and reads: answer frames the dispatcher
    // sees count nothing, and its memory reads are no field reads of the cards.
    Window t;
    t.w.tools.rwTest.counter = 3;
    t.w.tools.rwTest.pattern = ":01:02:03:04:05:06:07:08";
    t.w.cards.state.card.fieldReadSelector = 32;
    // Status 0x90 and 0x62 answers to 0xA1 writes, plus a memory read, all leave the counters, the
    // phase and the selector as set above.
    t.dispatch({Answer(1, 0xA1, {}, 0x90), Answer(1, 0xA1, {}, 0x62)});
    t.dispatch({Answer(1, 0x11, Hex("0102030405060708"), 0x90)});
    const tools::RwTestResult &r = t.w.tools.rwTest.result;
    EXPECT_EQ(r.writeOk + r.writeErrors + r.readOk + r.readErrors, 0);
    EXPECT_EQ(t.w.tools.rwTest.counter, 3);
    EXPECT_EQ(t.w.tools.rwTest.scheduledPhase, -1);
    EXPECT_EQ(t.w.cards.state.card.fieldReadSelector, 32);

    // No test running: a write answer asks a test left over to stop.
    t.w.tools.rwTest.counter = -1;
    t.dispatch({Answer(1, 0xA1, {}, 0x90)});
    EXPECT_EQ(t.w.tools.rwTest.scheduledPhase, 0);
}

TEST(Dispatcher, SynchronisationFailuresThenQuestion)
{
    Window t;
    t.w.links.cbSynchro.setChecked(true);
    // The dialog stub answers Yes to the next question.
    t.dialogs.answer(ui::DialogButton::Yes);
    // The first three 0x51 failures on 0xE0 log a resync line each. The fourth logs the plain line
    // and the main line, then asks; Yes unchecks cbSynchro and resets the failure count to 0.
    for (int i = 0; i < 4; ++i)
        t.dispatch({Answer(1, 0xE0, {}, 0x51)});
    EXPECT_EQ(t.debugCount("-Erreur synchro (mauvais checksum), resynchro..."), 3);
    EXPECT_EQ(t.debugLines("-Erreur synchro (mauvais checksum)").last(),
              QStringLiteral("-Erreur synchro (mauvais checksum)"));
    EXPECT_EQ(t.mainCount("Impossible de synchroniser"), 1);
    ASSERT_EQ(t.dialogs.count(ui::DialogCall::Type::Message), 1);
    EXPECT_EQ(t.dialogs.last(ui::DialogCall::Type::Message)->text,
              QStringLiteral("Impossible de synchroniser, désactiver la synchro pour ce lecteur ?"));
    EXPECT_FALSE(t.w.links.cbSynchro.checked());
    EXPECT_EQ(t.w.links.links.syncFailures, 0);
}

TEST(Dispatcher, SynchronisationQuestionAnsweredNoKeepsTheBox)
{
    Window t;
    t.w.links.cbSynchro.setChecked(true);
    t.dialogs.answer(ui::DialogButton::No);
    // With three failures already counted, one more reaches the question, and No leaves the box
    // checked.
    t.w.links.links.syncFailures = 3;
    t.dispatch({Answer(1, 0xE0, {}, 0x51)});
    EXPECT_TRUE(t.w.links.cbSynchro.checked());
}

TEST(Dispatcher, SynchronisationOkResetsAndAcknowledgesTheScript)
{
    Window t;
    // With automatic version reading off, a successful synchro only resets the failure count and
    // acknowledges the script step waiting on SCRP_SYNCHRO.
    t.w.readers.cbVersionAuto.setChecked(false);
    t.w.links.links.syncFailures = 2;
    t.w.script.state = SCR_WAITING;
    t.w.script.step = SCRP_SYNCHRO;
    t.dispatch({Answer(1, 0xE0, {}, 0x90)});
    EXPECT_EQ(t.w.links.links.syncFailures, 0);
    EXPECT_EQ(t.debugCount("-Synchro OK"), 1);
    EXPECT_EQ(t.w.script.state, SCR_ACK);
    EXPECT_EQ(t.debugCount("-script:ok SCRP_SYNCHRO/SCRP_SYNCHRO2"), 1);
}

TEST(Dispatcher, SynchronisationOkOverUdpAsksTheUdpReadout)
{
    Window t;
    // With automatic version reading on over UDP, success asks for the UDP readout of
    // configuration 1 for reader 1.
    t.w.readers.cbVersionAuto.setChecked(true);
    t.w.links.send.udpMode = true;
    t.dispatch({Answer(1, 0xE0, {}, 0x90)});
    EXPECT_EQ(t.debugCount("-Lecture UDP configuration 1 lecteur 1"), 1);
    // eMac holds no MAC address yet: nothing goes out.
    EXPECT_EQ(t.debugCount("Pas d'adresse MAC"), 1);
}

TEST(Dispatcher, BootloaderAnswer)
{
    Window t;
    t.w.script.state = SCR_WAITING;
    t.w.script.step = SCRP_BTL;
    // The bootloader answer must re-enable timerScan; it is disabled again afterwards.
    t.w.readers.timerScan.setEnabled(false);
    t.dispatch({Answer(1, 0x35, {}, 0x90)});
    EXPECT_EQ(t.debugCount("$35 SCR_WAITING/SCRP_BTL"), 1);
    EXPECT_EQ(t.debugCount("-mode bootloader"), 1);
    EXPECT_EQ(t.debugCount("- hid autoscan activated -2"), 1);
    EXPECT_EQ(t.w.script.state, SCR_ACK);
    EXPECT_TRUE(t.w.readers.timerScan.enabled());
    t.w.readers.timerScan.setEnabled(false);

    // A failed 0x35 answer logs the bootloader error line instead.
    t.dispatch({Answer(1, 0x35, {}, 0x62)});
    EXPECT_EQ(t.debugCount("-bootloader erreur "), 1);
}

TEST(Dispatcher, ListageAnswersMakeEntriesByLink)
{
    Window t;
    // Link kind 4 gives the item "com 4 - lecteur 3" for reader address 3. LINK_USB with a 0x55
    // answer gives a "V4/5" entry marked Fmi, with " (fmi)" appended and cbFMI checked.
    t.w.links.send.linkKind = 4;
    t.dispatch({Answer(3, 0x54, {}, 0x90)});
    t.w.links.send.linkKind = LINK_USB;
    t.dispatch({Answer(1, 0x55, {}, 0x90)});
    EXPECT_EQ(t.w.readers.rgReader.items(), (QStringList{QStringLiteral("com 4 - lecteur 3"),
                                                         QStringLiteral("usb - lecteur 1 (V4/5) (fmi)")}));
    ASSERT_EQ(t.w.readers.state.Lecteurs.size(), 2);
    EXPECT_EQ(t.w.readers.state.Lecteurs[0].Nom, QStringLiteral("V4/5"));
    EXPECT_EQ(t.w.readers.state.Lecteurs[0].Liaison, 4);
    EXPECT_TRUE(t.w.readers.state.Lecteurs[1].Fmi);
    EXPECT_TRUE(t.w.readers.cbFMI.checked());
    EXPECT_EQ(t.debugCount("+ com4"), 1);
    EXPECT_EQ(t.debugCount("+ usb V4/5"), 1);
    EXPECT_EQ(t.debugCount("$54 SCR_OFF/SCRP_ARRET"), 1);

    // The same reader again, after the Listage: its item is selected, nothing is added.
    t.w.readers.rgReader.setItemIndex(1);
    t.w.links.send.linkKind = 4;
    t.dispatch({Answer(3, 0x54, {}, 0x90)});
    EXPECT_EQ(t.w.readers.rgReader.count(), 2);
    EXPECT_EQ(t.w.readers.state.Lecteurs.size(), 2);
    // The match is entry 0, so the selection moves there and cbFMI follows that entry's Fmi flag,
    // which is false.
    EXPECT_EQ(t.w.readers.rgReader.itemIndex(), 0);
    EXPECT_FALSE(t.w.readers.cbFMI.checked());

    // A failed listage answer stops there.
    t.dispatch({Answer(7, 0x54, {}, 0x62), Answer(1, 0x99, {}, 0x90)});
    EXPECT_EQ(t.w.readers.rgReader.count(), 2);
    EXPECT_EQ(t.w.dm.receivePath.queue().size(), 1);
}

TEST(Dispatcher, ListageAnswerDuringResynchronisationAddsNoEntry)
{
    Window t;
    // With resyncOnListage set, no entry is added. The main log gets a time-stamped "hh:mm:ss->ip,
    // lecteur n°2" line and the debug log announces the synchro.
    t.w.readers.state.resyncOnListage = true;
    t.w.links.send.linkKind = LINK_IP;
    t.dispatch({Answer(2, 0x54, {}, 0x90)});
    EXPECT_EQ(t.w.readers.rgReader.count(), 0);
    const QStringList time = t.mainLines(QStringLiteral("->ip, lecteur n°2"));
    ASSERT_EQ(time.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d->ip, lecteur n°2$"))
                    .match(time[0])
                    .hasMatch())
        << time[0].toStdString();
    EXPECT_EQ(t.debugCount("-Listage OK, synchro..."), 1);
}

TEST(Dispatcher, ListageAnswerAcknowledgesTheScriptForItsReader)
{
    Window t;
    t.w.script.state = SCR_WAITING;
    t.w.script.step = SCRP_LISTAGE;
    // The script waits for reader 3, the same number as in eNumLect and the frame, so the listage
    // answer acknowledges it.
    t.w.script.targetReader = 3;
    t.w.links.eNumLect.setText(QStringLiteral("3"));
    t.w.links.send.linkKind = 2;
    t.dispatch({Answer(3, 0x54, {}, 0x90)});
    EXPECT_EQ(t.w.readers.rgReader.count(), 0); // no entries while a script runs
    EXPECT_EQ(t.mainCount("->com 2, lecteur n°3"), 1);
    EXPECT_EQ(t.w.script.state, SCR_ACK);
    EXPECT_EQ(t.debugCount("-script:ok SCRP_BTL/SCRP_LISTAGE/2/SCRP_REBOOT"), 1);
}

TEST(Dispatcher, EventsOfTheReaders)
{
    Window t;
    // In 0x18 events, the first byte counts direction 1 and the second direction 2. A zero byte
    // gives no line, so each frame adds exactly one.
    t.dispatch({Answer(1, 0x18, Hex("0300"), 0x90), Answer(1, 0x18, Hex("0002"), 0x90)});
    EXPECT_EQ(t.mainLines("FMI sens"),
              (QStringList{QStringLiteral("FMI sens 1 :3x"), QStringLiteral("FMI sens 2 :2x")}));
    EXPECT_EQ(t.debugLines("-fmi sens"),
              (QStringList{QStringLiteral("-fmi sens 1 :3x"), QStringLiteral("-fmi sens 2 :2x")}));

    // A 0x1C event logs its data in colon hex as the Bluetooth MAC, in both logs.
    t.dispatch({Answer(1, 0x1C, Hex("A1B2C3"), 0x90)});
    EXPECT_EQ(t.mainCount("<bluetooth, mac: :A1:B2:C3"), 1);
    EXPECT_EQ(t.debugCount("<bluetooth, mac: :A1:B2:C3"), 1);

    t.w.cards.state.lockerNumber = 7;
    // Card removal resets the locker number to 0, logs it in both logs and shows a 1000 ms alert
    // headed "retrait carte".
    t.dispatch({Answer(1, 0x17, {}, 0x90)});
    EXPECT_EQ(t.w.cards.state.lockerNumber, 0);
    EXPECT_EQ(t.mainCount("retrait carte"), 1);
    EXPECT_EQ(t.debugCount("-retrait carte"), 1);
    const ui::DialogCall *alert = t.dialogs.last(ui::DialogCall::Type::Alert);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alert.header, QStringLiteral("retrait carte"));
    EXPECT_EQ(alert->alert.durationMs, 1000);

    t.w.cards.state.expectedIndices = Hex("010203040506");
    t.w.cards.state.lockerNumber = 3;
    t.dispatch({Answer(1, 0x16, Hex("010203"), 0x62)}); // card events whatever the status
    // Despite status 0x62, the card event clears the expected indices and the locker number.
    EXPECT_TRUE(t.w.cards.state.expectedIndices.isEmpty());
    EXPECT_EQ(t.w.cards.state.lockerNumber, 0);

    // Barcode and Bluetooth events need success; otherwise the run stops.
    t.dispatch({Answer(1, 0x1B, Hex("01"), 0x62), Answer(1, 0x99, {}, 0x90)});
    EXPECT_EQ(t.w.dm.receivePath.queue().size(), 1);
    t.w.dm.receivePath.clearQueue();
    // A 0xD7 answer logs the reader numbering with its data byte in colon hex.
    t.dispatch({Answer(1, 0xD7, Hex("05"), 0x90)});
    EXPECT_EQ(t.debugCount("-Numérotation lecteur :05"), 1);
}

} // namespace
