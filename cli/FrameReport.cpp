/*
 * Turns a captured or unprotected frame into the report readerctl prints. DescribeWireFrame scans
 * raw bytes with ScanCommand or ScanAnswer, then, depending on the scan state, fills fields
 * through describeFields and adds the checksum, stuffing and trailing-byte verdicts before setting
 * problem and valid. DescribePlainFrame runs only the field pass, on a frame that is already
 * unstuffed. Each field is appended both to the ordered text list and to the JSON object, so the
 * two outputs carry the same facts; FormatFields renders the text list.
 */
#include "FrameReport.h"

#include "protocol/Codec.h"
#include "protocol/Conversions.h"
#include "protocol/Tables.h"

namespace cli {

namespace {

// QByteArray's char may be signed, so bytes are read through quint8 to get 0..255 before they are
// compared with values such as 0x80 or the escape byte.
inline quint8 at(const QByteArray &bytes, qsizetype i)
{
    return static_cast<quint8>(bytes[i]);
}

QString hexByte(quint8 b)
{
    return BytesToColonHex(QByteArray(1, char(b)));
}

void addField(FrameReport &r, const QString &key, const QString &value)
{
    r.fields.append({key, value});
}

// The session-lost status is tested before the table lookup so it gets its own wording; a success
// whose table message is empty prints plain "succès".
QString statusText(quint8 status)
{
    if (status == kStatusSessionLost)
        return QStringLiteral("session de protection perdue (lecteur)");
    const QString message = StatusMessage(status);
    if (IsSuccessStatus(status))
        return message.isEmpty() ? QStringLiteral("succès") : QStringLiteral("succès (%1)").arg(message);
    return QStringLiteral("erreur : %1").arg(message);
}

// NUM, INS, P1..P3 or LEN, DATA, STATUS from an unstuffed frame, as far as it goes.
void describeFields(FrameReport &r, const QByteArray &f, bool command)
{
    // Each field is guarded by the frame's size, so an incomplete scan still shows every field it
    // contains and nothing past its end; index 0, the start byte, is skipped.
    const qsizetype size = f.size();
    if (size > 1) {
        addField(r, "NUM", QStringLiteral("%1 (%2)").arg(at(f, 1)).arg(hexByte(at(f, 1))));
        r.json["num"] = at(f, 1);
    }
    if (size > 2) {
        const quint8 ins = at(f, 2);
        const QString meaning = InsMeaning(ins);
        addField(r, "INS",
                 hexByte(ins) + u' ' +
                     (meaning.isEmpty() ? QStringLiteral("(instruction inconnue)") : meaning));
        r.json["ins"] = ins;
        r.json["insMeaning"] = meaning;
    }
    qsizetype dataStart = 0;
    int dataLength = 0;
    if (command) {
        for (int p = 1; p <= 3; ++p) {
            if (size <= 2 + p)
                break;
            const quint8 v = at(f, 2 + p);
            addField(r, QStringLiteral("P%1").arg(p),
                     p == 3 ? QStringLiteral("%1 (%2)").arg(v).arg(hexByte(v)) : hexByte(v));
            r.json[QStringLiteral("p%1").arg(p)] = v;
        }
        dataStart = 6;
        // Command data begins after P3 at index 6; its length comes from INS, P1 and P3 and stays
        // 0 until P3 is present.
        dataLength = size > 5 ? CommandDataLength(at(f, 2), at(f, 3), at(f, 5)) : 0;
    } else {
        if (size > 3) {
            addField(r, "LEN", QString::number(at(f, 3)));
            r.json["len"] = at(f, 3);
        }
        dataStart = 4;
        dataLength = size > 3 ? at(f, 3) : 0;
    }
    // Stops before DATA when the byte just before it is missing: an answer of 3 bytes has no LEN,
    // a command of 5 bytes no P3.
    if (size <= dataStart - 1)
        return;
    const QByteArray data = f.mid(dataStart, dataLength);
    // mid returns fewer bytes when the frame ends early: LEN 4 with only 2 data bytes left prints
    // those two followed by "(incomplet)".
    const bool shortData = data.size() < dataLength;
    addField(r, "DATA",
             (data.isEmpty() ? QStringLiteral("(aucune)") : BytesToColonHex(data)) +
                 (shortData ? QStringLiteral(" (incomplet)") : QString()));
    r.json["data"] = BytesToColonHex(data);
    // STATUS follows DATA in answers only; with LEN 2 it sits at index 4 + 2 = 6.
    if (!command && size > dataStart + dataLength) {
        const quint8 status = at(f, dataStart + dataLength);
        addField(r, "STATUS", hexByte(status) + u' ' + statusText(status));
        r.json["status"] = status;
        r.json["statusMessage"] = StatusMessage(status);
        r.json["success"] = IsSuccessStatus(status);
    }
}

// First place where the raw frame departs from canonical stuffing, or "" when it does not.
QString stuffingProblem(const QByteArray &raw)
{
    for (qsizetype i = 1; i < raw.size(); ++i) {
        const quint8 b = at(raw, i);
        if (b == kStuffEscape) {
            if (i + 1 >= raw.size())
                return QStringLiteral(":FA final sans l'octet qui le suit (position %1)").arg(i + 1);
            const quint8 low = at(raw, i + 1);
            // The addition wraps modulo 256, so a result below the escape means the pair encodes a
            // byte that should have been sent as is.
            const quint8 value = quint8(kStuffEscape + low);
            if (value < kStuffEscape)
                return QStringLiteral("l'octet %1 est codé :FA%2 en position %3 (attendu %1)")
                    .arg(hexByte(value), hexByte(low))
                    .arg(i + 1);
            ++i;
        } else if (b > kStuffEscape) {
            return QStringLiteral("l'octet %1 n'est pas codé en position %2 (attendu :FA%3)")
                .arg(hexByte(b))
                .arg(i + 1)
                .arg(hexByte(quint8(b - kStuffEscape)));
        }
    }
    return {};
}

} // namespace

FrameReport DescribeWireFrame(const QByteArray &raw, bool command)
{
    FrameReport r;
    r.json["layout"] = command ? "command" : "answer";
    const AnswerScan scan = command ? ScanCommand(raw) : ScanAnswer(raw);
    using S = AnswerScan::State;

    switch (scan.state) {
    case S::NotAFrame:
        r.problem = QStringLiteral("la trame ne commence pas par :FD (premier octet %1)")
                        .arg(raw.isEmpty() ? QStringLiteral("absent") : hexByte(at(raw, 0)));
        // rawLength below the input size means the scan saw a later start byte at that index; it
        // is reported 1-based.
        if (scan.rawLength < raw.size())
            r.problem += QStringLiteral(" ; un :FD suit en position %1").arg(scan.rawLength + 1);
        break;
    case S::Incomplete: {
        const QByteArray &f = scan.frame;
        describeFields(r, f, command);
        // A negative expectedLength means the length byte has not been received yet.
        if (scan.expectedLength >= 0)
            r.problem = QStringLiteral("trame incomplète : %1 octets attendus sans bourrage, %2 reçus")
                            .arg(scan.expectedLength)
                            .arg(f.size());
        else
            r.problem = QStringLiteral("trame incomplète : %1 octets reçus, la longueur n'y est pas encore")
                            .arg(f.size());
        if (scan.endsWithEscape)
            r.problem += QStringLiteral(" ; elle se termine par :FA sans l'octet qui le suit");
        break;
    }
    case S::Invalid:
        // A frame cut by a new start byte gets its fields only; any other invalid frame gets the
        // same checksum and stuffing analysis as a valid one.
        if (scan.truncated) {
            describeFields(r, scan.frame, command);
            r.problem = QStringLiteral("trame coupée par un octet de début :FD en position %1")
                            .arg(scan.rawLength + 1);
            break;
        }
        [[fallthrough]];
    case S::Valid: {
        const QByteArray &f = scan.frame;
        describeFields(r, f, command);
        const quint8 received = at(f, f.size() - 1);
        // The checksum covers NUM through the byte before CHK: in a 7-byte unstuffed frame,
        // indexes 1 to 5.
        const quint8 expected = FrameChecksum(f.mid(1, f.size() - 2));
        // Only the raw bytes of this frame are checked, so trailing bytes cannot raise a stuffing
        // fault.
        const QString stuffing = stuffingProblem(raw.left(scan.rawLength));
        addField(r, "CHK",
                 received == expected
                     ? hexByte(received) + QStringLiteral(" correct")
                     : hexByte(received) + QStringLiteral(" faux (attendu %1)").arg(hexByte(expected)));
        addField(r, "BOURRAGE",
                 stuffing.isEmpty() ? QStringLiteral("correct") : QStringLiteral("faux : ") + stuffing);
        r.json["checksum"] =
            QJsonObject{{"received", received}, {"expected", expected}, {"ok", received == expected}};
        r.json["stuffing"] = QJsonObject{{"ok", stuffing.isEmpty()}, {"problem", stuffing}};
        QStringList problems;
        if (received != expected)
            problems << QStringLiteral("checksum faux (%1 reçu, %2 attendu)")
                            .arg(hexByte(received), hexByte(expected));
        if (!stuffing.isEmpty())
            problems << QStringLiteral("bourrage faux (%1)").arg(stuffing);
        // The scan said invalid yet checksum and stuffing pass: the generic reason keeps problem
        // from staying empty.
        if (scan.state == S::Invalid && problems.isEmpty())
            problems << QStringLiteral("ré-encodage différent des octets reçus");
        if (!problems.isEmpty())
            r.problem = QStringLiteral("trame invalide : ") + problems.join(QStringLiteral(" ; "));
        break;
    }
    }

    // Trailing bytes are shown only after a whole frame and do not change valid.
    if ((scan.state == S::Valid || scan.state == S::Invalid) && scan.rawLength < raw.size()) {
        const QByteArray rest = raw.mid(scan.rawLength);
        addField(r, "SUITE",
                 BytesToColonHex(rest) +
                     QStringLiteral(" (%1 octets après la trame, non lus)").arg(rest.size()));
        r.json["trailing"] = BytesToColonHex(rest);
    }
    r.valid = scan.state == S::Valid;
    r.json["valid"] = r.valid;
    if (!r.problem.isEmpty())
        r.json["problem"] = r.problem;
    return r;
}

FrameReport DescribePlainFrame(const QByteArray &frame, bool command)
{
    FrameReport r;
    r.json["layout"] = command ? "command" : "answer";
    describeFields(r, frame, command);
    // Set unconditionally: callers pass frames they have already scanned and unprotected.
    r.valid = true;
    r.json["valid"] = true;
    return r;
}

QString FormatFields(const FrameReport &report)
{
    QString out;
    for (const auto &field : report.fields)
        out += field.first.leftJustified(11) + field.second + u'\n';
    return out;
}

} // namespace cli
