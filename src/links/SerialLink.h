#pragma once
// The serial link: one serial port at 57600 bit/s, 8N1, no flow control, opened and closed
// explicitly by the tool. The port is chosen by its COM number (see SerialPorts).
#include <QSet>
#include <QString>

#include "links/Link.h"

class QSerialPort;

class SerialLink : public Link {
    Q_OBJECT
public:
    static constexpr int kBaudRate = 57600;

    explicit SerialLink(QObject *parent = nullptr);
    ~SerialLink() override;

    bool isOpen() const override;
    void close() override;
    // Writes the frame; with a pause after the start byte, the start byte goes out alone
    // first. Nothing happens while the port is closed.
    WriteResult write(const QByteArray &frame, const WriteContext &context) override;
    QString timeoutMessage() const override;

    // The COM number used by the next open() (ComNumber).
    void setComNumber(int number) { comNumber_ = number; }
    int comNumber() const { return comNumber_; }
    // Opens the port of the current COM number; false when it cannot be opened (it then
    // stays closed). A port already open is closed first. A port this user may not open
    // gives a main-log line naming the port and the group to join (once per port until it
    // opens), and openRefusal() then says it.
    bool open();
    // Why the last open() failed when the user may not open the port; empty otherwise.
    QString openRefusal() const { return refusal_; }
    // The device path of the port currently open (or of the COM number).
    QString devicePath() const;

private:
    void onError();

    QSerialPort *port_;
    int comNumber_ = 1;
    bool closing_ = false;
    QString refusal_;
    QSet<QString> refused_; // ports whose refusal the main log has shown
};
