#pragma once
// The reader selected in the reader table, as the other subsystems see it: its link and
// address, the entries the links make, the listage and the readout of that reader, its
// identity, and the rescan. Implemented by the reader discovery.
#include <QString>

#include "engine/Command.h"
#include "engine/ReaderIdentity.h"

namespace engine {

class ReaderSelection {
public:
    virtual ~ReaderSelection() = default;

    // The reader table has no entry.
    virtual bool ReaderListEmpty() const = 0;
    // The link and IP address of the selected entry (LINK_NONE, empty when none).
    virtual int SelectedReaderLink() const = 0;
    virtual QString SelectedReaderAddress() const = 0;
    // The selected entry is a mini reader ("Mini" checked).
    virtual bool SelectedReaderMini() const = 0;
    // An entry for the reader now answering in `currentReader()` on `link`.
    virtual void AddLinkReaderEntry(int link, const QString &name, const QString &address) = 0;
    // The USB reader left: its entries go.
    virtual void RemoveUsbEntries() = 0;
    // A listage command (54, or 55 for FMI readers) to reader 0; whether a reader answered.
    virtual bool SendListage(bool fmi) = 0;
    // The next listage answer starts a resynchronisation instead of adding an entry.
    virtual void setResyncOnListage(bool on) = 0;
    // A Listage is running.
    virtual bool listageRunning() const = 0;
    // Opens the link of the selected entry and points the commands at it.
    virtual bool PrepareReaderLink() = 0;
    // The version and configuration readout of the current reader ("Lire Config").
    virtual void bVersionClick() = 0;
    // Decodes the answer to a configuration page request (INS 15, P1 = page) into the logs
    // and the controls that show its values; the readout's progress moves on.
    virtual void DecodePage(int page, const Answer &answer) = 0;
    // The identity of the reader last analysed.
    virtual const ReaderIdentity &identity() const = 0;
    // The version the product name of a USB device gives (analysed, not shown).
    virtual QString UsbReaderVersion(const QString &deviceName) = 0;
    // The reader last analysed is in its bootloader.
    virtual bool IsBootloader() const = 0;
    // The rescan: a Listage (or the update script's listage) when its timer ticks. Started in
    // `ms` milliseconds (-1: the interval set last), stopped, its interval for the next start.
    virtual void StartRescan(int ms = -1) = 0;
    virtual void StopRescan() = 0;
    virtual void setRescanInterval(int ms) = 0;
    virtual bool rescanPending() const = 0;
};

} // namespace engine
