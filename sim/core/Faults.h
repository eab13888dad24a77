#pragma once
// Faults a reader can be told to commit on its next exchange (the next command it answers,
// over any of its links), or on the next exchange of one instruction (`ins`), so that a
// fault lands in the middle of a job rather than on its first command (after `skip` such
// exchanges went through). Each injected fault is used once, in the order injected.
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
        Cut,         // half of the answer is written, then the connection is closed
        Restart,     // the reader restarts on receiving the command, which it never carries out
        ModuleReboot, // the command is carried out, then the network module reboots for `value`
                      // ms (its default when 0): the answer is lost on TCP and UDP, the TCP,
                      // UDP and Telnet ports close and come back
        WrongNumber, // the answer carries the reader number `value` (own number + 1 when 0)
        Unplug,      // the command is carried out, then the USB device leaves before answering
        Refuse,      // the command is not carried out and is answered with the status `value`
                     // (0x61 when 0)
        Stay         // the command is answered, but a restart it asks for never happens: a
                     // reboot acknowledged by a reader that stays on the bus as it was
    };
    Kind kind = Kind::NoAnswer;
    int value = 0;
    std::optional<quint8> ins = std::nullopt; // only the exchange of this instruction (any when empty)
    int skip = 0; // exchanges of `ins` let through before this one strikes
    // Stays armed after striking: every later exchange of `ins` meets it too (a reader that
    // always refuses, or never answers, one instruction).
    bool lasting = false;
    bool struck = false; // a lasting fault has struck at least once

    bool appliesTo(quint8 instruction) const { return !ins || *ins == instruction; }

    // Names used by the control syntax: noanswer, delay, badchecksum, split, double, stray,
    // status53, cut, restart, module-reboot, wrongnum, unplug, refuse, stay.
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
    if (n == "restart")
        return Kind::Restart;
    if (n == "module-reboot")
        return Kind::ModuleReboot;
    if (n == "wrongnum")
        return Kind::WrongNumber;
    if (n == "unplug")
        return Kind::Unplug;
    if (n == "refuse")
        return Kind::Refuse;
    if (n == "stay")
        return Kind::Stay;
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
    case Kind::Restart:
        return "restart";
    case Kind::ModuleReboot:
        return "module-reboot";
    case Kind::WrongNumber:
        return "wrongnum";
    case Kind::Unplug:
        return "unplug";
    case Kind::Refuse:
        return "refuse";
    case Kind::Stay:
        return "stay";
    }
    return {};
}

} // namespace sim
