/*
 * Builds the fixture's window and its one virtual reader. selectReader starts the reader, records
 * its commands and selects it until the version is read; TearDown releases the recorder before the
 * base teardown.
 */
#include "ConfigFixture.h"

#include "support/Wait.h"

void ConfigFixture::TearDown()
{
    // received was built over *fleet, so it is released before the base teardown.
    received.reset();
    WindowTest::TearDown();
}

TfPrincipale &ConfigFixture::started()
{
    return startWindow();
}

void ConfigFixture::selectReader(const QString &address, const QString &version)
{
    startReaders(address, [&](sim::FleetOptions &o) { o.version = version; });
    ASSERT_FALSE(fleet->readers().empty());
    received = std::make_unique<ReceivedCommands>(*fleet);
    // Reuses a window the test already started, otherwise starts one.
    if (!form)
        started();
    form->readers.AddReaderEntry(LINK_IP, 1, false, false, QString(), QStringLiteral("V4/5 IP"), address);
    form->readers.rgReader.click(0);
    // The wait ends once the version line appears; on timeout both memos are printed.
    ASSERT_TRUE(testsupport::waitUntil([this] {
        return !mainLines(QStringLiteral("Info lecteur, version")).isEmpty();
    })) << form->shell.MainMemo.text().toStdString()
        << "\n"
        << form->shell.MemoDebug.text().toStdString();
    // Commands sent while selecting are dropped, so tests see only their own.
    received->clear();
}
