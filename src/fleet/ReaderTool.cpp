#include "fleet/ReaderTool.h"

#include <QDeadlineTimer>
#include <QMutex>

#include "platform/Delay.h"
#include "readers/ReadersPanel.h"
#include "shell/Tool.h"

namespace fleet {

namespace {

constexpr int kUsbListingMs = 10000;

// The start and the end of a tool touch the process's serial port table: one at a time.
QMutex &toolLifeMutex()
{
    static QMutex mutex;
    return mutex;
}

bool WaitUntil(const std::function<bool()> &cond, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!cond()) {
        if (deadline.hasExpired())
            return cond();
        if (!Delay(20))
            return cond();
    }
    return true;
}

} // namespace

ReaderTool::ReaderTool(const Target &target, const ToolChoice &choice, std::function<void(const QString &)> onLine)
    : target_(target), choice_(choice)
{
    ToolOptions options;
    options.isolated = true; // the front end that runs the fleet has done the start-up checks
    options.versionAuto = false;
    {
        QMutexLocker lock(&toolLifeMutex());
        tool_ = std::make_unique<Tool>(dialogs_, options);
    }
    TfPrincipale &f = tool_->form;
    if (onLine)
        QObject::connect(&f.shell.MainMemo, &ui::Memo::lineAppended, &f, onLine);
    f.links.cbSynchro.setChecked(choice_.protection);
}

ReaderTool::~ReaderTool()
{
    tool_->form.FormClose();
    QMutexLocker lock(&toolLifeMutex());
    tool_.reset();
}

TfPrincipale &ReaderTool::form()
{
    return tool_->form;
}

bool ReaderTool::open(QString *error)
{
    TfPrincipale &f = tool_->form;
    readers::ReadersPanel &r = f.readers;
    links::LinksPanel &l = f.links;
    const auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    int index = 0;
    if (target_.link == LINK_NONE)
        return fail(QStringLiteral("port série absent : %1").arg(target_.port));
    if (target_.link == LINK_USB) {
        l.cbUSB.setChecked(true);
        l.cbUSBClick();
        if (!WaitUntil([&] { return r.FirstEntryOn(LINK_USB) >= 0 && !l.busy() && !r.listageRunning(); }, kUsbListingMs))
            return fail(QStringLiteral("aucun lecteur USB"));
        index = r.FirstEntryOn(LINK_USB);
    } else {
        r.AddReaderEntry(target_.link, target_.number, target_.fmi, false, target_.mac,
                         target_.isIp() ? QStringLiteral("V4/5 IP") : QStringLiteral("V4/5"), target_.address);
    }
    r.rgReader.setItemIndex(index);
    if (!r.SelectReader())
        return fail(QStringLiteral("le lecteur ne répond pas (%1)").arg(target_.linkText()));
    f.dm.TimerReSynch.setEnabled(false);
    r.timerScan.setEnabled(false);
    if (l.ReaderNumber() != target_.number)
        l.setCurrentReader(target_.number);
    if (l.protectionOn() && !l.Synchronise(l.ReaderNumber()).ok)
        return fail(QStringLiteral("le lecteur %1 ne répond pas à la synchronisation (%2)")
                        .arg(l.ReaderNumber())
                        .arg(target_.linkText()));
    return true;
}

bool ReaderTool::read(QJsonObject &record, QString *error)
{
    TfPrincipale &f = tool_->form;
    // The reader asked for: the number field may have followed another reader meanwhile.
    const int number = f.links.ReaderNumber();
    const readers::Readout readout = f.readers.ReadConfiguration();
    if (!readout.versionRead) {
        if (error)
            *error = QStringLiteral("le lecteur %1 ne répond pas (%2)").arg(number).arg(target_.linkText());
        return false;
    }
    if (!readout.pagesLost.isEmpty()) {
        if (error)
            *error = QStringLiteral("le lecteur %1 n'a pas donné sa configuration entière (%2) : %3")
                         .arg(number)
                         .arg(target_.linkText(), readers::LostPagesText(readout.pagesLost));
        return false;
    }
    record = RecordOf(target_, ReadoutJson(f, readout));
    return true;
}

QJsonObject RecordOf(const Target &target, const QJsonObject &readout)
{
    QJsonObject o = target.linkJson();
    for (auto it = readout.begin(); it != readout.end(); ++it)
        o[it.key()] = it.value();
    return o;
}

} // namespace fleet
