// The serial link seen from the window: the "COMs" box, the "Lect. COM" LED with its
// connection dialog, and serial ports that appear or disappear.
#include "links/LinksPanel.h"
#include "links/Tdm01.h"
#include "platform/SerialPorts.h"
#include "ui/Dialogs.h"

namespace links {

QStringList LinksPanel::EnumerateSerialPorts()
{
    dm.serialPortList = dm.EnumerateSerialPorts();
    return dm.serialPortList;
}

bool LinksPanel::OpenSerialPort(int comNumber)
{
    dm.ACom1.setComNumber(comNumber);
    return dm.ACom1.open();
}

void LinksPanel::CloseSerialPort()
{
    dm.ACom1.close();
}

bool LinksPanel::SerialOpenOn(int comNumber) const
{
    return dm.ACom1.isOpen() && dm.ACom1.comNumber() == comNumber;
}

void LinksPanel::cbComClick()
{
    LogMain(QString());
    EnableSerial(cbCom.checked());
}

// Ticks the box itself, so callers other than the click keep it in step; switching on rescans the
// ports and asks for a listage, switching off only closes the port.
void LinksPanel::EnableSerial(bool on)
{
    cbCom.setChecked(on);
    if (on) {
        EnumerateSerialPorts();
        listage_.RequestListage();
    } else {
        dm.ACom1.close();
    }
}

void LinksPanel::ACom1PortChanged(bool open)
{
    const QString text = QStringLiteral("ComPort") + QString::number(dm.ACom1.comNumber()) +
                         (open ? QStringLiteral(" ouvert") : QStringLiteral(" fermé"));
    comLed.setActive(open);
    comLed.setHint(text);
}

// The port is closed before the dialog asks, so a cancelled dialog leaves it closed.
void LinksPanel::JvLED5Click()
{
    dm.ACom1.close();
    if (ReaderNumber() == 0)
        eNumLect.setText(QStringLiteral("1"));
    const std::optional<QString> typed = dialogs().inputQuery(
        QStringLiteral("Connexion"), QStringLiteral("com lecteur:"), QString::number(dm.ACom1.comNumber()));
    if (!typed)
        return;
    bool ok = false;
    // Input that is not a number, or is zero or negative, keeps the previous COM number, and the
    // port reopens on that one.
    const int number = typed->trimmed().toInt(&ok);
    if (ok && number > 0)
        dm.ACom1.setComNumber(number);
    // The link kind takes the COM number itself as its value.
    send.linkKind = dm.ACom1.comNumber();
    dm.ACom1.open();
    // The entry is made when this dialog's own synchronisation got an answer.
    if (dm.ACom1.isOpen() && cbSynchro.checked() && Synchronise(ReaderNumber()).ok)
        selection().AddLinkReaderEntry(dm.ACom1.comNumber(), QStringLiteral("V4/5"), QString());
}

void LinksPanel::SerialPortArrived(const SerialPortEntry &port)
{
    LogDebug(QStringLiteral("connexion unitmask:") + QString::number(SerialPorts::unitMask(port.name)));
    // Only a box that was off gets switched on, so an arrival while the serial link is on does not
    // rescan or request another listage.
    if (!cbCom.checked()) {
        LogMain(QString());
        EnableSerial(true);
    }
}

void LinksPanel::SerialPortRemoved(const SerialPortEntry &port)
{
    LogDebug(QStringLiteral("déconnexion unitmask:") + QString::number(SerialPorts::unitMask(port.name)));
    // With the box off, a removal is only logged: no switch-off and no alert.
    if (!cbCom.checked())
        return;
    LogMain(QString());
    EnableSerial(false);
    dialogs().alert({QStringLiteral("Périphérique"),
                     QStringLiteral("déconnexion détectée, désactivation du com"),
                     ui::Color::fromBgr(0x8080FF), 4000, ui::AlertPosition::CenterActiveWindow});
}

} // namespace links
