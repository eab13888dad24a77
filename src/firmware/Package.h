#pragma once
// Firmware packages: their kinds and the file dialog offered per reader kind, the 1 MiB
// firmware buffer the package is prepared in, and the record walk that turns the buffer
// into the bootloader's frames. Pure functions and values: no link, no log.
//
// Records, from offset 0: "L" n data (load, INS D0), "A" n data (activate, INS D1), "R" x
// (reboot, INS 01), 0xFF (end). A group is one load, an optional activate, an optional
// reboot; the package is groups followed by the end marker. The buffer is filled with 0xFF,
// so the end of the file acts as the end marker, and the missing bytes of a record that
// runs past the end of the file are 0xFF.
#include <QByteArray>
#include <QString>

namespace firmware {

// Size of the firmware buffer: a larger package is refused before anything is sent.
inline constexpr int kFirmwareBufferSize = 1048576;

// Default extension and filter of the package dialog for a reader kind (ReaderIdentity's
// KIND_ values); `keep` when the dialog keeps its previous settings (unknown kind, mini
// autonome).
struct PackageDialogChoice {
    bool keep = true;
    QString defaultSuffix;
    QString filter;
};
PackageDialogChoice PackageDialogFor(int readerKind);
// The settings of the dialog before any choice: ".fovl", "Firmware Orvel|*.fovl".
PackageDialogChoice InitialPackageDialog();

// The buffer: 0xFF everywhere, the package at its start.
class FirmwareBuffer {
public:
    FirmwareBuffer();
    // Copies the package to the buffer's start after filling it with 0xFF; false (and the
    // buffer all 0xFF, size 0) when the package is larger than the buffer.
    bool load(const QByteArray &package);
    // Length of the package loaded.
    int packageSize() const { return size_; }
    const QByteArray &bytes() const { return buffer_; }

private:
    QByteArray buffer_;
    int size_ = 0;
};

struct PackageRecord {
    enum class Kind {
        Load,     // INS D0 with `data`
        Activate, // INS D1 with `data`
        Reboot,   // INS 01 without data; its answer is not examined
        End,      // the package is complete
        Invalid   // "Erreur format fichier": nothing more is sent
    };
    Kind kind = Kind::Invalid;
    // Offset of the record's type byte in the buffer.
    int offset = 0;
    QByteArray data;
    // The record closes its group (what follows starts a group or ends the package): the
    // group's progress is counted then.
    bool endsGroup = false;

    quint8 ins() const { return kind == Kind::Load ? 0xD0 : kind == Kind::Activate ? 0xD1 : 0x01; }
};

// Walks the records of a buffer one at a time. It never reads past the buffer: a record
// that would run past it makes the package invalid, and a walk that reaches the buffer's end
// between two groups finds the package complete (the buffer's end is the end marker).
class RecordWalk {
public:
    explicit RecordWalk(const QByteArray &buffer) : buffer_(buffer) {}

    // The next record; after End or Invalid, the same again.
    PackageRecord next();
    // Offset of the next record.
    int position() const { return p_; }

private:
    enum class After { Start, Load, Activate, Reboot, Done };
    PackageRecord finish(PackageRecord::Kind kind);
    // Whether the byte after the record just read closes its group.
    bool closesGroup(int p, After after) const;

    const QByteArray &buffer_;
    int p_ = 0;
    After after_ = After::Start;
    PackageRecord last_;
};

} // namespace firmware
