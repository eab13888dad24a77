#pragma once
// The bootloader's view of a firmware transfer. It takes load records (INS D0) and activate
// records (INS D1), acknowledging each; on restart (INS 01) it starts:
//   - the new firmware when a whole package came in: at least one record, none refused, and
//     the last one an activate record;
//   - the old firmware when nothing came in;
//   - itself again otherwise (an interrupted or refused transfer leaves no usable firmware).
// The new firmware's version text is the activate record's data when that is printable text
// (at least 3 characters 0x20..0x7E), otherwise the reader's configured update version.
#include <QByteArray>
#include <QtGlobal>

namespace sim {

class Bootloader {
public:
    enum class Exit { OldFirmware, NewFirmware, Bootloader };

    void enter();
    // Returns the status for the record (0x90, or the refusal status for the refused one).
    quint8 record(bool activate, const QByteArray &data);
    Exit exitTarget() const;
    // Printable version text carried by the last activate record, or empty.
    QByteArray versionText() const { return versionText_; }

    // Refuses the k-th record (1-based, counted since entering) with `status`; 0 disarms.
    void refuseRecord(int k, quint8 status)
    {
        refuseAt_ = k;
        refuseStatus_ = status;
    }
    int recordsReceived() const { return received_; }
    int recordsRefused() const { return refusedCount_; }
    qint64 bytesReceived() const { return bytes_; }

private:
    int received_ = 0;
    int refusedCount_ = 0;
    qint64 bytes_ = 0;
    bool lastActivate_ = false;
    bool resentAfterRefusal_ = false; // a load was accepted since the last refusal
    QByteArray versionText_;
    int refuseAt_ = 0;
    quint8 refuseStatus_ = 0x75;
};

} // namespace sim
