// Display readers: texts, files sent in chunks (the even chunks of the protection, the file
// of odd length sent without it, the empty file), pictures shown and deleted, the reader
// check, the passage message; readerctl display.
#include <QFile>

#include <functional>

#include "ToolsFixture.h"
#include "sim/core/ReaderUnit.h"
#include "tools/DisplayFrames.h"

using namespace tools;

namespace {

// Deterministic bytes i*7+3 kept to 8 bits: 0x03, 0x0A, 0x11 and so on. Neighbouring bytes differ,
// so a chunk that is lost, duplicated or reordered changes the comparison.
QByteArray Content(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(i * 7 + 3);
    return b;
}

// Lengths only, to compare a plan's chunking with the expected list.
QList<int> Sizes(const QList<QByteArray> &chunks)
{
    QList<int> out;
    for (const QByteArray &c : chunks)
        out << int(c.size());
    return out;
}

} // namespace

// Padding keeps the text plus its leading byte at an even length. "Hello world !" (13) plus one
// byte is 14 and stays as is. "Hi" (2) becomes "Hi " so the data is 4 bytes. An empty text becomes
// one space.
TEST(DisplayFrames, TextsArePaddedToAnEvenDataLength)
{
    EXPECT_EQ(PaddedMessageText("Hello world !"), "Hello world !");
    EXPECT_EQ(PaddedMessageText("Hi"), "Hi ");
    EXPECT_EQ(PaddedMessageText(""), " ");
    EXPECT_EQ(MessageData("Hello world !", 3).toHex(), "0348656c6c6f20776f726c642021");
    // Background index 0, 1 and 2 give the ASCII letters 'V', 'R' and 'B'.
    EXPECT_EQ(BackgroundLetter(0), 0x56);
    EXPECT_EQ(BackgroundLetter(1), 0x52);
    EXPECT_EQ(BackgroundLetter(2), 0x42);
    // Keeps the remote path up to its last backslash and appends the local file name, whether the
    // local path uses '/' or '\\'. A remote path with no backslash yields the bare file name.
    EXPECT_EQ(RemotePathFor("custom\\", "/home/t/images/logo.jpg"), "custom\\logo.jpg");
    EXPECT_EQ(RemotePathFor("custom\\old.jpg", "C:\\images\\logo.jpg"), "custom\\logo.jpg");
    EXPECT_EQ(RemotePathFor("pub.jpg", "logo.jpg"), "logo.jpg");
}

// Each row: file size, requested chunk size, protection flag, expected chunk sizes and whether the
// plan drops the protection.
TEST(DisplayFrames, ChunkPlans)
{
    struct Case {
        int size;
        int chunk;
        bool protectedFrames;
        QList<int> sizes;
        bool withoutProtection;
    } cases[] = {
        {450, 200, false, {200, 200, 50}, false},
        {50, 200, false, {50}, false},
        {450, 201, false, {201, 201, 48}, false},
        // Protected: every chunk but the last even.
        {450, 201, true, {200, 200, 50}, false},
        {4, 1, true, {2, 2}, false},
        {450, 200, true, {200, 200, 50}, false},
        // An odd file cannot be carried exactly by protected frames: it goes without them.
        {451, 200, true, {200, 200, 51}, true},
        {3, 7, true, {3}, true},
        {0, 200, true, {}, false},
    };
    // Without protection the chunks are exactly the requested size, e.g. 450/201 gives 201, 201,
    // 48. With protection an odd request is made even (201 gives 200, 1 gives 2). An empty file
    // gives no chunk and keeps the protection.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.size << "/" << c.chunk << (c.protectedFrames ? " protected" : ""));
        const QByteArray file = Content(c.size);
        const FileTransferPlan plan = PlanFileTransfer(file, c.chunk, c.protectedFrames);
        EXPECT_EQ(Sizes(plan.chunks), c.sizes);
        EXPECT_EQ(plan.withoutProtection, c.withoutProtection);
        // Whatever the split, the chunks joined back must equal the file byte for byte.
        EXPECT_EQ(plan.chunks.join(), file);
    }
}

class DisplayTab : public ToolsFixture {
protected:
    // Returns the full path, ready to type into a file field.
    QString writeFile(const QString &name, const QByteArray &content)
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }
    // Frames as the reader sees them without the protection (its padding aside).
    void plainFrames()
    {
        // Unticks synchronisation and resynchronises reader 1, so the later frame strings are
        // compared without the protection. Clearing afterwards keeps the synchronisation frames
        // out of commands().
        form->links.cbSynchro.setChecked(false);
        ASSERT_TRUE(form->links.Synchronise(1).ok);
        received->clear();
    }
    QList<int> chunkSizes() const
    {
        QList<int> out;
        // Keeps only the 0xC1 frames whose P1 is 0xC2 and whose P2 is 'C'. These are the frames
        // whose data lengths the tests compare with the planned chunk sizes.
        for (const ReceivedCommand &c : received->withIns(0xC1))
            if (c.p1 == 0xC2 && c.p2 == 'C')
                out << int(c.data.size());
        return out;
    }
};

