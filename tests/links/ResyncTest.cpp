// Automatic resynchronisation: after a reader that lost the session (status 0x53), after an
// answer whose protection check failed, and after failed synchronisations (three retries,
// then the question); the "Synchro", "Lecteur" and "Antenne" buttons.
#include "WindowFixture.h"

#include <QSignalSpy>

#include "protocol/Codec.h"
#include "protocol/Conversions.h"
#include "support/Wait.h"

namespace {

using testsupport::waitUntil;

QString plainSync(int reader)
{
    return ">> " + BytesToColonHex(EncodeFrame(QByteArray::fromHex("E0000000").prepend(char(reader))));
}

class Resync : public WindowFixture {
protected:
    void open(const QString &address, bool readerProtects = true)
    {
        startReaders(address, [&](sim::FleetOptions &o) { o.protection = readerProtects; });
        TfPrincipale &w = start();
        ASSERT_TRUE(w.links.ConnectSocket(address));
        w.links.send.linkKind = LINK_IP;
    }
};

TEST_F(Resync, ReaderThatLostTheSessionIsSynchronisedAgain)
{
    open("127.0.64.2");
    synchronised();
    if (HasFatalFailure())
        return;
    TfPrincipale &w = *form;
    ASSERT_EQ(fleet->execute("fault 1 status53"), "ok");
    w.links.SendCommand("1", "FD", "37", "0", "2", "0");
    EXPECT_EQ(w.dm.receivePath.lastStatus(), 0x53);
    const int lost = waitForDebug("-Erreur de synchro (lecteur)");
    ASSERT_GE(lost, 0);
    EXPECT_TRUE(w.dm.TimerReSynch.enabled());
    // 200 ms later: a synchronisation, protected, and its success.
    const int ok = waitForDebug("-Synchro OK", lost);
    ASSERT_GT(ok, lost) << debugFrom(0).join('\n').toStdString();
    EXPECT_FALSE(debugFrom(lost).filter(QRegularExpression("^>#> :FD:01:E0:00:00:0E:")).isEmpty());
    EXPECT_FALSE(w.dm.TimerReSynch.enabled());
}

TEST_F(Resync, AnswerThatFailsItsProtectionCheckStartsASynchronisation)
{
    open("127.0.64.3");
    synchronised();
    if (HasFatalFailure())
        return;
    TfPrincipale &w = *form;
    SeededRandom random(3);
    // An answer protected with a session value the tool does not hold.
    w.dm.ParseIncoming(BuildAnswerFrame(1, 0xAC, "abcd", 0x90, true, quint16(w.dm.receivePath.rx() + 40),
                                        ToolSettings::current().key, random));
    const int failed = waitForDebug(">*>Erreur de synchro (pc)");
    ASSERT_GE(failed, 0);
    EXPECT_TRUE(w.dm.receivePath.queue().isEmpty());
    EXPECT_GT(waitForDebug("-Synchro OK", failed), failed) << debugFrom(0).join('\n').toStdString();
}

TEST_F(Resync, FourFailedSynchronisationsAskOnceAndYesSendsInClear)
{
    open("127.0.64.4", false); // a reader without the protection: it refuses every E0
    TfPrincipale &w = *form;
    dialogs.answer(ui::DialogButton::Yes);
    w.links.Synchronise(1);
    ASSERT_GE(waitForMain("Impossible de synchroniser"), 0) << debugFrom(0).join('\n').toStdString();
    const QString retry = QStringLiteral("-Erreur synchro (mauvais instruction), resynchro...");
    EXPECT_EQ(debugFrom(0).count(retry), 3);
    EXPECT_EQ(debugFrom(0).count("-Erreur synchro (mauvais instruction)"), 1);
    ASSERT_EQ(dialogs.count(ui::DialogCall::Type::Message), 1);
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Message)->text,
              "Impossible de synchroniser, désactiver la synchro pour ce lecteur ?");
    EXPECT_FALSE(w.links.cbSynchro.checked());
    EXPECT_EQ(w.links.links.syncFailures, 0);

    // From now on the commands go out in clear and are answered.
    const int from = debugCount();
    const engine::Answer echo = w.links.SendCommand("1", "FD", "AC", "0", "0", "4", ":01:02:03:04");
    EXPECT_TRUE(echo.ok);
    EXPECT_TRUE(debugFrom(from).filter(QRegularExpression("^>#>")).isEmpty());
    EXPECT_EQ(echo.data, QByteArray::fromHex("01020304"));
}

TEST_F(Resync, ClickingResynchroAutoCancelsAPendingSynchronisation)
{
    open("127.0.64.5");
    TfPrincipale &w = *form;
    w.links.StartResynchronisation();
    ASSERT_TRUE(w.dm.TimerReSynch.enabled());
    w.links.cbSynchro.click();
    EXPECT_FALSE(w.dm.TimerReSynch.enabled());
    EXPECT_FALSE(w.links.cbSynchro.checked());
    w.links.cbSynchro.click();
    EXPECT_FALSE(w.dm.TimerReSynch.enabled());
}

struct ButtonCase {
    const char *name;
    const char *button;
    int reader;
    const char *address; // one reader per case: the cases run in parallel
};

class SynchroButtons : public Resync, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(SynchroButtons, SynchroniseTheirReader)
{
    open(GetParam().address);
    TfPrincipale &w = *form;
    w.links.cbSynchro.setChecked(false); // in clear, so that the frame shows the number
    w.dm.TimerTimeOut.setInterval(200);
    ui::Button *button = w.findChild<ui::Button *>(GetParam().button);
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(w.links.ReaderNumber(), GetParam().reader);
    EXPECT_EQ(mainFrom(0).count("synchronisation"), 1);
    EXPECT_EQ(debugFrom(0).count(plainSync(GetParam().reader)), 1) << debugFrom(0).join('\n').toStdString();
    EXPECT_TRUE(w.links.bSynchro.enabled());
}

