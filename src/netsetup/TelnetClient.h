#pragma once
// The Telnet client of the module's setup menu: a TCP connection with the Telnet option
// layer (libtelnet), terminal type "dumb". Received text, status changes and the Telnet
// commands of the option negotiation come as signals on the thread that owns the client;
// characters are sent one by one, as typed.
#include <QByteArray>
#include <QObject>
#include <QString>

struct telnet_t;
union telnet_event_t;
class QTcpSocket;

namespace netsetup {

class TelnetClient : public QObject {
    Q_OBJECT
public:
    // Status numbers as the debug log shows them.
    enum Status { Resolving = 0, Connecting = 1, Connected = 2, Disconnecting = 3, Disconnected = 4 };
    // The most text one dataAvailable() hands on (the socket's read buffer): a module that
    // floods the menu is read piece by piece, each piece matched and logged on its own.
    static constexpr qint64 kMaxPieceBytes = 4096;

    explicit TelnetClient(QObject *parent = nullptr);
    ~TelnetClient() override;

    QString host;
    quint16 port = 9999;
    QString terminalType = QStringLiteral("dumb");

    // Connects and waits for the connection (the event loop runs meanwhile); false with
    // errorString() when it could not be made (the network guard refused the address, the
    // module refused or did not answer within `timeoutMs`).
    bool connectToModule(int timeoutMs = 5000);
    bool connected() const;
    QString errorString() const { return error_; }
    // One character to the module.
    void sendCh(char c);
    void disconnectFromModule();

signals:
    // The text of one piece received, Telnet commands removed (may be empty).
    void dataAvailable(const QByteArray &bytes);
    void status(int status, const QString &text);
    // A Telnet command of the option negotiation (WILL 251, WONT 252, DO 253, DONT 254).
    void telnetCommand(int code);

private:
    static void onEvent(telnet_t *telnet, telnet_event_t *event, void *self);
    void onReadyRead();
    void onDisconnected();
    void reset();

    QTcpSocket *socket_;
    telnet_t *telnet_ = nullptr;
    QByteArray received_;
    QString error_;
    bool wasConnected_ = false;
};

} // namespace netsetup
