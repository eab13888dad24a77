// Memory read answers (11), routed by what the requester set before sending: a full card
// read, a locker read, an indices check, a client-card field read.
#include "cards/CardData.h"
#include "cards/CardsPanel.h"
#include "protocol/Conversions.h"

namespace cards {

// The state set by the requester chooses the branch. An offset of 0 to 240 puts the answer's first
// 16 bytes at that offset of the image and leaves the offset for the requester to move. The offset
// 255 is the serial-number read: 8 bytes at offset 0, after which the offset becomes -1. Any other
// offset, or a failed answer, falls through to the locker and indices checks.
engine::Step CardsPanel::CardReadAnswer(const AnswerFrame &f, bool ok)
{
    CardReadState &card = state.card;

    // A full card read: 16 bytes at the current offset, or the serial number.
    if (ok && card.fullReadOffset >= 0 && card.fullReadOffset <= 240) {
        const QByteArray block = f.dataRange(0, 16);
        card.image.replace(card.fullReadOffset, block.size(), block);
        return engine::Step::Stop;
    }
    if (ok && card.fullReadOffset == 255) {
        const QByteArray serial = f.dataRange(0, 8);
        card.image.replace(0, serial.size(), serial);
        card.fullReadOffset = -1;
        LogDebug(QStringLiteral(" serial : ") + BytesToColonHex(serial));
        return engine::Step::Stop;
    }

    // Locker block.
    if (ok && f.len() == 3 && state.lockerNumber == -1) {
        const int number = f.dataByte(0) * 256 + f.dataByte(1);
        state.lockerNumber = number;
        eCCNumLectr.setValue(number);
        const QString text = LockerText(number, CheckedValue(f.data(), 0).has_value());
        LogDebug(QStringLiteral(" casier #") + text);
        LogMain(QStringLiteral(" casier #") + text);
    }

    // Indices check.
    if (!state.expectedIndices.isEmpty()) {
        // The expectation is consumed even when the answer failed, so one check never runs twice.
        // A failed answer is logged as an error with whatever bytes it holds.
        const QByteArray read = f.dataRange(0, 6);
        const QByteArray expected = state.expectedIndices;
        state.expectedIndices.clear();
        if (ok && read == expected) {
            LogDebug(QStringLiteral("Vérification indices ok"));
            LogMain(QStringLiteral("Vérification indices ok"));
        } else {
            LogDebug(QStringLiteral("Erreur vérification indices ") + BytesToColonHex(expected) + u'/' +
                     BytesToColonHex(read));
            LogMain(QStringLiteral("Erreur vérification indices ") + BytesToSeparatedHex(read, u' '));
        }
        return engine::Step::Stop;
    }
    return engine::Step::Pass;
}

// A failed answer to a known selector stops and leaves the selector set. Any other case decodes
// what it can, shows it, resets the selector to 0 and moves to the next step. An unknown selector
// decodes nothing.
engine::Step CardsPanel::FieldReadAnswer(const AnswerFrame &f, bool ok)
{
    CardReadState &card = state.card;
    const int selector = card.fieldReadSelector;
    const bool known = selector == 32 || selector == 64 || selector == 160 || selector == 176;
    if (known && !ok)
        return engine::Step::Stop;
    CardFieldValues &fields = state.cardFields;
    switch (selector) {
    case 32:
    case 176:
        fields.nom = Unpack6Bit(f.dataRange(0, 16));
        break;
    case 64:
        fields.acces = Unpack6Bit(f.dataRange(0, 11));
        // Bytes 11 to 13 form a big-endian 24-bit value (0x12 0x34 0x56 gives 0x123456). Byte 14
        // is not read, and the visits count is byte 15.
        fields.dateAcces = DecodePackedDateTime(quint32(f.dataByte(11)) << 16 | quint32(f.dataByte(12)) << 8 |
                                                f.dataByte(13));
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
    return engine::Step::Next;
}

} // namespace cards
