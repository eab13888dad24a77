// The "Passage" tab: the degraded-mode memory of the reader (counters, passage download,
// erases) and its real-time clock.
#include <QScopeGuard>

#include "platform/Clock.h"
#include "protocol/Conversions.h"
#include "tools/ChronosData.h"
#include "tools/ToolsPanel.h"
#include "ui/Dialogs.h"

namespace tools {

namespace {

constexpr quint8 kInsPage = 0x15;
constexpr quint8 kInsErase = 0xA9;
constexpr quint8 kInsReadClock = 0x28;
constexpr quint8 kInsSetClock = 0xA8;
constexpr quint8 kPassagePage = 7;
constexpr int kMemoryTimeoutMs = 3000;
constexpr int kTimeoutMs = 1000;

// "±hh:mm:ss" of a difference in seconds.
QString DifferenceText(qint64 seconds)
{
    const QChar sign = seconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
    seconds = std::abs(seconds);
    return QStringLiteral("%1%2:%3:%4")
        .arg(sign)
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

void ToolsPanel::btnPassMemClick()
{
    btnPassMem.setEnabled(false);
    const auto restore = qScopeGuard([this] { btnPassMem.setEnabled(true); });
    AddDegrade(QStringLiteral(">> infos mémoire :"));
    port().setAnswerTimeout(kMemoryTimeoutMs);
    const engine::Answer answer = SendToReader(kInsPage, kPassagePage, 0);
    port().setAnswerTimeout(kTimeoutMs);
    selection().DecodePage(kPassagePage, answer);
    readProgress().setPosition(0);
    if (!degradedMode)
        AddDegrade(QStringLiteral("!! mode dégradé non activé"));
    if (!degradedLog)
        AddDegrade(QStringLiteral("!! log mode dégradé non activé"));
}

PassageDownload ToolsPanel::btnPassGetClick()
{
    PassageDownload download;
    btnPassGet.setEnabled(false);
    const auto restore = qScopeGuard([this] {
        port().setAnswerTimeout(kTimeoutMs);
        btnPassGet.setEnabled(true);
    });
    AddDegrade(QStringLiteral(">> récupération passages"));
    SendToReader(kInsPage, kPassagePage, 2);
    port().setAnswerTimeout(kMemoryTimeoutMs);
    for (;;) {
        const engine::Answer answer = SendToReader(kInsPage, kPassagePage, 3, {}, kPassageBlockBytes);
        if (!answer.ok || answer.data.size() <= 15 || answer.data.at(0) == 0)
            break;
        ++download.blocks;
        const PassageBlock block = DecodePassageBlock(answer.data);
        for (const PassageRecord &record : block.records) {
            download.records << record;
            for (const QString &line : PassageLines(int(download.records.size()), record))
                AddDegrade(line);
        }
        if (block.truncated)
            break;
    }
    return download;
}

bool ToolsPanel::EraseMemory(quint8 p2, const QString &question, const QString &line, ui::Button &button)
{
    if (dialogs().message(
            {ui::MessageKind::Confirmation, {}, question, ui::DialogButton::Ok | ui::DialogButton::Cancel}) ==
        ui::DialogButton::Cancel)
        return false;
    AddDegrade(line);
    button.setEnabled(false);
    const auto restore = qScopeGuard([&button] { button.setEnabled(true); });
    port().setAnswerTimeout(kMemoryTimeoutMs);
    const bool ok = SendToReader(kInsErase, kPassagePage, p2).ok;
    port().setAnswerTimeout(kTimeoutMs);
    if (ok)
        btnPassMemClick();
    return ok;
}

void ToolsPanel::btnPassRazLogClick()
{
    EraseMemory(1, QStringLiteral("effacer la mémoire log ?"), QStringLiteral(">> raz mémoire passages"),
                btnPassRazLog);
}

void ToolsPanel::btnPassRazUsrClick()
{
    EraseMemory(0, QStringLiteral("effacer la mémoire user ?"), QStringLiteral(">> raz mémoire user"),
                btnPassRazUsr);
}

std::optional<ClockReading> ToolsPanel::btnPassReadRTCClick()
{
    const engine::Answer answer = SendToReader(kInsReadClock, 0, 0);
    if (!answer.ok) {
        AddDegrade(QStringLiteral("!! pas de réponse du lecteur, date et heure inchangées"));
        return std::nullopt;
    }
    const std::optional<ClockReading> reading = DecodeClock(answer.data);
    if (!reading) {
        // Seven bytes of a possible date are needed; the fields keep what they showed.
        AddDegrade(QStringLiteral("!! date lecteur invalide (%1), date et heure inchangées")
                       .arg(BytesToColonHex(answer.data)));
        return std::nullopt;
    }
    const qint64 difference = reading->time.secsTo(Clock::now());
    LogDebug(QStringLiteral("RTC timestamp: %1 (%2) - ±%3")
                 .arg(ToolDateTimeText(reading->time))
                 .arg(reading->dayOfWeek)
                 .arg(DifferenceText(difference)));
    edtPassDate.setDateTime(reading->time);
    edtPassTime.setDateTime(reading->time);
    return reading;
}

bool ToolsPanel::SetReaderClock(const QDateTime &time)
{
    AddDegrade(QStringLiteral(">> set rtc to ") + ToolDateTimeText(time));
    const bool ok = SendToReader(kInsSetClock, 0, 0, ClockSettingBytes(time)).ok;
    AddDegrade(ok ? QStringLiteral("< ok") : QStringLiteral("< err"));
    return ok;
}

bool ToolsPanel::btnPassWriteRTCClick(QDateTime *sent)
{
    const QDateTime pc = Clock::now();
    const ui::DialogButton choice =
        dialogs().message({ui::MessageKind::Information,
                           {},
                           QStringLiteral("Envoyer dateheure pc ? (sinon saisie)"),
                           ui::DialogButton::Yes | ui::DialogButton::No | ui::DialogButton::Abort});
    if (choice == ui::DialogButton::Abort)
        return false;
    QDateTime time;
    if (choice == ui::DialogButton::Yes) {
        time = pc;
        edtPassDate.setDateTime(pc);
        edtPassTime.setDateTime(pc);
    } else {
        time = QDateTime(edtPassDate.dateTime().date(), edtPassTime.dateTime().time());
        if (!time.isValid() || time.date().year() < 2000 || time.date().year() > 2255) {
            AddDegrade(QStringLiteral("!! date et heure invalides"));
            return false;
        }
    }
    if (sent)
        *sent = time;
    return SetReaderClock(time);
}

} // namespace tools
