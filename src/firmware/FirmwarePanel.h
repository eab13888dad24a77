#pragma once
// Firmware update: the choice and confirmation of a package, its preparation in the 1 MiB
// firmware buffer, and the update script that takes the reader through its bootloader: the
// reader is switched into it, found again, synchronised, sent the package record by record,
// and found again after its restart. The script status it drives is the engine's
// (engine/Script.h); the dispatcher, the rescan and the USB scan acknowledge its steps.
#include <QElapsedTimer>
#include <QString>

#include "engine/Subsystem.h"
#include "firmware/Package.h"
#include "firmware/Update.h"
#include "ui/Controls.h"

namespace firmware {

struct State {
    // The package chosen; empty when no update is under way.
    QString firmwarePath;
    // Update attempts since the confirmation (shown plus one).
    int attempt = 0;
    // The whole package was sent.
    bool updated = false;
    // Step time-out (ms) and the start of the current step.
    int timeout = 30000;
    QElapsedTimer stepStart;
    // The package dialog's settings (they stay when the reader's kind is unknown).
    PackageDialogChoice dialog = InitialPackageDialog();
    // An update was confirmed and waits for Timer1.
    bool armed = false;
    // Records are going out (the watchdog rests meanwhile).
    bool sending = false;
    // Package bytes walked and records sent by the last sending.
    qint64 bytesSent = 0;
    int recordsSent = 0;
    // Why the update failed (empty otherwise).
    QString failure;
    // The package confirmed, read once: what the sending sends.
    Package package;
    // The current step was confirmed by the answer to its own command from the reader
    // updated (the bootloader entry, the synchronisation).
    bool confirmed = false;
    // After its restart, the reader answered under its own number.
    bool rebootConfirmed = false;
    // The last step started.
    QString lastStep;
};

// The update as the job lock names it.
inline const QString kUpdateJob = QStringLiteral("mise à jour du firmware");

// A package's reason for refusal before anything is sent (empty: none): larger than the
// buffer, or, with `protectedFrames`, a record longer than a protected frame carries.
QString PackageRefusal(const QByteArray &package, bool protectedFrames);

class FirmwarePanel : public engine::Subsystem {
    Q_OBJECT
public:
    // `actions`: the beeps that end a successful update.
    FirmwarePanel(engine::Services &services, engine::ReaderPort &port, engine::ReaderSelection &selection,
                  engine::ReaderActions &actions, QObject *parent = nullptr);

    // --- Controls
    ui::Button bFirmware{this, "bFirmware", "Firmware"};
    ui::PopupMenu pmFirmware{this, "pmFirmware"};
    ui::MenuItem &Firmwarelecteur1;
    ui::MenuItem &Firmwareantenneactive1;
    ui::Button btn5{this, "btn5", "Firmware lecteur"};
    ui::Button btn6{this, "btn6", "Firmware antenne"};
    // The script's watchdog: 5000 ms after a step starts, then every 1000 ms.
    ui::Timer TimerCmd{this, "TimerCmd", 5000, false};

    State state;
    FirmwareBuffer buffer;

    // --- Package (Package.cpp holds the format)
    // Asks "Mettre à jour le firmware ?"; false when the user cancels.
    bool ConfirmFirmwareUpdate(const QString &version, const QString &fileName);
    // Prepares the package confirmed (read once, at the confirmation) in the buffer; false
    // (with the reason in both logs) when it is larger than the buffer or holds a record a
    // protected frame cannot carry.
    bool PrepareFOVL();
    // A package's reason for refusal before anything is sent (empty: none).
    QString PackageRefusal(const QByteArray &package) const;

    // --- The operation
    // Updates reader `target` (an active antenna: reader + 128) with `package`: the script
    // runs on the window's timers and this returns when it ended, with its verdict.
    UpdateResult Update(int target, const Package &package);
    // Starts the update on the window's timers and returns at once; false (the verdict in
    // lastResult()) when it cannot start. scriptEnded() tells its end.
    bool StartUpdate(int target, const Package &package);
    // The verdict of the last update (or of its refusal).
    const UpdateResult &lastResult() const { return result_; }

    // --- Script
    void bFirmwareClick();
    void Firmwarelecteur1Click();
    void Firmwareantenneactive1Click();
    // The window's Timer1, once the start-up is done: starts the script.
    void Timer1Timer();
    void GoScript();
    void TimerCmdTimer();
    void SendFOVL();

signals:
    // A step of the script starts (its name) and the records go out (package bytes walked,
    // records, package length).
    void stepStarted(const QString &stepName);
    void recordsProgress(qint64 bytes, int records, int total);
    // The script ended; `success` only on the success branch.
    void scriptEnded(bool success);

private:
    engine::ReaderSelection &selection() const { return selection_; }
    void SetFirmwarePath(const QString &path);
    // Ends the current step as a failure: the next tick closes the script.
    void FailStep();
    // Records why the update failed (the first reason stays).
    void Fail(const QString &reason);
    // The rescan acknowledged the reader's return (into its bootloader, or after its final
    // restart): the reader updated must answer under its own number (on a shared bus another
    // reader may have answered the rescan).
    bool ConfirmReturn();
    // Closes the verdict of the script that ends.
    void EndUpdate(bool success);
    // Step 1 of bFirmwareClick: the maker's other programs asked to close.
    void CloseMakerPrograms();
    // One of the script's own timer lengths, as the settings shorten it.
    static int ScriptMs(int ms);
    // The update holds the job lock from its confirmation to the end of its script; false
    // when another job holds it.
    bool LockJob();
    void UnlockJob();
    // The update ended or was given up: the controls it locked come back, the lock goes.
    void ReleaseControls();

    UpdateResult result_;
    bool holdsLock_ = false;

    engine::ReaderSelection &selection_;
    engine::ReaderActions &actions_;
};

} // namespace firmware
