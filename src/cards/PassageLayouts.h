#pragma once
// The card and passage events of the readers decoded without the window: the layouts A, B
// and C of a card event chosen by its status, the index values, the card type name, the
// barcode digits. Pure functions over the queued frame; a field is decoded only when all
// its bytes lie in the frame's data, so a short frame leaves it empty or 0.
#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

#include "engine/AnswerFrame.h"

namespace cards {

// Layout A: status 0x90 to 0x93; B: 0x94, 0x95, 0x98; C: 0x97; none otherwise.
enum class Layout { None, A, B, C };
Layout LayoutFor(quint8 status);
// The data bytes a layout needs (A 21, B 23, C 9; none 0).
int LayoutSize(Layout layout);

// For each byte, its low four bits in decimal followed by a space ("4 1 9 ").
QString BarcodeDigits(const QByteArray &bytes);

// The name of the card type from the frame's own status; with 0x97 from its last data
// byte. `invalid` holds the debug line of a type code that has no name.
struct CardType {
    QString name;
    QString invalid;
};
CardType CardTypeName(const AnswerFrame &frame);

// The six index values of layouts A and B (low byte + 256 x high byte); none for other
// statuses and for a frame too short for its layout.
using IndexValues = std::array<int, 6>;
std::optional<IndexValues> ParseIndexValues(const AnswerFrame &frame);
// "v1 v2 v3 v4 v5 v6", or "n/a".
QString IndicesText(const std::optional<IndexValues> &values);

// The value the indices check expects from the read of 8 bytes at 0x30: the card's bytes
// 0x30 to 0x35 as the event carried them. Only layout A carries them as one block (its 16
// bytes of card data are the card's bytes 0x30 to 0x3F); none otherwise.
std::optional<QByteArray> ExpectedIndices(const AnswerFrame &frame);

// The text of a locker number: the number when its check byte holds, otherwise "libre"
// for 0 and the number followed by " #chk" for any other.
QString LockerText(int number, bool checked);

// What a card or barcode event shows.
struct Passage {
    quint8 ins = 0;
    quint8 status = 0;
    Layout layout = Layout::None;
    // The frame holds every byte its layout needs.
    bool complete = false;
    // An INS 1B event with layout A or B: its whole data is the barcode.
    bool barcodeEvent = false;
    QString identifier; // trimmed
    QString centre;     // 4 hex digits, "n/a", or empty
    QString data;       // the card data in hex, or "n/a"
    QString barcode;    // BarcodeDigits of the data, or empty
    int points = 0;
    int lockerNumber = 0;
    QString lockerText;
    // Data byte 11 (frame byte 15) is 0xCA: a locker card; data byte 14 its function.
    bool lockerCard = false;
    int lockerFunction = 0;
    // The three bytes at data 13 to 15 (frame 17 to 19) form a valid check block; none when
    // the frame is too short to hold them.
    std::optional<bool> pointsBlockValid;
    CardType type;
};
// `pointsShown` is the points value shown before this event: the points are taken from the
// card only while it is below 65535.
Passage DecodePassage(const AnswerFrame &frame, int pointsShown);

// The main-log summary of an event ("insertion carte (sht) - centre 1000 - indices 1 0 0
// 0 0 0"), empty when none is written (a barcode).
QString PassageSummary(const Passage &passage, const QString &indices);

} // namespace cards
