#pragma once
// Field-by-field account of a frame, as readerctl prints it: NUM, INS and its meaning,
// P1..P3 (command) or LEN (answer), DATA, STATUS and its message, the checksum and the
// stuffing verdicts. Texts are French; the JSON form carries the same facts.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace cli {

struct FrameReport {
    // (key, value) lines in print order: "NUM", "INS", ...
    QList<QPair<QString, QString>> fields;
    QJsonObject json;
    bool valid = false; // complete, checksum right, canonically stuffed
    QString problem;    // French, one line, empty when valid
};

// Reads the first frame of `raw` (wire bytes, start byte first). `command` selects the
// command layout (P1 P2 P3) instead of the answer layout (LEN ... STATUS).
FrameReport DescribeWireFrame(const QByteArray &raw, bool command);

// Fields of an unstuffed frame without checksum verdicts (a frame whose protection was
// just removed: its CHK belongs to the protected form and is not shown).
FrameReport DescribePlainFrame(const QByteArray &frame, bool command);

// "KEY      value" lines, one per field.
QString FormatFields(const FrameReport &report);

} // namespace cli
