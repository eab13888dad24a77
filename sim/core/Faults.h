#pragma once
// Faults a reader can be told to commit on its next exchange (the next command it answers,
// over any of its links). Each injected fault is used once, in the order injected.
#include <QString>
#include <QtGlobal>

#include <optional>

namespace sim {

struct Fault {
    enum class Kind {
        NoAnswer,    // the command is carried out, the answer never sent
        Delay,       // the answer waits `value` milliseconds
        BadChecksum, // the answer's check byte is wrong (stuffing stays canonical)
        Split,       // the answer is written one byte at a time
        TwoFrames,   // the answer is sent twice in one write
        Stray,       // three stray bytes precede the answer in the same write
        SessionLost, // the command is answered with status 0x53 and the session dropped
        Cut          // half of the answer is written, then the connection is closed
    };
    Kind kind = Kind::NoAnswer;
    int value = 0;

    // Names used by the control syntax: noanswer, delay, badchecksum, split, double, stray,
    // status53, cut.
    static std::optional<Kind> kindFromName(const QString &name);
    static QString name(Kind kind);
};

inline std::optional<Fault::Kind> Fault::kindFromName(const QString &name)
{
    const QString n = name.toLower();
    if (n == "noanswer")
        return Kind::NoAnswer;
    if (n == "delay")
        return Kind::Delay;
    if (n == "badchecksum")
        return Kind::BadChecksum;
    if (n == "split")
        return Kind::Split;
    if (n == "double")
        return Kind::TwoFrames;
    if (n == "stray")
        return Kind::Stray;
    if (n == "status53")
        return Kind::SessionLost;
    if (n == "cut")
        return Kind::Cut;
    return std::nullopt;
}

inline QString Fault::name(Kind kind)
{
    switch (kind) {
    case Kind::NoAnswer:
        return "noanswer";
    case Kind::Delay:
        return "delay";
    case Kind::BadChecksum:
        return "badchecksum";
    case Kind::Split:
        return "split";
    case Kind::TwoFrames:
        return "double";
    case Kind::Stray:
        return "stray";
    case Kind::SessionLost:
        return "status53";
    case Kind::Cut:
        return "cut";
    }
    return {};
}

} // namespace sim
