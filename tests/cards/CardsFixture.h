#pragma once
// The main window without widgets, with scripted dialogs, and one virtual reader on its own
// loopback address (127.0.117.x, one per test) selected over IP and synchronised, without
// the readout; the commands it received are recorded. Cards are presented and events sent
// through the reader's control channel.
#include <QByteArray>

#include <memory>

#include "support/ReceivedCommands.h"
#include "support/WindowTest.h"

class CardsFixture : public WindowTest {
protected:
    void TearDown() override;

    // Starts the window (with `arguments`) when it is not, a reader numbered 1 on `address`,
    // and selects it. The recorded commands and the logs are cleared afterwards.
    void selectReader(const QString &address, const QStringList &arguments = {});
    // One control line of the virtual reader; fails the test unless it answers "ok".
    void control(const QString &line);
    // Presents a card of kind `status` holding `memory` (its first 8 bytes the serial),
    // with the control words `extra` ("silent", "readonly", "type=5").
    void present(int status, const QByteArray &memory, const QString &extra = {});
    // The memory of the card on the reader (empty without a card).
    QByteArray cardMemory() const;
    // Waits for a main-log (debug-log) line that contains `text`.
    bool waitMain(const QString &text, int ms = 5000);
    bool waitDebug(const QString &text, int ms = 5000);
    // The texts of the commands received, without the synchronisation.
    QStringList commands() const;

    std::unique_ptr<ReceivedCommands> received;
};

// A card whose every byte is its own address, the serial number 04A1117000005E11 first.
QByteArray CountingCard();

// A 256-byte card memory: `serial` then zeros, with `at` bytes put at their addresses.
QByteArray CardImage(std::initializer_list<std::pair<int, QByteArray>> at,
                     const QByteArray &serial = QByteArray::fromHex("04A1117000005E11"));
