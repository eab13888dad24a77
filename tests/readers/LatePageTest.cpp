// A page answer that comes after its time-out: page answers carry no page number, so the
// readout lets one more answer time pass before the next request, the window says which page
// was lost, and "Ecrire Config" waits for a complete readout.
#include "SimWindow.h"

#include "support/Wait.h"

namespace {

class LatePage : public SimWindow {};

TEST_F(LatePage, ALateAnswerIsNotTakenForTheNextPage)
{
    startReaders(QStringLiteral("127.0.250.11"));
    TfPrincipale &w = start();
    addIpEntry(QStringLiteral("127.0.250.11"));
    ASSERT_TRUE(selectAndRead()) << dump().toStdString();
    const QStringList centres = w.config.mCentres.lines();
    ASSERT_FALSE(centres.isEmpty()) << dump().toStdString();
    ASSERT_EQ(w.config.eLeds.text(), QStringLiteral("VBR"));
    ASSERT_TRUE(w.config.bWriteCfg.enabled());

    // Page 2 (the third page request) is answered 1.5 s late, after its 1 s time-out.
    w.links.setAnswerTimeout(1000);
    ASSERT_EQ(fleet->execute(QStringLiteral("fault 1 delay 1500 on 0x15 after 2")), QStringLiteral("ok"));
    clearLogs();
    w.readers.bVersionClick();

    // The pages after the lost one are the reader's own.
    EXPECT_EQ(w.config.eLeds.text(), QStringLiteral("VBR")) << dump().toStdString();
    EXPECT_EQ(mainLines(QStringLiteral("Info lecteur, led : VBR")).size(), 1) << dump().toStdString();
    EXPECT_EQ(w.config.mCentres.lines(), centres) << dump().toStdString();
    EXPECT_TRUE(mainLines(QStringLiteral("Info lecteur, gache")).isEmpty()) << dump().toStdString();
    // The window says which page was lost, and the configuration is not written back.
    EXPECT_EQ(mainLines(QStringLiteral("Lecture incomplète : page 2 non lue")).size(), 1)
        << dump().toStdString();
    EXPECT_FALSE(w.config.bWriteCfg.enabled());
    EXPECT_FALSE(w.config.bWriteCfg2.enabled());

    // A complete readout gives the write back.
    clearLogs();
    w.readers.bVersionClick();
    EXPECT_TRUE(mainLines(QStringLiteral("Lecture incomplète")).isEmpty()) << dump().toStdString();
    EXPECT_TRUE(w.config.bWriteCfg.enabled());
    EXPECT_TRUE(w.config.bWriteCfg2.enabled());
}

} // namespace
