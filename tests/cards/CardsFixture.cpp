/*
 * Helpers of the card fixture, all working through the virtual reader fleet. selectReader must run
 * first: it starts the reader, builds the command recorder over the fleet and selects the reader
 * over IP, then empties the recorder and the logs so a test sees only its own traffic. control,
 * present and cardMemory drive or inspect reader 1 through the fleet, and commands reads the
 * recorder. CardImage and CountingCard build the 256-byte memories that present hands to the
 * reader.
 */
#include "CardsFixture.h"

#include "support/Wait.h"

void CardsFixture::TearDown()
{
    // The recorder was built over the fleet, so it is dropped before the base teardown runs.
    received.reset();
    WindowTest::TearDown();
}

void CardsFixture::selectReader(const QString &address, const QStringList &arguments)
{
    startReaders(address);
    ASSERT_FALSE(fleet->readers().empty());
    received = std::make_unique<ReceivedCommands>(*fleet);
    selectIpReader(address, arguments);
    // An ASSERT in selectIpReader only leaves that helper, so a fatal failure is checked here to
    // skip the clearing as well.
    if (HasFatalFailure())
        return;
    received->clear();
    clearLogs();
}

void CardsFixture::control(const QString &line)
{
    ASSERT_EQ(fleet->execute(line), QStringLiteral("ok")) << line.toStdString();
}

void CardsFixture::present(int status, const QByteArray &memory, const QString &extra)
{
    // With status 0x90, CountingCard() and "silent" the line reads "card 1 present 0x90
    // memory=04a11170… silent"; toHex gives lower case, and trimmed drops the trailing space when
    // `extra` is empty.
    control(QStringLiteral("card 1 present 0x%1 memory=%2 %3")
                .arg(status, 2, 16, QLatin1Char('0'))
                .arg(QString::fromLatin1(memory.toHex()), extra)
                .trimmed());
}

QByteArray CardsFixture::cardMemory() const
{
    const auto &card = fleet->reader(1)->core().unit(0).field().card();
    return card ? card->memory : QByteArray();
}

bool CardsFixture::waitMain(const QString &text, int ms)
{
    return testsupport::waitUntil([&] { return !mainLines(text).isEmpty(); }, ms);
}

bool CardsFixture::waitDebug(const QString &text, int ms)
{
    return testsupport::waitUntil([&] { return !debugLines(text).isEmpty(); }, ms);
}

QStringList CardsFixture::commands() const
{
    QStringList out;
    for (const ReceivedCommand &c : received->all())
        if (c.ins != 0xE0)
            out << c.text();
    return out;
}

QByteArray CardImage(std::initializer_list<std::pair<int, QByteArray>> at, const QByteArray &serial)
{
    QByteArray image(256, '\0');
    image.replace(0, serial.size(), serial);
    for (const auto &[address, bytes] : at)
        image.replace(address, bytes.size(), bytes);
    return image;
}

QByteArray CountingCard()
{
    QByteArray image(256, '\0');
    for (int i = 0; i < 256; ++i)
        image[i] = char(i);
    // Only the first 8 bytes are overwritten by the serial; from address 8 on, each byte still
    // equals its address.
    image.replace(0, 8, QByteArray::fromHex("04A1117000005E11"));
    return image;
}
