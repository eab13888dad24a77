#pragma once
// Messages of the HID bridge: the virtual reader exposes its USB readers on a local
// socket, and the tool's bridge backend (chosen by the READERDESK_HID_BRIDGE setting,
// the socket name) sees them as HID devices. Lets the window and the tests use a
// virtual USB reader without a kernel device.
//
// Framing, both directions: 4-byte big-endian length N, then N bytes: one type byte
// followed by the payload.
//   reader -> tool  'A' arrived   payload: JSON {"path","vendorId","productId","productName",
//                                           "serialNumber","outputReportLength"}
//                   'R' removed   payload: path (UTF-8)
//                   'I' input     payload: path length (1 byte), path, report payload
//                                          (the bytes after the report number, 64 for a
//                                          65-byte report, 0xFF padding included)
//   tool -> reader  'O' open      payload: path
//                   'W' write     payload: path length (1 byte), path, whole output report
//                                          (report number byte first)
//                   'C' close     payload: path
// On connection the reader side sends one 'A' for every device currently plugged in.
#include <QByteArray>
#include <QtEndian>

#include <optional>

namespace HidBridge {

inline constexpr char kArrived = 'A';
inline constexpr char kRemoved = 'R';
inline constexpr char kInput = 'I';
inline constexpr char kOpen = 'O';
inline constexpr char kWrite = 'W';
inline constexpr char kClose = 'C';

inline QByteArray message(char type, const QByteArray &payload)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(payload.size() + 1), out.data());
    out.append(type);
    out.append(payload);
    return out;
}

inline QByteArray withPath(const QByteArray &path, const QByteArray &bytes)
{
    QByteArray out;
    out.append(char(quint8(qMin<qsizetype>(path.size(), 255))));
    out.append(path.left(255));
    out.append(bytes);
    return out;
}

struct Message {
    char type = 0;
    QByteArray payload;
};

// Takes one complete message off the front of `buffer`; nullopt while incomplete.
// A message longer than 64 KiB is refused: the caller drops the connection.
inline std::optional<Message> takeMessage(QByteArray &buffer, bool *tooLong = nullptr)
{
    if (buffer.size() < 4)
        return std::nullopt;
    const quint32 n = qFromBigEndian<quint32>(buffer.constData());
    if (n == 0 || n > 65536) {
        if (tooLong)
            *tooLong = true;
        return std::nullopt;
    }
    if (quint32(buffer.size()) < 4 + n)
        return std::nullopt;
    Message m{buffer.at(4), buffer.mid(5, n - 1)};
    buffer.remove(0, 4 + n);
    return m;
}

// Splits a payload made by withPath().
inline std::pair<QByteArray, QByteArray> splitPath(const QByteArray &payload)
{
    if (payload.isEmpty())
        return {};
    const int n = quint8(payload.at(0));
    return {payload.mid(1, n), payload.mid(1 + n)};
}

} // namespace HidBridge
