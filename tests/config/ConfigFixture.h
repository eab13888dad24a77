#pragma once
// A main window without widgets, with scripted dialogs, and one virtual reader on its own
// loopback address reached over IP; the commands the reader received are recorded.
#include <memory>

#include "support/ReceivedCommands.h"
#include "support/WindowTest.h"

// The beep that ends every readout.
inline const QString kReadoutBeep = QStringLiteral("37 00 01 0");

class ConfigFixture : public WindowTest {
protected:
    void TearDown() override;

    // The window after its deferred initialisation, without a reader.
    TfPrincipale &started();
    // Starts a virtual reader numbered 1 with this version on `address` (127.0.77.x, one per
    // test), lists it as an IP entry and selects it: the tool synchronises and reads its
    // version and configuration. The recorded commands are cleared afterwards.
    void selectReader(const QString &address, const QString &version = QStringLiteral("Reader V5.74 Mifare"));

    std::unique_ptr<ReceivedCommands> received;
};
