#pragma once
// A main window without widgets, with scripted dialogs, and one virtual reader on its own
// loopback address reached over IP; the commands the reader received are recorded.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <ostream>

#include "ReceivedCommands.h"
#include "links/Tdm01.h"
#include "shell/TfPrincipale.h"
#include "sim/host/Fleet.h"
#include "ui/ScriptedDialogs.h"

// Readable failure messages for Qt strings.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << "[\n";
    for (const QString &s : l)
        *os << "  \"" << s.toStdString() << "\"\n";
    *os << "]";
}

// The beep that ends every readout.
inline const QString kReadoutBeep = QStringLiteral("37 00 01 0");

class ConfigFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The window after its deferred initialisation, without a reader.
    TfPrincipale &started();
    // Starts a virtual reader numbered 1 with this version on `address` (127.0.77.x, one per
    // test), lists it as an IP entry and selects it: the tool synchronises and reads its
    // version and configuration. The recorded commands are cleared afterwards.
    void selectReader(const QString &address, const QString &version = QStringLiteral("Reader V5.74 Mifare"));

    // Lines of the logs (main, debug) that contain `text`.
    QStringList mainLines(const QString &text = {}) const;
    QStringList debugLines(const QString &text = {}) const;
    // The main log since it was last cleared.
    void clearLogs();

    QTemporaryDir logDir;
    ui::ScriptedDialogs dialogs;
    Tdm01 dm;
    std::unique_ptr<TfPrincipale> form;
    sim::Fleet fleet;
    std::unique_ptr<ReceivedCommands> received;
};
