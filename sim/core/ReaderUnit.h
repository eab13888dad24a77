#pragma once
// One addressable unit of a reader: the reader itself (number 1..128) or its linked active
// antenna (number + 128). It holds what the firmware holds (identity, configuration pages,
// card field, clock and passage memory, display files, counters, protection session,
// bootloader) and answers one plain command at a time. Framing, protection of the frames,
// faults and links are the ReaderCore's business.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "sim/core/Bootloader.h"
#include "sim/core/CardField.h"
#include "sim/core/ConfigPages.h"
#include "sim/core/DisplayStore.h"
#include "sim/core/ModuleConfig.h"
#include "sim/core/PassageLog.h"
#include "sim/core/ReaderSession.h"

namespace sim {

enum class LinkKind { Usb, Serial, Tcp, Udp };

struct UnitSetup {
    quint8 number = 1;
    QString version = QStringLiteral("Reader V5.74 Mifare");
    QString bootVersion = QStringLiteral("Boot 1.2");
    // Version text after a firmware update whose activate record carries no text
    // (empty: the version it had).
    QString updateVersion;
    bool fmi = false;
    bool protection = true;
};

// One frame the unit wants to send (plain: the core frames and protects it).
struct UnitAnswer {
    quint8 ins = 0;
    QByteArray data;
    quint8 status = 0x90;
};

enum class RestartKind { None, Reboot, Bootloader };

struct UnitResult {
    std::optional<UnitAnswer> answer;
    RestartKind restart = RestartKind::None;
    RestartKind antennaRestart = RestartKind::None; // a relayed 01 / 35
};

class ReaderUnit;

// What a unit reaches outside itself while handling a command.
struct UnitContext {
    // The time of day, asked only by the commands that need it (the clock).
    std::function<QDateTime()> now;
    LinkKind link = LinkKind::Tcp;
    ReaderUnit *antenna = nullptr;         // the linked antenna (A6), reader only
    ModuleConfig *module = nullptr;        // the running module settings, reader only
    ModuleConfig *pendingModule = nullptr; // settings written by A9 03, applied at restart
    quint16 tcpPort = 10001;
    quint16 udpPort = 30718;
};

struct UnitCounters {
    int beeps = 0;
    int strikes = 0;
    bool lastStrikeGranted = false;
    int lastStrikeSeconds = 0;
    int reboots = 0;
};

class ReaderUnit {
public:
    enum class Mode { Firmware, Bootloader };

    ReaderUnit(const UnitSetup &setup, bool isAntenna);

    // `command` is INS P1 P2 P3 DATA in plain; `toAll` when it was sent to number 0.
    UnitResult handle(const QByteArray &command, bool toAll, UnitContext &ctx);

    // Unsolicited events.
    UnitAnswer cardEvent() const;
    UnitAnswer removalEvent() const { return {0x17, {}, 0x90}; }
    // Records a passage of the card (or of `card`) when the configuration asks for it.
    void recordPassage(const Card &card, std::optional<bool> granted, const QDateTime &now);

    // Restart bookkeeping (the core takes the unit offline in between).
    void beginRestart(RestartKind kind);
    void finishRestart();
    bool online() const { return online_; }

    quint8 number() const { return number_; }
    void setNumber(quint8 n) { number_ = n; }
    bool isAntenna() const { return antenna_; }
    Mode mode() const { return mode_; }
    QString versionText() const { return mode_ == Mode::Bootloader ? setup_.bootVersion : version_; }
    QString firmwareVersion() const { return version_; }
    void setVersion(const QString &v) { version_ = v; }
    bool fmi() const { return pages_.fmi(); }
    const UnitSetup &setup() const { return setup_; }

    ConfigPages &pages() { return pages_; }
    const ConfigPages &pages() const { return pages_; }
    CardField &field() { return field_; }
    const CardField &field() const { return field_; }
    PassageLog &log() { return log_; }
    const PassageLog &log() const { return log_; }
    ReaderClock &clock() { return clock_; }
    DisplayStore &display() { return display_; }
    const DisplayStore &display() const { return display_; }
    Bootloader &bootloader() { return boot_; }
    const Bootloader &bootloader() const { return boot_; }
    ReaderSession &session() { return session_; }
    const ReaderSession &session() const { return session_; }
    const UnitCounters &counters() const { return counters_; }

private:
    struct Cmd {
        quint8 ins, p1, p2, p3;
        QByteArray data;
        bool toAll;
    };
    using Handler = UnitResult (ReaderUnit::*)(const Cmd &, UnitContext &);

    static const std::map<quint8, Handler> &firmwareTable();
    static const std::map<quint8, Handler> &bootloaderTable();
    static UnitResult reply(quint8 ins, quint8 status, const QByteArray &data = {});

    // System commands (ReaderUnit.cpp).
    UnitResult listage(const Cmd &, UnitContext &);
    UnitResult renumber(const Cmd &, UnitContext &);
    UnitResult reboot(const Cmd &, UnitContext &);
    UnitResult toBootloader(const Cmd &, UnitContext &);
    UnitResult beep(const Cmd &, UnitContext &);
    UnitResult strike(const Cmd &, UnitContext &);
    UnitResult synchronise(const Cmd &, UnitContext &);
    UnitResult firmwareRecord(const Cmd &, UnitContext &);
    UnitResult relay(const Cmd &, UnitContext &);
    UnitResult connection(const Cmd &, UnitContext &);
    // Pages, cards, clock, display (UnitCommands.cpp).
    UnitResult readPage(const Cmd &, UnitContext &);
    UnitResult writeConfig(const Cmd &, UnitContext &);
    UnitResult cardPresence(const Cmd &, UnitContext &);
    UnitResult cardRead(const Cmd &, UnitContext &);
    UnitResult cardWrite(const Cmd &, UnitContext &);
    UnitResult cardEncode(const Cmd &, UnitContext &);
    UnitResult clockRead(const Cmd &, UnitContext &);
    UnitResult clockSet(const Cmd &, UnitContext &);
    UnitResult displayCommand(const Cmd &, UnitContext &);

    UnitSetup setup_;
    bool antenna_;
    quint8 number_;
    QString version_;
    Mode mode_ = Mode::Firmware;
    Mode modeAfterRestart_ = Mode::Firmware;
    bool online_ = true;

    ConfigPages pages_;
    CardField field_;
    PassageLog log_;
    ReaderClock clock_;
    DisplayStore display_;
    Bootloader boot_;
    ReaderSession session_;
    UnitCounters counters_;
};

} // namespace sim
