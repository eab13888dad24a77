// ICMP echo on the loopback, and the network guard in front of it.
#include <gtest/gtest.h>

#include "support/Printers.h"

#include "platform/NetworkGuard.h"
#include "platform/Ping.h"
#include "platform/Settings.h"

namespace {

TEST(Ping, LoopbackAnswers)
{
    IcmpPing ping;
    const PingResult r = ping.pingOnce(QHostAddress("127.0.0.1"));
    // Without an ICMP socket, pingOnce() reports an error and the test is skipped.
    if (!r.error.isEmpty())
        GTEST_SKIP() << "no ICMP socket here: " << r.error.toStdString();
    EXPECT_EQ(r.replies, 1);
    EXPECT_GE(r.roundTripMs, 0);
    // pingOnce() is synchronous: nothing is still running when it returns.
    EXPECT_FALSE(ping.running());
}

TEST(Ping, AddressOutsideTheAllowedRangesIsRefusedWithoutSending)
{
    const ToolSettings saved = ToolSettings::current();
    ToolSettings s = saved;
    s.allowedRanges = ToolSettings::parseRanges("127.0.0.0/8");
    // The allowed ranges are narrowed to the loopback for this one call.
    ToolSettings::setCurrent(s);
    IcmpPing ping;
    const PingResult r = ping.pingOnce(QHostAddress("192.168.111.111"));
    // The saved settings are put back right after the call, so later tests see the original
    // ranges.
    ToolSettings::setCurrent(saved);
    EXPECT_TRUE(r.refused);
    EXPECT_EQ(r.replies, 0);
    EXPECT_EQ(r.error, NetworkGuard::refusalText("192.168.111.111"));
}

} // namespace
