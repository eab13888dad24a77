#pragma once
// The main window without widgets and one virtual reader numbered 1 on its own loopback
// address (127.0.118.x, one per test), selected over IP and synchronised; the commands it
// received are recorded. readerctl runs against the same reader.
#include <QByteArray>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "support/Readerctl.h"
#include "support/ReceivedCommands.h"
#include "support/WindowTest.h"

namespace sim {
class ReaderUnit;
struct FleetOptions;
}

class ToolsFixture : public WindowTest {
protected:
    void TearDown() override;

    // Starts the window when it is not, a reader numbered 1 on `address`, and selects it.
    // The recorded commands and the logs are cleared afterwards. `configure` changes the
    // reader's options.
    using Configure = std::function<void(sim::FleetOptions &)>;
    void selectReader(const QString &address, const Configure &configure = {});
    // Only the reader (for readerctl).
    void startReader(const QString &address, const Configure &configure = {});
    // One control line of the virtual reader; fails the test unless it answers "ok".
    void control(const QString &line);
    sim::ReaderUnit &unit();
    // The texts of the commands received, without the synchronisation.
    QStringList commands() const;
    // readerctl with the link options of the reader.
    testsupport::CtlResult ctl(QStringList args, const QByteArray &input = {}, int timeoutMs = 60000);
    QString path(const QString &name) const { return dir.filePath(name); }

    std::unique_ptr<ReceivedCommands> received;
    QTemporaryDir dir;
    testsupport::Readerctl readerctl{dir.path()};
    QString address_;
};
