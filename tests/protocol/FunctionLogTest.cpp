// The daily function log file under TEMP.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "protocol/FunctionLog.h"

namespace {

class FunctionLogTest : public ::testing::Test {
protected:
    // TEMP is pointed at a fresh temporary directory, so the log lands there. The old value and
    // whether TEMP was set at all are kept, so TearDown can either restore it or unset it.
    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        saved_ = qgetenv("TEMP");
        hadTemp_ = qEnvironmentVariableIsSet("TEMP");
        qputenv("TEMP", temp_.path().toLocal8Bit());
    }
    void TearDown() override
    {
        if (hadTemp_)
            qputenv("TEMP", saved_);
        else
            qunsetenv("TEMP");
    }
    QTemporaryDir temp_;
    QByteArray saved_;
    bool hadTemp_ = false;
};

TEST_F(FunctionLogTest, AppendsStampedLinesToTheFileOfTheDay)
{
    // The subfolder is created here because WriteFunctionLog writes only into an existing folder,
    // as the next test shows.
    ASSERT_TRUE(QDir(temp_.path()).mkdir("OrvelSystem"));
    const QDateTime when(QDate(2024, 3, 5), QTime(9, 7, 3, 45));
    WriteFunctionLog("EncT:échec", when);
    WriteFunctionLog("second", when.addMSecs(1));

    // The file name carries the date as yyMMdd. Each line holds hh:mm:ss:zzz, then ">>", the text
    // and CRLF, in a single-byte encoding where é is 0xE9.
    const QString path = temp_.path() + "/OrvelSystem/Log - 240305 - Lecteur Fct.txt";
    EXPECT_EQ(FunctionLogPath(QDate(2024, 3, 5)), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("09:07:03:045>>EncT:\xE9"
                                         "chec\r\n09:07:03:046>>second\r\n"));
}

TEST_F(FunctionLogTest, MissingFolderIsNotCreatedAndIsIgnored)
{
    WriteFunctionLog("lost");
    EXPECT_FALSE(QDir(temp_.path() + "/OrvelSystem").exists());
    // Nothing at all may appear in TEMP, neither the folder nor a file.
    EXPECT_TRUE(QDir(temp_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

} // namespace
