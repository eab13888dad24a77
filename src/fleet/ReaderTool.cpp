/*
 * Builds one reader's tool and drives it. The constructor creates a Tool with this object's
 * scripted dialogs, optionally connects the main log to `onLine`, and sets protection from the
 * choice. open() opens the target's link through the readers panel, read() reads the configuration
 * and turns it into a record, and the destructor closes that same link before destroying the tool.
 * Creating and destroying the Tool both take the same process-wide mutex, and read() expects
 * open() to have succeeded first.
 */
#include "fleet/ReaderTool.h"

#include <QMutex>

#include "readers/ReadersPanel.h"
#include "shell/Tool.h"

namespace fleet {

namespace {

// The start and the end of a tool touch the process's serial port table: one at a time.
QMutex &toolLifeMutex()
{
    // A function-local static is initialised once, even when several threads call this at the same
    // time.
    static QMutex mutex;
    return mutex;
}

} // namespace

readers::LinkTarget LinkTargetOf(const Target &target)
{
    readers::LinkTarget t;
    t.link = target.link;
    t.address = target.address;
    t.number = target.number;
    t.fmi = target.fmi;
    t.mac = target.mac;
    return t;
}

ReaderTool::ReaderTool(const Target &target, const ToolChoice &choice,
                       std::function<void(const QString &)> onLine)
    : target_(target),
      choice_(choice)
{
    ToolOptions options;
    options.isolated = true; // the front end that runs the fleet has done the start-up checks
    options.versionAuto = false;
    {
        QMutexLocker lock(&toolLifeMutex());
        // Only building the Tool is serialised; the lock is released before the log connection and
        // the protection setting, which touch only this tool.
        tool_ = std::make_unique<Tool>(dialogs_, options);
    }
    TfPrincipale &f = tool_->form;
    // With no callback, nothing is connected and log lines stay in the tool.
    if (onLine)
        QObject::connect(&f.shell.MainMemo, &ui::Memo::lineAppended, &f, onLine);
    f.links.setProtection(choice_.protection);
}

// CloseReader runs before the lock is taken, so closing a slow link does not hold up other tools
// starting or ending.
ReaderTool::~ReaderTool()
{
    // Only the reader's own link was opened.
    tool_->form.readers.CloseReader(LinkTargetOf(target_));
    QMutexLocker lock(&toolLifeMutex());
    tool_.reset();
}

TfPrincipale &ReaderTool::form()
{
    return tool_->form;
}

bool ReaderTool::open(QString *error)
{
    // LINK_NONE comes from an inventory whose serial port path was absent when it was parsed:
    // "/dev/ttyUSB0" gives "port série absent : /dev/ttyUSB0" without touching any link.
    if (target_.link == LINK_NONE) {
        if (error)
            *error = QStringLiteral("port série absent : %1").arg(target_.port);
        return false;
    }
    const readers::OpenResult opened = tool_->form.readers.OpenReader(LinkTargetOf(target_));
    // The error text is copied only when the caller passed a place for it; the result is still
    // returned.
    if (!opened && error)
        *error = opened.reason;
    return opened.ok;
}

bool ReaderTool::read(QJsonObject &record, QString *error)
{
    TfPrincipale &f = tool_->form;
    const readers::Readout readout = f.readers.ReadConfiguration();
    if (!readout) {
        if (error)
            *error = readout.reason;
        return false;
    }
    // The record keeps the link fields under the readout's values.
    record = RecordOf(target_, ReadoutJson(f, readout));
    return true;
}

QJsonObject RecordOf(const Target &target, const QJsonObject &readout)
{
    QJsonObject o = target.linkJson();
    // A readout key that has the same name as a link field replaces it.
    for (auto it = readout.begin(); it != readout.end(); ++it)
        o[it.key()] = it.value();
    return o;
}

} // namespace fleet
