// Memory read (11) and write (A1) answers: routed by what the requester set before sending
// (a full card read, a locker read, an indices check, a field read, the read/write test).
#include "protocol/Conversions.h"
#include "readers/AnswerFrame.h"
#include "shell/TfPrincipale.h"

namespace {

const ui::Color kTestGreen = ui::Color::fromRgb(0x008000);
const ui::Color kTestRed = ui::Color::fromRgb(0xFF0000);
const ui::Color kTestBlue = ui::Color::fromRgb(0x0000FF);

// The one's complement of the 8-bit sum of both bytes.
quint8 CheckByte(quint8 high, quint8 low)
{
    // The sum wraps at 8 bits before the complement, so high 0x01 and low 0x02 give ~0x03 = 0xFC.
    return quint8(~(high + low));
}

} // namespace

// Tries, in order, a full card read block, the serial number, the locker block, the indices check,
// a client card field and then a read/write test read. Only the locker case falls through to the
// later checks. The result goes back to HandleAnswer, where false stops the DispatchAnswers loop.
bool TfPrincipale::MemoryReadAnswer(const AnswerFrame &f)
{
    const bool ok = send.answerOk;
    CardReadState &card = readers.card;

    // A full card read: 16 bytes at the current offset, or the serial number.
    if (ok && card.fullReadOffset >= 0 && card.fullReadOffset <= 240) {
        const QByteArray block = f.dataRange(0, 16);
        card.image.replace(card.fullReadOffset, block.size(), block);
        return false;
    }
    // 255 marks the serial read: its 8 bytes go to the start of the image and the full read ends.
    if (ok && card.fullReadOffset == 255) {
        const QByteArray serial = f.dataRange(0, 8);
        card.image.replace(0, serial.size(), serial);
        card.fullReadOffset = -1;
        LogDebug(QStringLiteral(" serial : ") + BytesToColonHex(serial));
        return false;
    }

    // Locker block.
    if (ok && f.len() == 3 && readers.lockerNumber == -1) {
        const quint8 high = f.dataByte(0), low = f.dataByte(1);
        const int number = high * 256 + low;
        readers.lockerNumber = number;
        eCCNumLectr.setValue(number);
        QString text;
        if (f.dataByte(2) == CheckByte(high, low))
            text = QString::number(number);
        else if (number == 0)
            text = QStringLiteral("libre");
        else
            text = QString::number(number) + QStringLiteral(" #chk");
        LogDebug(QStringLiteral(" casier #") + text);
        LogMain(QStringLiteral(" casier #") + text);
    }

    // Indices check.
    if (!readers.expectedIndices.isEmpty()) {
        const QByteArray read = f.dataRange(0, 6);
        // The expectation is cleared before the comparison, so each check is made once, and a
        // failed answer counts as a mismatch.
        const QByteArray expected = readers.expectedIndices;
        readers.expectedIndices.clear();
        if (ok && read == expected) {
            LogDebug(QStringLiteral("Vérification indices ok"));
            LogMain(QStringLiteral("Vérification indices ok"));
        } else {
            LogDebug(QStringLiteral("Erreur vérification indices ") + BytesToColonHex(expected) + u'/' +
                     BytesToColonHex(read));
            LogMain(QStringLiteral("Erreur vérification indices ") + BytesToSeparatedHex(read, u' '));
        }
        return false;
    }

    // A field of the client card.
    if (readers.rwTest.counter < 1) {
        ScheduleRwTestPhase(0);
        const int selector = card.fieldReadSelector;
        const bool known = selector == 32 || selector == 64 || selector == 160 || selector == 176;
        // A failed answer for a known selector returns false and leaves fieldReadSelector set. An
        // unknown selector changes no field but still resets the selector and returns true.
        if (known && !ok)
            return false;
        CardFieldValues &fields = readers.cardFields;
        switch (selector) {
        case 32:
        case 176:
            fields.nom = Unpack6Bit(f.dataRange(0, 16));
            break;
        case 64:
            fields.acces = Unpack6Bit(f.dataRange(0, 11));
            // Bytes 11..13 form a 24-bit value, most significant byte first.
            fields.dateAcces = DecodePackedDateTime(quint32(f.dataByte(11)) << 16 |
                                                    quint32(f.dataByte(12)) << 8 | f.dataByte(13));
            fields.seances = f.dataByte(15);
            break;
        case 160:
            fields.prenom = Unpack6Bit(f.dataRange(0, 16));
            break;
        default:
            break;
        }
        if (known)
            CardFieldRead(selector);
        card.fieldReadSelector = 0;
        return true;
    }

    // A read of the read/write test.
    RwTestState &test = readers.rwTest;
    --test.counter;
    // The answer must be longer than 13 bytes, and its first 8 data bytes as colon hex are
    // compared with the pattern kept in answerData.
    if (ok && f.size() > 13) {
        const QString pattern = QString::fromLatin1(readers.answerData);
        if (BytesToColonHex(f.dataRange(0, 8)) == pattern) {
            LogDebug(QStringLiteral("Test carte, comparaison ok"));
            ++test.readOk;
            RwTestReport(kTestGreen);
        } else {
            LogDebug(QStringLiteral("Test carte, erreur comparaison"));
            ++test.readErrors;
            RwTestReport(kTestRed);
        }
    } else {
        LogDebug(QStringLiteral("Test carte, erreur lecture"));
        ++test.readErrors;
        RwTestReport(kTestRed);
    }
    ScheduleRwTestPhase(1);
    return false;
}

// Each write answer decrements the counter. Success schedules phase 2, and failure waits 1 s and
// schedules phase 1, or phase 0 when stopOnFailure is set. A counter below 1 only schedules phase
// 0.
void TfPrincipale::MemoryWriteTestAnswer(const AnswerFrame &)
{
    RwTestState &test = readers.rwTest;
    if (test.counter < 1) {
        ScheduleRwTestPhase(0);
        return;
    }
    --test.counter;
    if (send.answerOk) {
        LogDebug(QStringLiteral("Test carte, écriture ok"));
        ++test.writeOk;
        RwTestReport(kTestBlue);
        ScheduleRwTestPhase(2);
        return;
    }
    LogDebug(QStringLiteral("Test carte, erreur écriture, attente 1s...."));
    ++test.writeErrors;
    RwTestReport(kTestRed);
    Delay(1000);
    ScheduleRwTestPhase(test.stopOnFailure ? 0 : 1);
}
