#pragma once
// The communications module: created before the main window, it owns the link
// components, the response-time records and most timers. The links add their components
// and handlers here; what exists so far is what start-up and shutdown need.
#include <QObject>
#include <QStringList>

#include "ui/Timer.h"

class Tdm01 : public QObject {
    Q_OBJECT
public:
    explicit Tdm01(QObject *parent = nullptr);
    // Stops the TCP server when it runs.
    ~Tdm01() override;

    // A HID reader is open. Cleared when the module is created.
    bool usbPresent = false;

    // Rescan of the readers (created disabled, 3000 ms) and the answer time-out (1000 ms).
    ui::Timer TimerScan{this, QStringLiteral("TimerScan"), 3000, false};
    ui::Timer TimerTimeOut{this, QStringLiteral("TimerTimeOut"), 1000, false};

    // The serial ports present (COMn names, sorted as text), rebuilt at start-up and when
    // "COMs" is checked.
    QStringList serialPortList;
    QStringList EnumerateSerialPorts() const;

    // Start-up: opens the response-time records and resets their counter.
    void OpenResponseTimes();

    // Shutdown steps, each a no-op when its link is not open.
    void CloseSerialPort();
    void CloseTcpSocket();
    void DeactivateUsb();
    void StopTcpServer();
};
