#pragma once
// The main window with scripted dialogs, after its deferred initialisation, and virtual
// readers in-process (TCP on loopback addresses, pseudo-terminals, the HID bridge). The
// network guard allows the loopback and the test hosts only.
#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <memory>

#include "links/Tdm01.h"
#include "platform/Settings.h"
#include "shell/TfPrincipale.h"
#include "sim/host/Fleet.h"
#include "ui/ScriptedDialogs.h"

class SimWindow : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fleet of readers from `address` on, with what `configure` changes (no IP ports unless
    // asked, no broadcast listener).
    static std::unique_ptr<sim::Fleet> makeFleet(const QString &address,
                                                 const std::function<void(sim::FleetOptions &)> &configure);
    // Readers from `address` on, with what `configure` changes; kept in `fleet`.
    sim::Fleet &startReaders(const QString &address,
                             const std::function<void(sim::FleetOptions &)> &configure = {});
    // The window after its deferred initialisation (settings applied first).
    TfPrincipale &start();

    // An IP entry for reader `number` at `address`, selected.
    void addIpEntry(const QString &address, int number = 1);
    // Selects the entry and waits until the automatic readout that follows has ended.
    bool selectAndRead(int index = 0, int timeoutMs = 15000);
    // Waits for `n` readouts (bVersion enabled again after a readout) in all.
    bool waitReadouts(int n, int timeoutMs = 15000);

    int mainIndex(const QString &line) const { return int(form->MainMemo.lines().indexOf(line)); }
    bool debugHas(const QString &line) const { return form->MemoDebug.lines().contains(line); }
    int debugCountStarting(const QString &prefix) const;
    QString dump() const;

    ToolSettings savedSettings;
    ToolSettings settings;
    std::unique_ptr<sim::Fleet> fleet;
    ui::ScriptedDialogs dialogs;
    std::unique_ptr<Tdm01> dm;
    std::unique_ptr<TfPrincipale> form;
    int readouts = 0;
    QString splashText;
};
