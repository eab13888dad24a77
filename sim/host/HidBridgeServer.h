#pragma once
// The fleet's USB side: a local socket speaking the HID bridge messages (see
// protocol/HidBridgeProtocol.h). Every reader started with USB is a device on it: vendor
// 0xC016, its version text as product name, its MAC as serial number, 65-byte output
// reports. Readers plug and unplug (and re-enumerate when they restart); input reports go to
// the clients that opened the device.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <map>
#include <set>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace sim {

class ReaderHost;
struct UsbDeviceInfo;

class HidBridgeServer : public QObject {
    Q_OBJECT
public:
    explicit HidBridgeServer(QObject *parent = nullptr);
    ~HidBridgeServer() override;

    bool listen(const QString &name, QString *error);
    QString fullServerName() const;
    void addReader(ReaderHost *host);
    int clientCount() const { return int(clients_.size()); }

private:
    struct Client {
        QByteArray buffer;
        std::set<QString> open;
    };
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);
    void onDisconnected(QLocalSocket *socket);
    void handle(QLocalSocket *socket, char type, const QByteArray &payload);
    void onArrived(const UsbDeviceInfo &info);
    void onRemoved(const QString &path);
    void onInput(const QString &path, const QByteArray &payload);
    ReaderHost *hostFor(const QString &path) const;

    QLocalServer *server_ = nullptr;
    std::vector<ReaderHost *> hosts_;
    std::map<QLocalSocket *, Client> clients_;
};

} // namespace sim
