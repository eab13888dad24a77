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
// The memory commands get 3000 ms, and the port is put back to 1000 ms for every other exchange.
constexpr int kMemoryTimeoutMs = 3000;
constexpr int kTimeoutMs = 1000;

// "±hh:mm:ss" of a difference in seconds.
QString DifferenceText(qint64 seconds)
{
    // -3725 gives "-01:02:05". Hours are not wrapped at 24, so 90000 gives "+25:00:00".
    const QChar sign = seconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
    seconds = std::abs(seconds);
    return QStringLiteral("%1%2:%3:%4")
        .arg(sign)
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

PassageMemory ToolsPanel::ReadPassageMemory()
{
    PassageMemory result;
    AddDegrade(QStringLiteral(">> infos mémoire :"));
    // The longer timeout is put back right after the single exchange, before the page is decoded.
    port().setAnswerTimeout(kMemoryTimeoutMs);
    const engine::Answer answer = SendToReader(kInsPage, kPassagePage, 0);
    port().setAnswerTimeout(kTimeoutMs);
    selection().DecodePage(kPassagePage, answer);
    readProgress().setPosition(0);
    // The flags are copied and warned about even when the answer failed. Only answer.ok decides
    // success.
    result.degradedMode = degradedMode;
    result.degradedLog = degradedLog;
    if (!degradedMode)
        AddDegrade(QStringLiteral("!! mode dégradé non activé"));
    if (!degradedLog)
        AddDegrade(QStringLiteral("!! log mode dégradé non activé"));
    if (answer.ok)
        result.succeed();
    else
        result.fail(AnswerFailure(answer, QStringLiteral("la lecture des compteurs mémoire (page 7)")));
    return result;
}

void ToolsPanel::btnPassMemClick()
{
    btnPassMem.setEnabled(false);
    // The guard re-enables the button on every exit. The counter result is only logged, not
    // returned.
    const auto restore = qScopeGuard([this] { btnPassMem.setEnabled(true); });
    ReadPassageMemory();
}

PassageDownload ToolsPanel::DownloadPassages()
{
    PassageDownload download;
    // This guard also undoes the 3000 ms set below, because an early return from the block loop
    // would otherwise leave it.
    const auto restore = qScopeGuard([this] { port().setAnswerTimeout(kTimeoutMs); });
    AddDegrade(QStringLiteral(">> récupération passages"));
    // A request with P2 2 opens the download, and each block is then fetched with P2 3, asking for
    // up to kPassageBlockBytes (80) bytes.
    const engine::Answer start = SendToReader(kInsPage, kPassagePage, 2);
    if (!start.ok) {
        download.fail(AnswerFailure(start, QStringLiteral("le début du téléchargement des passages")));
        return download;
    }
    port().setAnswerTimeout(kMemoryTimeoutMs);
    for (;;) {
        const engine::Answer answer = SendToReader(kInsPage, kPassagePage, 3, {}, kPassageBlockBytes);
        // On failure download.records keeps the passages already decoded, and the message numbers
        // the failing block from 1.
        if (!answer.ok) {
            // The passages listed so far stay; the download is not complete.
            download.fail(AnswerFailure(
                answer, QStringLiteral("la lecture du bloc de passages n°%1").arg(download.blocks + 1)));
            return download;
        }
        // A short block, or one whose first byte is 0, ends the log.
        if (answer.data.size() <= 15 || answer.data.at(0) == 0)
            break;
        // Only blocks that got past the end test are counted.
        ++download.blocks;
        const PassageBlock block = DecodePassageBlock(answer.data);
        for (const PassageRecord &record : block.records) {
            download.records << record;
            // Numbering is the running total, so after a first block with five used slots the next
            // block starts at passage 6.
            for (const QString &line : PassageLines(int(download.records.size()), record))
                AddDegrade(line);
        }
        // A block shorter than five records is the last one.
        if (block.truncated)
            break;
    }
    download.succeed();
    return download;
}

PassageDownload ToolsPanel::btnPassGetClick()
{
    btnPassGet.setEnabled(false);
    const auto restore = qScopeGuard([this] { btnPassGet.setEnabled(true); });
    return DownloadPassages();
}

bool ToolsPanel::EraseMemory(quint8 p2, const QString &question, const QString &line, ui::Button &button)
{
    // Only Cancel stops here. Any other answer goes on to send the erase.
    if (dialogs().message(
            {ui::MessageKind::Confirmation, {}, question, ui::DialogButton::Ok | ui::DialogButton::Cancel}) ==
        ui::DialogButton::Cancel)
        return false;
    AddDegrade(line);
    // The button is disabled only once the erase is confirmed, and the guard re-enables it
    // whatever the outcome.
    button.setEnabled(false);
    const auto restore = qScopeGuard([&button] { button.setEnabled(true); });
    port().setAnswerTimeout(kMemoryTimeoutMs);
    const bool ok = SendToReader(kInsErase, kPassagePage, p2).ok;
    port().setAnswerTimeout(kTimeoutMs);
    // After a successful erase the counters are read again, so the log shows the new state of the
    // memory.
    if (ok)
        btnPassMemClick();
    return ok;
}

void ToolsPanel::btnPassRazLogClick()
{
    // P2 1 erases the log memory.
    EraseMemory(1, QStringLiteral("effacer la mémoire log ?"), QStringLiteral(">> raz mémoire passages"),
                btnPassRazLog);
}

void ToolsPanel::btnPassRazUsrClick()
{
    // P2 0 erases the user memory.
    EraseMemory(0, QStringLiteral("effacer la mémoire user ?"), QStringLiteral(">> raz mémoire user"),
                btnPassRazUsr);
}

ClockRead ToolsPanel::ReadClock()
{
    ClockRead result;
    const engine::Answer answer = SendToReader(kInsReadClock, 0, 0);
    if (!answer.ok) {
        // Unanswered tells a refusal from the reader apart from no answer at all. The log line
        // says which one happened.
        AddDegrade(!Unanswered(answer)
                       ? QStringLiteral("!! lecture refusée par le lecteur, date et heure inchangées")
                       : QStringLiteral("!! pas de réponse du lecteur, date et heure inchangées"));
        result.fail(AnswerFailure(answer, QStringLiteral("la lecture de l'horloge")));
        return result;
    }
    const std::optional<ClockReading> reading = DecodeClock(answer.data);
    if (!reading) {
        // Seven bytes of a possible date are needed; the fields keep what they showed.
        AddDegrade(QStringLiteral("!! date lecteur invalide (%1), date et heure inchangées")
                       .arg(BytesToColonHex(answer.data)));
        result.fail(QStringLiteral("date du lecteur invalide (%1)").arg(BytesToColonHex(answer.data)));
        return result;
    }
    result.reading = *reading;
    // The value is positive when the PC clock is ahead of the reader: a reader at 10:00:00 read at
    // 10:00:05 gives +5.
    result.difference = reading->time.secsTo(Clock::now());
    LogDebug(QStringLiteral("RTC timestamp: %1 (%2) - ±%3")
                 .arg(ToolDateTimeText(reading->time))
                 .arg(reading->dayOfWeek)
                 .arg(DifferenceText(result.difference)));
    result.succeed();
    return result;
}

ClockRead ToolsPanel::btnPassReadRTCClick()
{
    btnPassReadRTC.setEnabled(false);
    const auto restore = qScopeGuard([this] { btnPassReadRTC.setEnabled(true); });
    const ClockRead result = ReadClock();
    // The date and time fields change only on a successful read, so a failed read leaves what they
    // showed.
    if (result) {
        edtPassDate.setDateTime(result.reading.time);
        edtPassTime.setDateTime(result.reading.time);
    }
    return result;
}

ClockSet ToolsPanel::SetClock(const QDateTime &time)
{
    ClockSet result;
    // The time is stored before it is checked, so the caller sees what was rejected.
    result.time = time;
    // The bounds match the one-byte year offset that ClockSettingBytes writes.
    if (!time.isValid() || time.date().year() < 2000 || time.date().year() > 2255) {
        AddDegrade(QStringLiteral("!! date et heure invalides"));
        result.fail(QStringLiteral("date et heure invalides (2000 à 2255)"));
        return result;
    }
    AddDegrade(QStringLiteral(">> set rtc to ") + ToolDateTimeText(time));
    const engine::Answer answer = SendToReader(kInsSetClock, 0, 0, ClockSettingBytes(time));
    // The log gets "< ok" or "< err" whatever the cause of a failure.
    AddDegrade(answer.ok ? QStringLiteral("< ok") : QStringLiteral("< err"));
    if (answer.ok)
        result.succeed();
    else
        result.fail(AnswerFailure(answer, QStringLiteral("la mise à l'heure")));
    return result;
}

bool ToolsPanel::btnPassWriteRTCClick(QDateTime *sent)
{
    // The PC time is taken before the dialog, so Yes sends the time at the click, not at the
    // answer.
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
        // Any answer but Yes or Abort sends the date of edtPassDate with the time of edtPassTime.
        time = QDateTime(edtPassDate.dateTime().date(), edtPassTime.dateTime().time());
    }
    btnPassWriteRTC.setEnabled(false);
    const auto restore = qScopeGuard([this] { btnPassWriteRTC.setEnabled(true); });
    const ClockSet result = SetClock(time);
    // *sent is filled even when the reader refused, as long as the time was valid.
    if (sent && result.time.isValid())
        *sent = result.time;
    return result.ok;
}

} // namespace tools