TEST_F(DisplayTab, SendsTexts)
{
    // The default text "Hello world !" has 13 characters, hence "13" in the length label and the
    // 13 in the first frame. That frame is followed by the "37 00 01 0" frame.
    selectReader(QStringLiteral("127.0.118.20"));
    plainFrames();
    tools::ToolsPanel &t = form->tools;
    EXPECT_EQ(t.lLen.caption(), "13");
    t.bSendMsgClick();
    EXPECT_EQ(mainLines("Envoi de texte"),
              QStringList{"Envoi de texte à afficher sur l'ecran : \"Hello world !\""});
    EXPECT_EQ(commands(),
              QStringList({"C1 C1 56 13 :03:48:65:6C:6C:6F:20:77:6F:72:6C:64:20:21", "37 00 01 0"}));
    ASSERT_TRUE(unit().display().lastMessage().has_value());
    EXPECT_EQ(unit().display().lastMessage()->text, "Hello world !");
    EXPECT_TRUE(t.bSendMsg.enabled());

    received->clear();
    // The panel pads the field itself to "Hi ", so the label shows 3. Background index 1 puts 0x52
    // in the frame.
    t.messageText.setText("Hi");
    t.cBgColor.setItemIndex(1);
    t.bSendMsgClick();
    EXPECT_EQ(t.messageText.text(), "Hi ");
    EXPECT_EQ(t.lLen.caption(), "3");
    EXPECT_EQ(commands().first(), "C1 C1 52 3 :03:48:69:20");
}

TEST_F(DisplayTab, SendsFilesThatTheReaderStoresByteForByte)
{
    selectReader(QStringLiteral("127.0.118.21"));
    tools::ToolsPanel &t = form->tools;
    ASSERT_TRUE(form->links.cbSynchro.checked());
    // Typing a local file fills the remote path from the default "custom\\" directory.
    t.localFile.setText(writeFile("logo.jpg", Content(450)));
    EXPECT_EQ(t.remotePath.text(), "custom\\logo.jpg");
    EXPECT_TRUE(t.bSendFileClick());
    // 450 bytes at the default chunk size of 200 give three chunks. The progress bar's maximum is
    // 2 here.
    EXPECT_EQ(chunkSizes(), QList<int>({200, 200, 50}));
    EXPECT_EQ(t.jpFile.maximum(), 2);
    EXPECT_EQ(unit().display().files().at("custom\\logo.jpg"), Content(450));
    EXPECT_EQ(mainLines("Envoi du fichier").size(), 1);
    EXPECT_EQ(debugLines("envoi terminé, stockage fichier \"custom\\logo.jpg\"").size(), 1);

    // An odd chunk size under the protection: even chunks.
    received->clear();
    // An odd chunk size under the protection gives the same even chunks as 200.
    t.chunkSize.setValue(201);
    EXPECT_TRUE(t.bSendFileClick());
    EXPECT_EQ(chunkSizes(), QList<int>({200, 200, 50}));
    EXPECT_EQ(unit().display().files().at("custom\\logo.jpg"), Content(450));

    // A file of odd length goes without the protection, which comes back afterwards.
    received->clear();
    // 451 bytes cannot be carried by even chunks, so the file goes out unprotected. Afterwards the
    // checkbox and the simulated session both show the protection on again.
    t.localFile.setText(writeFile("odd.bin", Content(451)));
    EXPECT_TRUE(t.bSendFileClick());
    EXPECT_EQ(unit().display().files().at("custom\\odd.bin"), Content(451));
    EXPECT_EQ(mainLines("Fichier de longueur impaire").size(), 1);
    EXPECT_TRUE(form->links.cbSynchro.checked());
    EXPECT_TRUE(unit().session().protectionOn());
    EXPECT_TRUE(t.bSendFile.enabled());
}

