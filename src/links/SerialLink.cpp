#include "links/SerialLink.h"

#include <QSerialPort>

#include "platform/DeviceAccess.h"
#include "platform/SerialPorts.h"

SerialLink::SerialLink(QObject *parent) : Link(parent), port_(new QSerialPort(this))
{
    connect(port_, &QIODevice::readyRead, this, [this] {
        if (closing_)
            return;
        // Everything available now goes to the receive path in one piece.
        emit received(port_->readAll());
    });
    connect(port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // The device went away (an adapter unplugged, a pseudo-terminal whose other side closed,
        // which reads as end of file for ever): close the port rather than spin on it.
        if (error == QSerialPort::ResourceError || error == QSerialPort::PermissionError ||
            error == QSerialPort::ReadError)
            onError();
    });
}

SerialLink::~SerialLink()
{
    closing_ = true;
    port_->disconnect(this);
    if (port_->isOpen())
        port_->close();
}

bool SerialLink::isOpen() const
{
    return port_->isOpen();
}

QString SerialLink::devicePath() const
{
    return port_->isOpen() ? port_->portName() : SerialPorts::pathFor(comNumber_);
}

bool SerialLink::open()
{
    if (port_->isOpen())
        close();
    refusal_.clear();
    QString path = SerialPorts::pathFor(comNumber_);
    if (path.isEmpty()) {
        SerialPorts::present(); // learn the ports present now
        path = SerialPorts::pathFor(comNumber_);
    }
    if (path.isEmpty())
        return false;
    port_->setPortName(path);
    port_->setBaudRate(kBaudRate);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!port_->open(QIODevice::ReadWrite)) {
        port_->clearError();
        // A port this user may not open says so once (the listage tries every port again
        // at each scan), with the group to join.
        if (DeviceAccess::Denied(path)) {
            refusal_ = DeviceAccess::SerialRefusal(path);
            if (!refused_.contains(path)) {
                refused_.insert(path);
                emit mainLine(refusal_);
            }
        }
        return false;
    }
    refused_.remove(path);
    const QString text = QStringLiteral("ComPort") + QString::number(comNumber_) + QStringLiteral(" ouvert");
    emit debugLine(text);
    emit openChanged(true);
    return true;
}

void SerialLink::close()
{
    if (!port_->isOpen())
        return;
    closing_ = true;
    port_->close();
    port_->clearError();
    closing_ = false;
    emit debugLine(QStringLiteral("ComPort") + QString::number(comNumber_) + QStringLiteral(" fermé"));
    emit openChanged(false);
}

void SerialLink::onError()
{
    if (port_->isOpen() && !closing_)
        close();
}

QString SerialLink::timeoutMessage() const
{
    return QStringLiteral("->com") + QString::number(comNumber_) +
           QStringLiteral(" : pas de réponse / aucun lecteur trouvé");
}

WriteResult SerialLink::write(const QByteArray &frame, const WriteContext &context)
{
    WriteResult result;
    if (!port_->isOpen() || frame.isEmpty())
        return result;
    qint64 written = 0;
    if (context.pauseAfterStartByte > 0) {
        written += qMax<qint64>(0, port_->write(frame.left(1)));
        port_->flush();
        (context.delay ? context.delay : LinkDelay)(context.pauseAfterStartByte);
        if (!port_->isOpen())
            return result;
        written += qMax<qint64>(0, port_->write(frame.mid(1)));
    } else {
        written = qMax<qint64>(0, port_->write(frame));
    }
    port_->flush();
    result.written = written == frame.size();
    return result;
}