INSTANTIATE_TEST_SUITE_P(Buttons, SynchroButtons,
                         ::testing::Values(ButtonCase{"Synchro", "bSynchro", 1, "127.0.64.6"},
                                           ButtonCase{"Lecteur", "btn1", 1, "127.0.64.8"},
                                           ButtonCase{"Antenne", "btn2", 129, "127.0.64.9"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Resync, NothingHappensWhileACommandWaits)
{
    open("127.0.64.7");
    TfPrincipale &w = *form;
    w.links.send.busy = true;
    const int from = debugCount();
    w.links.Synchronise(1);
    EXPECT_EQ(debugCount(), from);
    w.links.send.busy = false;
}

TEST_F(Resync, TheSessionSetUpAgainBeforeACommandStartsNothingElse)
{
    // The module restarts after carrying out a beep: the next command reconnects and
    // synchronises first. That synchronisation is the command's own: no "synchronised" event
    // (which starts the readout when "Version auto" is checked); "Synchro" still gives one.
    open("127.0.64.10");
    TfPrincipale &w = *form;
    QSignalSpy announced(&w.events, &engine::Events::synchronised);
    ASSERT_EQ(fleet->execute("fault 1 module-reboot 300 on 0x37"), "ok");
    engine::Command beep;
    beep.ins = 0x37;
    beep.p2 = 2;
    EXPECT_FALSE(w.links.Send(beep).received) << "the answer went with the module";
    ASSERT_TRUE(waitUntil([&] { return !w.links.IpSocketConnected(); }));
    const int from = debugCount();
    EXPECT_TRUE(w.links.Send(beep).ok) << debugFrom(from).join('\n').toStdString();
    EXPECT_TRUE(debugFrom(from).contains("-Synchro OK")) << debugFrom(from).join('\n').toStdString();
    EXPECT_EQ(announced.count(), 0);

    w.links.bSynchroClick();
    EXPECT_EQ(announced.count(), 1);
}

TEST_F(Resync, AnUnreachableReaderIsConnectedToOncePerCommand)
{
    // Nothing listens there: the send path's attempt fails, the link does not try again.
    TfPrincipale &w = start();
    w.links.send.linkKind = LINK_IP;
    w.links.eAddrIpLect.setText("127.0.64.11");
    w.dm.TimerTimeOut.setInterval(100);
    engine::Command beep;
    beep.ins = 0x37;
    beep.p2 = 2;
    EXPECT_FALSE(w.links.Send(beep).received);
    const QStringList log = debugFrom(0);
    EXPECT_EQ(log.filter("Connecting socket 127.0.64.11...").size(), 1) << log.join('\n').toStdString();
    EXPECT_EQ(log.filter("*error connect socket / 127.0.64.11").size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("ip non connecté 127.0.64.11"));
    EXPECT_EQ(log.last(), "-TIMEOUT lect:-1");
}

} // namespace

namespace {

class ReaderLink : public WindowFixture {};

TEST_F(ReaderLink, WaitForReaderLinkSendsTheListageOnceTheLinkIsThere)
{
    startReaders("127.0.250.3");
    TfPrincipale &w = start();
    w.links.cbSynchro.setChecked(false);
    ASSERT_TRUE(w.readers.AddReaderEntry(LINK_IP, 1, false, false, QString(), "V4/5 IP", "127.0.250.3"));
    w.readers.rgReader.setItemIndex(0);
    ASSERT_TRUE(w.links.ConnectSocket("127.0.250.3"));
    w.links.send.linkKind = LINK_IP;
    const int from = debugCount();
    w.links.WaitForReaderLink();
    EXPECT_TRUE(w.links.lastAnswer().ok);
    EXPECT_EQ(debugFrom(from).first(),
              ">> " + BytesToColonHex(EncodeFrame(QByteArray::fromHex("0054000000"))));
    EXPECT_FALSE(mainFrom(0).contains("veuillez patienter.."));
}

TEST_F(ReaderLink, WaitForReaderLinkWaitsForAnAbsentUsbReader)
{
    TfPrincipale &w = start();
    ASSERT_TRUE(w.readers.AddReaderEntry(LINK_USB, 1, false, false, QString(), "V4/5", QString()));
    w.readers.rgReader.setItemIndex(0);
    w.links.WaitForReaderLink();
    // Every 1.5 s for 5 s: four times, then it gives up without sending.
    EXPECT_EQ(mainFrom(0).count("veuillez patienter.."), 4);
    EXPECT_EQ(debugFrom(0).count("delay2000"), 4);
    EXPECT_TRUE(debugFrom(0).filter(QRegularExpression("^>> ")).isEmpty());
}

// A resynchronisation pending when the window closes does not reconnect the closed socket.
TEST_F(Resync, APendingResynchronisationDoesNotReconnectAtShutdown)
{
    open("127.0.222.2");
    synchronised();
    if (HasFatalFailure())
        return;
    TfPrincipale &w = *form;
    w.dm.TimerReSynch.setInterval(20);
    w.dm.TimerReSynch.setEnabled(true);
    w.FormClose();
    EXPECT_FALSE(w.dm.TimerReSynch.enabled());
    EXPECT_FALSE(w.links.IpSocketConnected());
    EXPECT_TRUE(debugFrom(0).filter(QRegularExpression("^>> .*:E0:")).isEmpty()) << debugFrom(0).join("\n").toStdString();
}

} // namespace