TEST_F(DisplayTab, EmptyMissingFilesAndRefusals)
{
    selectReader(QStringLiteral("127.0.118.22"));
    tools::ToolsPanel &t = form->tools;
    // An empty or missing file is rejected by a dialog before any frame goes out.
    t.localFile.setText(writeFile("vide.jpg", {}));
    EXPECT_FALSE(t.bSendFileClick());
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Message)->text, "Fichier vide");
    EXPECT_TRUE(commands().isEmpty());

    t.localFile.setText(path("absent.jpg"));
    EXPECT_FALSE(t.bSendFileClick());
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Message)->text, "Fichier non trouvé");
    EXPECT_TRUE(commands().isEmpty());

    // A silent reader fails the check: nothing else is sent.
    t.localFile.setText(writeFile("a.bin", Content(10)));
    // The injected fault makes the check frame go unanswered, so it is the only frame sent and the
    // dialog reports the silence.
    fleet->reader(1)->core().injectFault({sim::Fault::Kind::NoAnswer});
    EXPECT_FALSE(t.bSendFileClick());
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Message)->text, "Pas de réponse du lecteur");
    EXPECT_EQ(commands(), QStringList{"37 00 01 0"});
}

TEST_F(DisplayTab, ShowsAndDeletesPictures)
{
    selectReader(QStringLiteral("127.0.118.23"));
    plainFrames();
    tools::ToolsPanel &t = form->tools;
    unit().display().putFile("custom\\pub1.jpg", Content(20));
    t.pictureSeconds.setValue(5);
    EXPECT_TRUE(t.bShowPictClick());
    EXPECT_EQ(mainLines("Affichage du fichier"),
              QStringList{"Affichage du fichier \"custom\\pub1.jpg\" pendant 5s"});
    // P2 carries pictureSeconds (5) and the data is the remote name's bytes.
    EXPECT_EQ(commands().last(), "C1 C3 05 15 :63:75:73:74:6F:6D:5C:70:75:62:31:2E:6A:70:67");
    EXPECT_EQ(*unit().display().shownPicture(), "custom\\pub1.jpg");

    // The queued answer is used by the confirmation that the delete raises. Yes lets it go ahead.
    dialogs.answer(ui::DialogButton::Yes);
    EXPECT_TRUE(t.bDelFileClick());
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Message)->text, "Fichier supprimé");
    EXPECT_TRUE(unit().display().files().empty());
    EXPECT_EQ(debugLines("-del file:").size(), 1);

    dialogs.answer(ui::DialogButton::Yes);
    // The file is already gone, so both the second delete and showing the picture fail with the
    // same dialog.
    EXPECT_FALSE(t.bDelFileClick());
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Message)->text, "Erreur survenue\r(fichier non trouvé ?)");
    EXPECT_FALSE(t.bShowPictClick());
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Message)->text, "Erreur survenue\r(fichier non trouvé ?)");

    // Cancel deletes nothing.
    received->clear();
    // Cancel on the confirmation sends nothing at all, not even the check.
    dialogs.answer(ui::DialogButton::Cancel);
    EXPECT_FALSE(t.bDelFileClick());
    EXPECT_TRUE(commands().isEmpty());
}

TEST_F(DisplayTab, TheReaderCheckBeepsOnlyWhenBipIsTicked)
{
    selectReader(QStringLiteral("127.0.118.26"));
    plainFrames();
    tools::ToolsPanel &t = form->tools;
    t.localFile.setText(writeFile("b.bin", Content(10)));
    // Each action, and the command that tells it went out.
    struct Action {
        const char *name;
        std::function<bool()> click;
        const char *keyCommand;
    } actions[] = {
        {"Afficher", [&] { return t.bShowPictClick(); }, "C1 C3 03 15"},
        {"Supprimer",
         [&] {
             dialogs.answer(ui::DialogButton::Yes);
             return t.bDelFileClick();
         },
         "C1 C2 53 15"},
        {"Envoyer", [&] { return t.bSendFileClick(); }, "C1 C2 44 0"},
    };
    // "Bip" ticked: the check is a beep of its own. Unticked: no beep, the previous
    // command's outcome decides.
    struct Case {
        const char *name;
        bool bip;
        bool previousRefused;
        bool beep;
        bool done;
    } cases[] = {
        {"Bip coché", true, false, true, true},
        {"Bip décoché, commande précédente acceptée", false, false, false, true},
        {"Bip décoché, commande précédente refusée", false, true, false, false},
    };
    // Nine runs: three actions times three cases, each traced by name.
    for (const Action &a : actions)
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(a.name) + " / " + c.name);
            // Put back on every run, because "Supprimer" deletes it.
            unit().display().putFile("custom\\pub1.jpg", Content(20));
            form->config.cbBip.setChecked(c.bip);
            // The refusal is armed for the SendToReader call just below. That call plays the
            // previous command whose outcome the unticked check looks at.
            if (c.previousRefused)
                fleet->reader(1)->core().injectFault({sim::Fault::Kind::Refuse, 0x6A, 0x15});
            // Succeeds unless a refusal was armed.
            EXPECT_EQ(t.SendToReader(0x15, 0, 0).ok, !c.previousRefused);
            received->clear();
            EXPECT_EQ(a.click(), c.done);
            const QStringList sent = commands();
            // The beep counts only if "37 00 01 0" is the first frame of the action.
            EXPECT_EQ(!sent.isEmpty() && sent.first() == "37 00 01 0", c.beep) << sent.join(" | ").toStdString();
            // The action's key frame is present exactly when the action reports done.
            EXPECT_EQ(!sent.filter(QString::fromLatin1(a.keyCommand)).isEmpty(), c.done)
                << sent.join(" | ").toStdString();
            // When the previous command was refused, nothing goes out and the user sees the
            // silence dialog.
            if (!c.done) {
                EXPECT_TRUE(sent.isEmpty()) << sent.join(" | ").toStdString();
                const auto dialog = dialogs.last(ui::DialogCall::Type::Message);
                ASSERT_NE(dialog, nullptr);
                EXPECT_EQ(dialog->text, "Pas de réponse du lecteur");
            }
        }
}

