// A setting that could not be read stops readerctl before anything is sent: a typing error
// in the network guard never widens it, a malformed key never falls back to the built-in one.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "sim/core/ReaderUnit.h"
#include "sim/host/Fleet.h"
#include "sim/host/ReaderHost.h"
#include "support/Readerctl.h"

namespace {

TEST(SettingsRefusal, ReaderctlStopsBeforeTheReaderIsReached)
{
    QTemporaryDir logDir;
    ASSERT_TRUE(logDir.isValid());
    sim::Fleet fleet;
    sim::FleetOptions o;
    o.firstAddress = QHostAddress(QStringLiteral("127.0.78.20"));
    o.broadcastListener = false;
    QString error;
    ASSERT_TRUE(fleet.start(o, &error)) << error.toStdString();

    struct Case {
        const char *variable;
        const char *value;
        const char *named;
    } cases[] = {
        {"READERDESK_ALLOW", "10.0.0.0/8;127.0.0.0/8", "« 10.0.0.0/8;127.0.0.0/8 »"},
        {"READERDESK_ALLOW", "lab-net", "« lab-net »"},
        {"READERDESK_KEY", "00112233", "la clé"},
        {"READERDESK_SYNC", "XYZW", "constante de synchronisation"},
    };
    for (const Case &c : cases) {
        testsupport::Readerctl readerctl(logDir.path());
        readerctl.extraEnvironment.insert(QString::fromLatin1(c.variable), QString::fromLatin1(c.value));
        const testsupport::CtlResult r = readerctl.run({"--ip", "127.0.78.20", "beep"});
        EXPECT_EQ(r.exitCode, 2) << c.value << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("réglage invalide : %1").arg(QLatin1String(c.variable))))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.named))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    EXPECT_EQ(fleet.reader(1)->core().unit(0).counters().beeps, 0);
}

} // namespace
