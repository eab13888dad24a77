/*
 * ScriptedDialogs answers each dialog call from a queue of prepared answers and uses the dialog's
 * default once the queue is empty. It records every call with its arguments and chosen answer,
 * keeping only the most recent ones. An answer that does not fit the dialog is noted as a mismatch
 * and the default is used instead.
 */
#include <gtest/gtest.h>

#include "support/Printers.h"

#include "ui/ScriptedDialogs.h"

using namespace ui;
using Type = DialogCall::Type;

TEST(ScriptedDialogs, AnswersFromTheQueueThenWithTheDefaults)
{
    ScriptedDialogs dialogs;
    // answer() returns the object, so answers chain; they are taken in order, the first by the
    // warning and the second by the input box.
    dialogs.answer(DialogButton::Cancel).answer(QString("/tmp/log1.txt"));

    EXPECT_EQ(dialogs.warning("Corriger temps de gache ?", DialogButton::Ok | DialogButton::Cancel),
              DialogButton::Cancel);
    EXPECT_EQ(dialogs.inputBox("Enregistrer memo1", "path:", "/home/x/log1-1405.txt"), "/tmp/log1.txt");
    EXPECT_EQ(dialogs.pendingAnswers(), 0);

    // Empty queue: the default button, the proposed text, Cancel for files.
    EXPECT_EQ(dialogs.question("Continuer ?"), DialogButton::Yes);
    EXPECT_EQ(dialogs.inputQuery("Numérotation", "Nouveau numéro:", "1"), std::optional<QString>("1"));
    EXPECT_EQ(dialogs.openFile({"Recherche du Firmware Orvel", "", "*.fovl", "fovl", "Charger"}),
              std::nullopt);
    EXPECT_TRUE(dialogs.mismatches().isEmpty());
}

TEST(ScriptedDialogs, CancelGivesBackTheProposedTextInAnInputBoxOnly)
{
    ScriptedDialogs dialogs;
    // Each cancel answer is taken by the next call: the input box gives back its proposed text,
    // the input query gives nullopt, and the record shows "<cancel>".
    dialogs.answerCancel().answerCancel();
    EXPECT_EQ(dialogs.inputBox("Enregistrer memo2", "path:", "/d/log2-0930.txt"), "/d/log2-0930.txt");
    EXPECT_EQ(dialogs.inputQuery("Configuration des LED RGB", "valeurs:", "VBR"), std::nullopt);
    EXPECT_EQ(dialogs.last(Type::InputBox)->answer, "<cancel>");
}

TEST(ScriptedDialogs, RecordsWhatWasAsked)
{
    ScriptedDialogs dialogs;
    dialogs.showSplash("Recherche de lecteurs...");
    // A second splash replaces the text and is recorded as its own call; with hideSplash, the
    // alert and the error, that makes the five calls counted below.
    dialogs.showSplash("Recherche de lecteurs 1/3...");
    EXPECT_TRUE(dialogs.splashVisible());
    EXPECT_EQ(dialogs.splashText(), "Recherche de lecteurs 1/3...");
    dialogs.hideSplash();
    dialogs.alert({"Détection", "aucun lecteur trouvé .", Color::fromRgb(0xFF8080), 2000,
                   AlertPosition::CenterActiveWindow});
    dialogs.error("non disponible");

    EXPECT_FALSE(dialogs.splashVisible());
    EXPECT_EQ(dialogs.count(Type::ShowSplash), 2);
    const DialogCall *alert = dialogs.last(Type::Alert);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title, "Détection");
    EXPECT_EQ(alert->alert.color, Color::fromRgb(0xFF8080));
    EXPECT_EQ(alert->alert.position, AlertPosition::CenterActiveWindow);
    const DialogCall *error = dialogs.last(Type::Message);
    EXPECT_EQ(error->message.kind, MessageKind::Error);
    EXPECT_EQ(error->text, "non disponible");
    EXPECT_EQ(error->answer, "OK");
    EXPECT_EQ(dialogs.calls().size(), 5u);
}

TEST(ScriptedDialogs, AnAnswerThatDoesNotFitIsNotedAndTheDefaultUsed)
{
    ScriptedDialogs dialogs;
    // A text answer does not fit a message box, so it is noted with the message text and the
    // default Ok is returned.
    dialogs.answer(QString("typed"));
    EXPECT_EQ(dialogs.information("Lecteur numéroté."), DialogButton::Ok);
    ASSERT_EQ(dialogs.mismatches().size(), 1);
    EXPECT_TRUE(dialogs.mismatches().first().contains("Lecteur numéroté."));
    // Yes is not a button of an information box either, so it makes a second mismatch.
    dialogs.answer(DialogButton::Yes);
    EXPECT_EQ(dialogs.information("ok"), DialogButton::Ok);
    EXPECT_EQ(dialogs.mismatches().size(), 2);
}

TEST(ScriptedDialogs, ProgressRunsToItsMaximumOrUntilTheScriptedCancel)
{
    ScriptedDialogs dialogs;
    // With a maximum of 3, the loop sees progressRunning() true twice before it turns false.
    dialogs.showProgress({"Attente de carte...", "Passez une carte", 3, 200, true});
    int polls = 0;
    while (dialogs.progressRunning())
        ++polls;
    EXPECT_EQ(polls, 2);
    dialogs.closeProgress();

    // The scripted cancel stops the progress at the second poll, long before its maximum of 100,
    // and it stays stopped.
    dialogs.push(ScriptedAnswer::cancelProgressAt(2));
    dialogs.showProgress({"Attente de carte...", "Passez une carte", 100, 200, true});
    EXPECT_TRUE(dialogs.progressRunning());
    EXPECT_FALSE(dialogs.progressRunning());
    EXPECT_FALSE(dialogs.progressRunning());
    dialogs.closeProgress();
    EXPECT_FALSE(dialogs.progressVisible());
    EXPECT_EQ(dialogs.last(Type::ShowProgress)->title, "Attente de carte...");
}

TEST(ScriptedDialogs, KeepsTheLastCallsOnly)
{
    // readerctl card watch raises an alert per card event, for as long as it runs.
    ScriptedDialogs dialogs;
    // Ten more alerts than are kept, so the oldest ten (texts "0" to "9") are dropped and the
    // first kept call is "10".
    const int events = int(ScriptedDialogs::kKeptCalls) + 10;
    for (int i = 0; i < events; ++i)
        dialogs.alert({QStringLiteral("insertion carte"), QString::number(i), Color::fromRgb(0xFFFF00), 1000,
                       AlertPosition::BottomRight});
    ASSERT_EQ(dialogs.calls().size(), ScriptedDialogs::kKeptCalls);
    EXPECT_EQ(dialogs.calls().front().text, QString::number(10));
    EXPECT_EQ(dialogs.last(DialogCall::Type::Alert)->text, QString::number(events - 1));
}
