#pragma once
// What one subsystem announces and others react to. A subsystem emits these where its
// work reaches that point and never writes another subsystem's controls; the subsystems
// that show or act on it connect to them.
#include <QObject>
#include <QString>
#include <QStringList>

#include "engine/ReaderIdentity.h"

namespace engine {

class Events : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // --- The reader shown
    // What the window shows of a reader goes back to nothing read (USB readers are
    // scanned, a readout starts).
    void readerDisplayReset();
    // A readout starts: also forget the values the previous reader's pages gave.
    void readoutStarted();
    // The identity of the reader analysed for the window (kind, build): captions and
    // controls that depend on it follow.
    void identityShown(const ReaderIdentity &identity);
    // The reader commands are available (a reader number or an IP reader is selected).
    void commandsAvailable(bool enabled);

    // --- Configuration pages decoded by the readout
    void configWordsRead(quint16 cardTypes, quint16 configWord);
    void strikeTimesRead(int strike1, int strike2);
    void ledsRead(const QString &letters);
    void centresRead(const QStringList &centres);
    void blePowerRead(int high, int low);
    // A page of the readout has been handled (also when it could not be decoded).
    void pageDone(int page);
    // The configuration pages have been read (the radio settings may follow).
    void configurationRead();
    // The readout is over (the reader beeps once).
    void readoutEnded();

    // --- Links and discovery
    // A Listage starts, or a reader is chosen in the list: the preset lights go off.
    void readerChosen();
    // A Listage runs; it ended with `found` readers in the table.
    void listageStarted();
    void listageEnded(int found);
    // A synchronisation succeeded while no update script waits for it.
    void synchronised();
    // The address of the IP reader commands now go to (a connection, a search answer).
    void readerAddressShown(const QString &address);
    // Readers found by the broadcast search did not answer the listage.
    void readersUnanswered();

    // A command is prepared in the frame fields of the "UDP client" tab (colon-hex INS P1 P2
    // P3 data), not sent.
    void commandPrepared(const QString &colonHex);

    // --- Display mode
    // "Mode avancé" was chosen.
    void advancedModeEntered();

    // --- Cards
    // The card address range of the read/write test ("$30" to "$EF" ...) that the kind of
    // the card last presented calls for.
    void cardAddressRangeShown(const QString &minimum, const QString &maximum);

    // --- Firmware update, centres, numbering and radio settings
    // An update was confirmed: the window's Timer1 starts the script.
    void firmwareScriptArmed();
    // During an update "Listage", "Lecteur", "Antenne", "Numéroter" and "LEDs" are disabled;
    // the first three come back once the package is sent, all of them when the script ends.
    void updateControlsLocked(bool locked);
    void readerButtonsReleased();
    // After a successful update: the configuration proposed for the new firmware (not
    // written), for a reader of that firmware build.
    void freshConfigurationProposed(int build);

    // --- Network setup and server mode
    // The MAC address the UDP configuration goes to was changed (typed, found, read).
    void targetMacChanged(const QString &text);
    // The MAC address as the network setup checked it (the echo test's UDP box shows it).
    void targetMacChecked(const QString &mac, bool usable);
    // The strike the reader actions would give (P1 1 for a refusal, the time byte): the
    // server's "Gache" sends it.
    void strikeChosen(quint8 p1, quint8 timeByte);

    // --- Diagnostics and maintenance tools
    // The card read/write test starts (true) or stops: no strike at a passage and plain
    // TCP socket options while it runs; the strike choice "ok" and the usual options after.
    void readWriteTestRunning(bool running);
};

} // namespace engine
