#pragma once
// The communications module: created before the main window, it owns the link
// components, the receive path, the response-time records and the links' timers. The
// handlers that drive them are the links panel's (links/LinksPanel.h).
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

#include "links/HidBackend.h"
#include "links/ReceivePath.h"
#include "engine/ResponseTimes.h"
#include "links/SerialLink.h"
#include "links/TcpLink.h"
#include "links/TcpServer.h"
#include "links/UsbLink.h"
#include "platform/Ping.h"
#include "platform/SerialPorts.h"
#include "protocol/Cipher.h"
#include "ui/Timer.h"

class Tdm01 : public QObject {
    Q_OBJECT
public:
    explicit Tdm01(QObject *parent = nullptr);
    // Stops the TCP server when it runs.
    ~Tdm01() override;

    // A HID reader is open. Cleared when the module is created.
    bool usbPresent = false;

    // The answer time-out (1000 ms). The rescan timer TimerScan is the discovery's.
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
    void StopTcpServer();

    // ----------------------------------------------------------------------------------
    // Links (send and receive paths, USB, serial, IP, supervision)
    // ----------------------------------------------------------------------------------
    // Resynchronisation 200 ms after a lost session; ping supervision; USB scan 250 ms after
    // the last device change.
    ui::Timer TimerReSynch{this, QStringLiteral("TimerReSynch"), 200, false};
    ui::Timer TimerPing{this, QStringLiteral("TimerPing"), 2000, false};
    ui::Timer TimerHidChange{this, QStringLiteral("TimerHidChange"), 250, false};

    // The receive path: every link's bytes go through ParseIncoming.
    ReceivePath receivePath;
    void ParseIncoming(const QByteArray &piece) { receivePath.parseIncoming(piece); }

    // The TCP client socket, the serial port, the ping and the response-time records.
    TcpLink WSocket1;
    SerialLink ACom1;
    IcmpPing Ping1;
    ResponseTimes JvMemoryData1;
    // Serial ports that appear and disappear.
    SerialPortWatcher portWatcher;
    // The server of the readers that connect by themselves (inactive at start).
    TcpServer IdTCPServer1;

    // The HID controller, created on first use with hidBackendFactory (default: the
    // backend the settings choose).
    UsbLink &Usb();
    bool UsbCreated() const { return usb_ != nullptr; }
    std::function<std::unique_ptr<HidBackend>()> hidBackendFactory;

    // The link the send path writes to for a link kind: the socket for -1, the USB reader
    // for 0 (none while no reader is present), the serial port for any other value.
    Link *linkFor(int linkKind);
    // The main-log line of the answer time-out for a link kind.
    QString timeoutMessage(int linkKind) const;

    // Random source of the protection layer.
    RandomSource &random() { return random_; }

signals:
    // A line for the debug or the main log from one of the links.
    void debugLine(const QString &line);
    void mainLine(const QString &line);
    // The answer-received flag was raised (an answer or the time-out).
    void answerReceivedSet();
    // The HID controller was created.
    void usbCreated();

private:
    void adopt(Link &link);

    std::unique_ptr<UsbLink> usb_;
    SystemRandom random_;
};
