/*
 * Holds the two long help texts printed by readersim --help: how the simulated readers behave, and
 * the scenario file format. Both are fixed literals, so they stay accurate only if they are edited
 * along with the behaviour and the scenario keys they describe.
 */
#include "sim/host/HelpText.h"

namespace sim {

// Returns one fixed text grouped by topic: addressing, frames, protection, pages, cards, events,
// actions, display, bootloader and module. Each topic has its label in the first columns and
// continuation lines indented to line up. The text names options such as --fmi, --boot-version,
// --update-version, --restart-ms and --module-reboot-ms, so renaming any of them means editing
// this text too.
QString BehaviourHelp()
{
    // This is a raw string literal, so backslashes and quotes appear as written. The text starts
    // right after R"( with no leading newline and ends with a newline before the closing
    // delimiter. QStringLiteral builds the string at compile time.
    return QStringLiteral(R"(How the virtual readers behave:
  Addressing   A reader answers its number (1..128); its linked active antenna answers
               number + 128 on the same links. Number 0 reaches every reader for the
               listage (54/55) and the numbering (D7) only; antennas never answer it.
               An FMI reader (configuration word bit 1, set by --fmi) answers only 55,
               the others only 54; the bootloader answers both.
  Frames       Commands with INS >= 0x80 carry P3 data bytes; below 0x80 none. The IP
               configuration frame A9 03 00 20 carries 20 bytes; the display text C1 C1
               carries P3 + 1. A command with a bad checksum is answered with status 0x51;
               one cut short by a new start byte is dropped; an unknown INS gets 0x52.
  Protection   Off until a protected E0 arrives; on from then (a plain E0, P3 = 0, turns
               it off). While on, commands with INS >= 0x80 and P3 != 0 must decipher,
               answers with data (INS other than 0x18) go out protected. Every frame sent
               advances the session value by one, and is protected with the new value.
               A command that does not decipher gets 0x53. A restart loses the session:
               protected commands get 0x53 until the next E0.
  Pages        Written with A9 0/1/2/4/8/9, read with 15 1/2/3/4/8/9 (what was written,
               byte for byte; page 9 reads back the SSID only). Page 0: version text;
               5: MAC; 6: network (what A9 03 wrote, applied at the next restart; DHCP keeps
               the current address); 7: counters (2000 passages), 15 07 02 restarts the
               download (answer: count), 15 07 03 P3 gives P3/16 records, empty at the end.
               Unknown page or sub-page: 0x61. Up to 120 centres (0x62 beyond).
  Cards        64 answers the card's status (0x90..0x98) or 0x71. 11/A1 read and write
               up to 128 bytes (0x62 beyond the 256 bytes); the serial number 00..07 is
               read-only (0x81). 20/21 need a Mifare card (0x95, 0x97), else 0x72; 20 on
               an encoded card: 0x77. A presented card is a blank client card unless given:
               serial, encoded block for centre 1000 (0x10), access index 1, 0 points,
               free locker. Event 16 takes its layout from the status: A (90..93) id
               0..2, centre 11..12, 16 bytes at 30; B (94, 95, 98) id 0..7, 00, centre,
               30..32, points 38..3A, locker C0..C2, 33..35; C (97) id 0..7 and the type.
               Passages are recorded in degraded mode with log (configuration bits 14
               and 15), granted when the centre list is empty or holds the card's centre.
  Events       Sent on the link of the last command, else on the most recently opened
               TCP or USB link; never over UDP.
  Actions      01 restarts; 35 restarts into the bootloader; 37 counts P2 beeps; 34
               counts strikes (P1 > 1: 0x61). D7 needs a card on the reader (0x71 when
               addressed directly, silence when sent to 0); numbers 1..128 (0x61).
               A6 relays its data to the antenna and returns the antenna's answer under
               the reader's number (no antenna: 0x52; antenna silent: 0x86).
               AC 01 gives the connection information (interface 2 serial, 4 TCP,
               8 UDP, 0 USB; module address with the TCP and UDP ports); other P1: echo.
               28 reads the clock; A8 sets it (0x62 when invalid) and answers the time.
  Display      C1 text (background V, R or B), C2 D/C/F/S file transfer and deletion,
               C3 picture: a chunk or F without D gets 0x82, an unknown file 0x61, beyond
               64 files or 1 MiB per file 0x75.
  Bootloader   "Boot 1.2" (--boot-version). Takes D0/D1 records; 01 starts the new
               firmware when a whole package came (last record D1, none refused), the
               old one when nothing came, the bootloader again otherwise. The new version
               is the D1 data when it is printable text, else --update-version, else the
               old version. A restart lasts --restart-ms: the USB device leaves and comes
               back (new path, product name = version text), TCP connections drop and the
               IP ports close meanwhile. An antenna restarts without touching the links.
  Module       UDP: search 00 00 00 F6 answered F7 with the MAC at 24..29; MAC datagrams
               F8 answered F9 + own MAC + the answer frame (codec form: it equals the
               plain form whenever no byte needs stuffing). Requests in plain form or
               codec form (possibly protected). Answers only senders of its own subnet
               (loopback readers: loopback senders). Broadcasts reach every reader whose
               subnet they are for. TCP data port: one client at a time (others are
               closed at once), urgent data inline. Telnet: the setup menu; one prompt per
               chunk; "9" saves, closes and restarts the module for --module-reboot-ms
               on its new address (0.0.0.0 means DHCP: the address stays). A baud rate
               other than 57600 garbles the reader's frames over TCP and UDP. Port No
               shows 10001 even when the simulator listens on another port.
)");
}

// Returns the scenario file format: a short statement of the rules, followed by one example entry
// that carries every key the text lists.
QString ScenarioHelp()
{
    // Inside this raw literal, "custom\\pub1.jpg" is printed with both backslashes, which is how a
    // JSON string writes a single backslash. The example parses as JSON; its angle-bracket
    // placeholders are strings standing in place of hex text.
    return QStringLiteral(
        R"(Scenario file (--scenario): JSON; the n-th entry sets the n-th reader (a longer list makes a
larger fleet). Every key is optional, unknown keys are refused; byte strings are hex text or
{"text": "..."}. A malformed file is refused at start with file:line[:column]: reason.
  { "readers": [ {
      "address": "127.0.0.5", "number": 3, "mac": "02:52:53:00:00:05",
      "version": "Reader A 5.85", "bootVersion": "Boot 1.2", "updateVersion": "Reader A 5.90",
      "fmi": false, "protection": true, "links": ["ip", "serial", "usb"],
      "mask": "255.255.255.0", "gateway": "0.0.0.0", "dhcp": false, "baud": 57600,
      "pages": { "1": "000A00090000", "2": "00000003", "3": {"text": "VBR"}, "4": "1000",
                 "8": "635E", "9": {"text": "ssid:password"} },
      "card": { "status": "0x95", "type": 5, "memory": "<hex, up to 256 bytes>", "encoded": false },
      "clock": "2024-03-15T10:30:00",
      "userMemory": { "blocked": 0, "occupied": 12 },
      "files": { "custom\\pub1.jpg": "<hex>" },
      "antenna": { "version": "Mini A 5.80", "protection": true, "pages": {}, "card": {} }
  } ] }
)");
}

} // namespace sim