TEST_F(DisplayTab, PassageMessageOfTheCards)
{
    selectReader(QStringLiteral("127.0.118.24"));
    plainFrames();
    // Index 3 asks for a granted passage with a message. The text "Passage autorisé" is 16 Latin-1
    // bytes; with its leading byte that is odd, so a space is appended, giving 17.
    form->config.rgGache.setItemIndex(3); // granted, with the display
    form->cards.PassageAction(true);
    EXPECT_TRUE(mainLines("non disponible").isEmpty());
    ASSERT_TRUE(unit().display().lastMessage().has_value());
    EXPECT_EQ(unit().display().lastMessage()->background, 'V');
    EXPECT_EQ(unit().display().lastMessage()->text, QByteArray("Passage autoris\xE9 ", 17));
    // The passage message leaves the text field of the Tools tab untouched.
    EXPECT_EQ(form->tools.messageText.text(), "Hello world !");
    // As "Envoyer": the message, then the beep.
    const QStringList sent = commands();
    ASSERT_GE(sent.size(), 2);
    EXPECT_TRUE(sent[sent.size() - 2].startsWith("C1 C1 56 17 ")) << sent.join(" | ").toStdString();
    EXPECT_EQ(sent.last(), "37 00 01 0");

    // "Bip" unticked: the message alone.
    form->config.cbBip.setChecked(false);
    received->clear();
    // Index 4 gives the refused message with background 'R'.
    form->config.rgGache.setItemIndex(4); // refused, with the display
    form->cards.PassageAction(true);
    EXPECT_TRUE(commands().last().startsWith("C1 C1 52 15 ")) << commands().join(" | ").toStdString();
    EXPECT_EQ(unit().display().lastMessage()->background, 'R');
}

TEST_F(DisplayTab, Readerctl)
{
    startReader(QStringLiteral("127.0.118.25"));
    const QString file = writeFile("image.png", Content(99));
    // A chunk size of 7 sends 99 bytes in many frames, and --remote picks the name stored on the
    // reader.
    testsupport::CtlResult r =
        ctl({"display", "send-file", file, "--chunk", "7", "--remote", "custom\\x.png"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(unit().display().files().at("custom\\x.png"), Content(99));

    r = ctl({"display", "text", "Bonjour", "--color", "bleu", "--time", "9"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(unit().display().lastMessage()->text, "Bonjour");
    EXPECT_EQ(unit().display().lastMessage()->background, 'B');

    EXPECT_EQ(ctl({"display", "show", "custom\\x.png"}).exitCode, 0);
    // A picture absent from the reader exits 1.
    EXPECT_EQ(ctl({"display", "show", "custom\\absent.png"}).exitCode, 1);
    EXPECT_EQ(ctl({"display", "delete", "custom\\x.png"}).exitCode, 0);
    EXPECT_TRUE(unit().display().files().empty());

    // A missing local file, --chunk 0 and an unknown subcommand are usage errors (exit 2). An
    // existing but empty file is a run failure (exit 1).
    EXPECT_EQ(ctl({"display", "send-file", path("absent")}).exitCode, 2);
    EXPECT_EQ(ctl({"display", "send-file", writeFile("vide", {})}).exitCode, 1);
    EXPECT_EQ(ctl({"display", "text", "x", "--chunk", "0"}).exitCode, 2);
    EXPECT_EQ(ctl({"display", "blink", "x"}).exitCode, 2);
}
