#include "platform/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QLockFile>

#include <unistd.h>

namespace {
constexpr int kConnectMs = 1000;
const QByteArray kRaise = "raise\n";
const QByteArray kDone = "ok\n";
} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent) : QObject(parent), name_(name)
{
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName()
{
    const QString overridden = qEnvironmentVariable("READERDESK_INSTANCE");
    if (!overridden.isEmpty())
        return overridden;
    return QStringLiteral("readerdesk-%1").arg(getuid());
}

bool SingleInstance::askRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    socket.write(kRaise);
    socket.waitForBytesWritten(kConnectMs);
    // Wait for the acknowledgement so that the request is handled before this program ends.
    while (!socket.canReadLine() && socket.waitForReadyRead(kConnectMs)) {
    }
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::claim()
{
    // Two programs started at the same moment must not both become the running instance.
    QLockFile lock(QDir::temp().filePath(name_ + QStringLiteral(".lock")));
    lock.tryLock(5 * kConnectMs);
    if (askRunningInstance())
        return false;
    // A name left behind by a program that did not end normally is taken over.
    QLocalServer::removeServer(name_);
    if (!server_.listen(name_))
        qWarning("readerdesk: cannot claim instance name %s: %s", qPrintable(name_),
                 qPrintable(server_.errorString()));
    return true;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine() == kRaise) {
                    ++raiseRequests_;
                    socket->write(kDone);
                    emit raiseRequested();
                }
            }
        });
    }
}
