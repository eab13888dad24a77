// Answers that drive the reader session: the bootloader answer (35) and the listage answers
// (54, 55), which make the entries of the reader table.
#include "platform/Clock.h"
#include "protocol/Conversions.h"
#include "readers/ReadersPanel.h"

namespace readers {

// A refused answer is only logged and the session goes on with Next, whereas a refused listage
// stops it. On success an attached USB reader is forgotten unless the current reader number is
// 129. A waiting script is then acknowledged, and the scan timer that ListageAnswer turns off is
// switched back on.
engine::Step ReadersPanel::BootloaderAnswer(const AnswerFrame &, bool ok)
{
    engine::ScriptStatus &s = script();
    if (s.state != SCR_OFF)
        LogDebug(QStringLiteral("$35 ") + s.text());
    if (!ok) {
        LogDebug(QStringLiteral("-bootloader erreur "));
        return engine::Step::Next;
    }
    if (port().UsbReaderAttached() && port().currentReader() != 129)
        port().ForgetUsbReader();
    LogDebug(QStringLiteral("-mode bootloader"));
    // Only a script in SCR_WAITING is acknowledged here; a script that is off or in any other
    // state keeps its state.
    if (s.state == SCR_WAITING)
        s.state = SCR_ACK;
    timerScan.setEnabled(true);
    LogDebug(QStringLiteral("- hid autoscan activated -2"));
    return engine::Step::Next;
}

// Handles both listage answers. Instruction 0x55 is the FMI listage and ticks cbFMI, and the other
// clears it. A refused answer stops the session before the timer, the checkbox or the table is
// touched.
engine::Step ReadersPanel::ListageAnswer(const AnswerFrame &f, bool ok)
{
    engine::ScriptStatus &s = script();
    LogDebug(u'$' + HexByte(f.ins()) + u' ' + s.text());
    if (!ok)
        return engine::Step::Stop;
    // The scan that BootloaderAnswer switched on is turned off as soon as a listage answer
    // arrives.
    timerScan.setEnabled(false);
    Delay(10);
    cbFMI.setChecked(f.ins() == 0x55);

    // A table entry is made only when no script is running and no resynchronisation is pending, so
    // script steps and resyncs never add entries.
    if (s.state == SCR_OFF && !state.resyncOnListage)
        EntryFromListage(f);

    if (state.resyncOnListage || s.step == SCRP_LISTAGE) {
        const QString time = Clock::currentTime().toString(QStringLiteral("hh:mm:ss"));
        // The link is checked as IP first, then USB; any other positive value is logged as a COM
        // number, and anything else logs nothing.
        const int link = port().linkKind();
        if (link == LINK_IP)
            LogMain(time + QStringLiteral("->ip, lecteur n°") + QString::number(f.number()));
        else if (link == LINK_USB)
            LogMain(time + QStringLiteral("->usb, lecteur n°") + QString::number(f.number()));
        else if (link > 0)
            LogMain(time + QStringLiteral("->com ") + QString::number(link) + QStringLiteral(", lecteur n°") +
                    QString::number(f.number()));
    }

    // The script is acknowledged only in its bootloader, listage or reboot step. It also needs
    // either an attached USB reader whose number is not 129, or a reader number equal to the
    // script's target. Otherwise its state stays as it was.
    if (s.state != SCR_OFF && (s.step == SCRP_BTL || s.step == SCRP_LISTAGE || s.step == SCRP_REBOOT)) {
        const int number = port().currentReader();
        if ((port().UsbReaderAttached() && number != 129) || number == s.targetReader) {
            LogDebug(QStringLiteral("- com autoscan desactivated -1"));
            s.state = SCR_ACK;
            LogDebug(QStringLiteral("-script:ok SCRP_BTL/SCRP_LISTAGE/2/SCRP_REBOOT"));
        }
    }

    if (state.resyncOnListage) {
        LogDebug(QStringLiteral("-Listage OK, synchro..."));
        // A job opening the reader synchronises it itself, at once.
        if (!state.openingReader)
            port().StartResynchronisation();
    }
    return engine::Step::Next;
}

// Adds one entry for the current link, numbered as the answer says and marked FMI for the 0x55
// listage. The USB entry takes its name from the version text ("mini" in any case) but its mini
// flag from the identity kind, which are two separate fields.
void ReadersPanel::EntryFromListage(const AnswerFrame &f)
{
    const int link = port().linkKind();
    const bool fmi = f.ins() == 0x55;
    const int number = f.number();
    if (link == LINK_IP) {
        const QString address = port().IpSocketAddress();
        LogDebug(QStringLiteral("+ ip ") + address);
        AddReaderEntry(LINK_IP, number, fmi, false, QString(), QStringLiteral("V4/5 IP"), address);
    } else if (link > 0) {
        LogDebug(QStringLiteral("+ com") + QString::number(link));
        AddReaderEntry(link, number, fmi, false, QString(), QStringLiteral("V4/5"), QString());
    } else if (link == LINK_USB) {
        const bool mini = state.identity.version.contains(QLatin1String("mini"), Qt::CaseInsensitive);
        const QString name = mini ? QStringLiteral("mini") : QStringLiteral("V4/5");
        LogDebug(QStringLiteral("+ usb ") + name);
        AddReaderEntry(LINK_USB, number, fmi, state.identity.kind == KIND_MINI, QString(), name, QString());
    }
    // No link chosen: nothing says where the reader is, so no entry is made.
}

} // namespace readers
