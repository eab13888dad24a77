#pragma once
// The engine of the tool on one reader of a fleet: a tool of its own (its own link and
// protection session), the reader entry of the target selected as a technician selects it,
// synchronised, then read. Built and used in one thread; the fleet runs one per IP reader in
// parallel and the others one after another.
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "fleet/Target.h"
#include "readers/Operations.h"
#include "ui/ScriptedDialogs.h"

class Tool;
class TfPrincipale;

namespace fleet {

struct ToolChoice {
    bool protection = true; // cbSynchro: protection and resynchronisation on
};

class ReaderTool {
public:
    // `onLine` receives every main-log line of the tool (in the tool's thread).
    ReaderTool(const Target &target, const ToolChoice &choice,
               std::function<void(const QString &)> onLine = {});
    ~ReaderTool();
    ReaderTool(const ReaderTool &) = delete;
    ReaderTool &operator=(const ReaderTool &) = delete;

    // Selects and synchronises the reader; false with `error` (French, one line).
    bool open(QString *error);
    // Reads the version and configuration pages; the record (link fields and the readout),
    // or false with `error`.
    bool read(QJsonObject &record, QString *error);

    TfPrincipale &form();
    ui::ScriptedDialogs &dialogs() { return dialogs_; }
    const Target &target() const { return target_; }

private:
    Target target_;
    ToolChoice choice_;
    ui::ScriptedDialogs dialogs_;
    std::unique_ptr<Tool> tool_;
};

// The reader of a target as the discovery opens it.
readers::LinkTarget LinkTargetOf(const Target &target);

// The readout of the reader a tool has open, with its link fields (for the records).
QJsonObject RecordOf(const Target &target, const QJsonObject &readout);

} // namespace fleet
