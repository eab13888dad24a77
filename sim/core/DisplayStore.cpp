/*
 * Dispatches display commands on P1: C1 replaces the last message, C3 selects a stored picture,
 * and C2 drives a transfer that collects chunks in transfer_ while transferring_ is set and stores
 * them as one file on 'F'.
 */
#include "sim/core/DisplayStore.h"

namespace sim {

namespace {

constexpr quint8 kOk = 0x90;
constexpr quint8 kBadParam = 0x61;
constexpr quint8 kBadLength = 0x62;
constexpr quint8 kIncomplete = 0x82;
constexpr quint8 kStoreFull = 0x75;

QByteArray pathOf(const QByteArray &data)
{
    QByteArray p = data;
    while (p.endsWith('\0'))
        p.chop(1);
    return p;
}

} // namespace

quint8 DisplayStore::handle(quint8 p1, quint8 p2, const QByteArray &data)
{
    switch (p1) {
    case 0xC1:
        if (p2 != 'V' && p2 != 'R' && p2 != 'B')
            return kBadParam;
        if (data.isEmpty())
            return kBadLength;
        // The first data byte is the seconds and the rest the text; an empty text is accepted.
        message_ = Message{char(p2), quint8(data[0]), data.mid(1)};
        return kOk;
    case 0xC2:
        return fileCommand(p2, data);
    case 0xC3: {
        const QByteArray path = pathOf(data);
        if (path.isEmpty())
            return kBadLength;
        if (!files_.count(path))
            return kBadParam;
        picture_ = path;
        pictureSeconds_ = p2;
        return kOk;
    }
    default:
        return kBadParam;
    }
}

quint8 DisplayStore::fileCommand(quint8 sub, const QByteArray &data)
{
    switch (sub) {
    case 'D':
        // A new start discards the chunks of any unfinished transfer.
        transferring_ = true;
        transfer_.clear();
        return kOk;
    case 'C':
        if (!transferring_)
            return kIncomplete;
        // Overflow also ends the transfer, so further chunks get 0x82 until 'D' is sent again.
        if (transfer_.size() + data.size() > kMaxFileSize) {
            transferring_ = false;
            transfer_.clear();
            return kStoreFull;
        }
        transfer_.append(data);
        return kOk;
    case 'F': {
        if (!transferring_)
            return kIncomplete;
        const QByteArray path = pathOf(data);
        if (path.isEmpty())
            return kBadLength;
        // A full store still lets an existing path be replaced; a refused store keeps the transfer
        // open, so 'F' can be retried with another path.
        if (!files_.count(path) && int(files_.size()) >= kMaxFiles)
            return kStoreFull;
        files_[path] = transfer_;
        transferring_ = false;
        transfer_.clear();
        return kOk;
    }
    case 'S': {
        const auto it = files_.find(pathOf(data));
        if (it == files_.end())
            return kBadParam;
        // Deleting the shown picture also clears it from the display.
        if (picture_ && *picture_ == it->first)
            picture_.reset();
        files_.erase(it);
        return kOk;
    }
    default:
        return kBadParam;
    }
}

} // namespace sim
