/*
 * Builds the package dialog's choices per reader kind, keeps the firmware buffer filled with 0xFF
 * under the package, and walks the buffer one record at a time. RecordWalk tracks the kind of the
 * last record read: a load may come anywhere, an activate only after a load, and a reboot after a
 * load or an activate. A 0xFF type byte ends the package once one record was read. Its first End
 * or Invalid is final and is returned again on each later call.
 */
#include "firmware/Package.h"

#include "engine/ReaderIdentity.h"

namespace firmware {

namespace {

constexpr char kLoad = 'L';
constexpr char kActivate = 'A';
constexpr char kReboot = 'R';
constexpr quint8 kEnd = 0xFF;

} // namespace

PackageDialogChoice PackageDialogFor(int readerKind)
{
    switch (readerKind) {
    case KIND_MINI:
        return {false, QStringLiteral(".fMovl"), QStringLiteral("Firmware Orvel Mini|*.fMovl|Firmware Orvel|*.fovl")};
    case KIND_GROS:
    case KIND_GROS_AA:
        return {false, QStringLiteral(".fGovl"), QStringLiteral("Firmware Orvel Gros|*.fGovl|Firmware Orvel|*.fovl")};
    case KIND_ANTENNE:
        return {false, QStringLiteral(".fAovl"),
                QStringLiteral("Firmware Orvel Antenne|*.fAovl|Firmware Orvel|*.fovl")};
    // Unknown kinds get the default choice, whose keep is true, so the dialog keeps its current
    // settings.
    default:
        return {};
    }
}

PackageDialogChoice InitialPackageDialog()
{
    return {false, QStringLiteral(".fovl"), QStringLiteral("Firmware Orvel|*.fovl")};
}

FirmwareBuffer::FirmwareBuffer()
    : buffer_(kFirmwareBufferSize, char(kEnd))
{
}

bool FirmwareBuffer::load(const QByteArray &package)
{
    // Filling before copying means no byte of a longer earlier package is left behind a shorter
    // one.
    buffer_.fill(char(kEnd));
    size_ = 0;
    if (package.size() > kFirmwareBufferSize)
        return false;
    std::copy(package.cbegin(), package.cend(), buffer_.begin());
    size_ = int(package.size());
    return true;
}

PackageRecord RecordWalk::finish(PackageRecord::Kind kind)
{
    last_ = {};
    last_.kind = kind;
    last_.offset = p_;
    after_ = After::Done;
    return last_;
}

bool RecordWalk::closesGroup(int p, After after) const
{
    if (p >= buffer_.size())
        return true;
    const char c = buffer_[p];
    if (after == After::Load)
        return c != kActivate && c != kReboot;
    if (after == After::Activate)
        return c != kReboot;
    return true;
}

PackageRecord RecordWalk::next()
{
    if (after_ == After::Done)
        return last_;
    const int size = int(buffer_.size());
    if (p_ >= size)
        // The buffer's end between two groups; a package that is only a buffer's end is not one.
        return finish(after_ == After::Start ? PackageRecord::Kind::Invalid : PackageRecord::Kind::End);
    const char type = buffer_[p_];
    const bool startsGroup = type == kLoad;
    const bool activate = type == kActivate && after_ == After::Load;
    const bool reboot = type == kReboot && (after_ == After::Load || after_ == After::Activate);
    // At the start 0xFF is not an end, so an empty or all-0xFF package falls through to Invalid at
    // offset 0.
    if (quint8(type) == kEnd && after_ != After::Start)
        return finish(PackageRecord::Kind::End);
    if (!startsGroup && !activate && !reboot)
        return finish(PackageRecord::Kind::Invalid);

    PackageRecord r;
    r.offset = p_;
    if (reboot) {
        if (p_ + 2 > size)
            return finish(PackageRecord::Kind::Invalid);
        r.kind = PackageRecord::Kind::Reboot;
        p_ += 2;
        after_ = After::Reboot;
    } else {
        if (p_ + 2 > size)
            return finish(PackageRecord::Kind::Invalid);
        const int n = quint8(buffer_[p_ + 1]);
        if (p_ + 2 + n > size)
            return finish(PackageRecord::Kind::Invalid);
        r.kind = activate ? PackageRecord::Kind::Activate : PackageRecord::Kind::Load;
        r.data = buffer_.mid(p_ + 2, n);
        p_ += 2 + n;
        after_ = activate ? After::Activate : After::Load;
    }
    // For the bytes 'L' 02 b1 b2 'A' 01 c1 'R' x 0xFF, the load ends at 4 and does not close its
    // group because an 'A' follows. The activate ends at 7 before an 'R', the reboot ends at 9 and
    // closes the group, and the 0xFF at 9 is the End.
    r.endsGroup = closesGroup(p_, after_);
    last_ = r;
    return r;
}

} // namespace firmware
