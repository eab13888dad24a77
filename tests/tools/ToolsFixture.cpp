/*
 * Prepares one virtual reader for each tools test. startReader starts it and records the commands
 * it receives. selectReader also selects it in the window over IP and clears what that setup sent
 * and logged. ctl points readerctl at the same address.
 */
#include "ToolsFixture.h"

#include "sim/core/ReaderUnit.h"
#include "sim/host/ReaderHost.h"

void ToolsFixture::TearDown()
{
    // The recorder was built on *fleet, so it is released before the base teardown.
    received.reset();
    WindowTest::TearDown();
}

void ToolsFixture::startReader(const QString &address, const Configure &configure)
{
    address_ = address;
    startReaders(address, configure);
    // A test with no reader started ends here, before *fleet is dereferenced.
    ASSERT_FALSE(fleet->readers().empty());
    received = std::make_unique<ReceivedCommands>(*fleet);
}

void ToolsFixture::selectReader(const QString &address, const Configure &configure)
{
    startReader(address, configure);
    selectIpReader(address);
    // After a fatal failure in selecting, the records and logs are left as they are.
    if (HasFatalFailure())
        return;
    received->clear();
    clearLogs();
}

void ToolsFixture::control(const QString &line)
{
    ASSERT_EQ(fleet->execute(line), QStringLiteral("ok")) << line.toStdString();
}

sim::ReaderUnit &ToolsFixture::unit()
{
    // The reader numbered 1, and its first unit.
    return fleet->reader(1)->core().unit(0);
}

QStringList ToolsFixture::commands() const
{
    QStringList out;
    for (const ReceivedCommand &c : received->all())
        if (c.ins != 0xE0)
            out << c.text();
    return out;
}

testsupport::CtlResult ToolsFixture::ctl(QStringList args, const QByteArray &input, int timeoutMs)
{
    // The address goes after the caller's own arguments.
    args << QStringLiteral("--ip") << address_;
    return readerctl.run(args, input, timeoutMs);
}
