#pragma once
// A reader core driven directly (no sockets): the tool side writes a frame, the core's
// emissions for the link go back through the tool's receive path.
#include <gtest/gtest.h>

#include <memory>

#include "SimHarness.h"
#include "ToolSide.h"
#include "sim/core/ReaderCore.h"

namespace simtest {

class CoreFixture : public ::testing::Test {
protected:
    // The tool starts unprotected; sync() turns its protection on, as "Resynchro auto" does.
    void build(const sim::ReaderSetup &setup, bool protect = false)
    {
        sim::CoreEnvironment env;
        env.key = testKey();
        env.random = std::make_shared<SeededRandom>(99);
        env.now = [this] { return now; };
        core = std::make_unique<sim::ReaderCore>(setup, env);
        link = core->attachLink(sim::LinkKind::Tcp);
        serial = core->attachLink(sim::LinkKind::Serial);
        tool = std::make_unique<ToolSide>(testKey(), protect);
    }
    void SetUp() override
    {
        sim::ReaderSetup s;
        s.module.ip = 0x7F003201;
        s.module.mac = QByteArray::fromHex("025253000001");
        build(s);
    }

    // Delivers emissions for the TCP link (or `to`) to the tool, returns the whole output.
    sim::CoreOutput deliver(sim::CoreOutput out, int to = -1)
    {
        for (const auto &e : out.emissions)
            if (e.link == (to < 0 ? link : to))
                tool->receive(e.bytes);
        last = out;
        return out;
    }
    sim::CoreOutput send(const QByteArray &frame) { return deliver(core->receive(link, frame)); }
    // Sends a command built by the tool side; returns the queued answer or an empty array.
    QByteArray ask(quint8 num, quint8 ins, quint8 p1 = 0, quint8 p2 = 0, quint8 p3 = 0,
                   const QByteArray &data = {})
    {
        tool->queue.clear();
        send(tool->command(num, ins, p1, p2, p3, data));
        if (tool->queue.empty())
            return {};
        const QByteArray f = tool->queue.front();
        tool->queue.pop_front();
        return f;
    }
    QByteArray write(quint8 num, quint8 ins, quint8 p1, quint8 p2, const QByteArray &data)
    {
        return ask(num, ins, p1, p2, quint8(data.size()), data);
    }
    bool sync(quint8 num = 1)
    {
        tool->protect = true;
        return ToolSide::status(ask(num, 0xE0)) == 0x90;
    }
    void finishRestarts()
    {
        for (int u : last.restartedUnits)
            core->finishRestart(u);
    }
    static quint8 status(const QByteArray &f) { return ToolSide::status(f); }
    static QByteArray data(const QByteArray &f) { return ToolSide::data(f); }
    static QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

    QDateTime now = QDateTime(QDate(2024, 3, 15), QTime(10, 30, 0));
    std::unique_ptr<sim::ReaderCore> core;
    std::unique_ptr<ToolSide> tool;
    sim::CoreOutput last;
    int link = -1;
    int serial = -1;
};

} // namespace simtest
