#include "ReaderSession.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>

#include "platform/Delay.h"
#include "platform/SerialPorts.h"
#include "shell/Tool.h"

namespace cli {

namespace {

constexpr int kUsbListingMs = 10000;

} // namespace

int ComNumberFor(const QString &option)
{
    SerialPorts::present();
    static const QRegularExpression comName(QStringLiteral("^(?:COM)?([0-9]{1,3})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = comName.match(option);
    const int com = m.hasMatch() ? m.captured(1).toInt() : SerialPorts::numberFor(option);
    return com > 0 && !SerialPorts::pathFor(com).isEmpty() ? com : 0;
}

bool WaitFor(const std::function<bool()> &cond, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!cond()) {
        if (deadline.hasExpired() || QuitRequested())
            return cond();
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

std::unique_ptr<Tool> BuildCliTool(Context &ctx, ui::Dialogs &dialogs, QTextStream &log)
{
    ToolOptions options;
    options.versionAuto = false; // the subcommand reads the reader when it needs to
    auto tool = std::make_unique<Tool>(dialogs, options);
    TfPrincipale &f = tool->form;
    // From here on the engine's lines are the command's log.
    const LogChoice choice = ctx.global.log;
    const auto print = [&log](const QString &line) { log << line << Qt::endl; };
    if (choice == LogChoice::Main || choice == LogChoice::Both)
        QObject::connect(&f.shell.MainMemo, &ui::Memo::lineAppended, &f, print);
    if (choice == LogChoice::Debug || choice == LogChoice::Both)
        QObject::connect(&f.shell.MemoDebug, &ui::Memo::lineAppended, &f, print);
    f.links.cbSynchro.setChecked(!ctx.global.noSync);
    return tool;
}

ReaderSession::ReaderSession(Context &ctx, bool assumeYes) : ctx_(ctx), dialogs_(ctx.err, assumeYes)
{
    tool_ = BuildCliTool(ctx, dialogs_, ctx.err);
}

ReaderSession::~ReaderSession()
{
    tool_->form.FormClose();
}

TfPrincipale &ReaderSession::form()
{
    return tool_->form;
}

QStringList ReaderSession::readoutLines() const
{
    return readoutStart_ < 0 ? QStringList() : tool_->form.shell.MainMemo.lines().mid(readoutStart_);
}

int ReaderSession::open(Need need)
{
    const GlobalOptions &g = ctx_.global;
    readers::ReadersPanel &r = tool_->form.readers;
    const int number = g.reader >= 0 ? g.reader : 1;
    if (!g.ip.isEmpty()) {
        linkText_ = QStringLiteral("IP ") + g.ip;
        r.AddReaderEntry(LINK_IP, number, false, false, QString(), QStringLiteral("V4/5 IP"), g.ip);
        return selectEntry(0, need);
    }
    if (!g.com.isEmpty()) {
        const int com = ComNumberFor(g.com);
        if (com <= 0)
            return ctx_.usageError(QStringLiteral("port série inconnu : %1").arg(g.com));
        linkText_ = QStringLiteral("%1 (%2)").arg(SerialPorts::nameFor(com), SerialPorts::pathFor(com));
        r.AddReaderEntry(com, number, false, false, QString(), QStringLiteral("V4/5"), QString());
        return selectEntry(0, need);
    }
    if (g.usb) {
        linkText_ = QStringLiteral("USB");
        links::LinksPanel &l = tool_->form.links;
        l.cbUSB.setChecked(true);
        l.cbUSBClick();
        // The USB scan lists the reader it opened.
        if (!WaitFor([&] { return r.FirstEntryOn(LINK_USB) >= 0 && !l.busy() && !r.listageRunning(); }, kUsbListingMs))
            return ctx_.failure(QStringLiteral("aucun lecteur USB"));
        return selectEntry(r.FirstEntryOn(LINK_USB), need);
    }
    return ctx_.usageError(QStringLiteral("une liaison est nécessaire : --ip ADRESSE, --com PORT ou --usb"));
}

int ReaderSession::selectEntry(int index, Need need)
{
    TfPrincipale &f = tool_->form;
    readers::ReadersPanel &r = f.readers;
    links::LinksPanel &l = f.links;
    r.rgReader.setItemIndex(index);
    if (!r.SelectReader())
        return ctx_.failure(QStringLiteral("le lecteur ne répond pas (%1)").arg(linkText_));
    // The listage answer asked for a synchronisation: it is done here, once.
    f.dm.TimerReSynch.setEnabled(false);
    r.timerScan.setEnabled(false);
    const int wanted = ctx_.global.reader;
    if (wanted >= 0 && l.ReaderNumber() != wanted)
        l.setCurrentReader(wanted);
    if (l.protectionOn() && !l.Synchronise(l.ReaderNumber()).ok)
        return ctx_.failure(QStringLiteral("le lecteur %1 ne répond pas à la synchronisation (%2)")
                                .arg(l.ReaderNumber())
                                .arg(linkText_));
    if (need == Need::Readout) {
        readoutStart_ = f.shell.MainMemo.lineCount();
        // The reader asked for: the number field may have followed another reader meanwhile.
        const int number = l.ReaderNumber();
        const readers::Readout readout = r.ReadConfiguration();
        if (!readout.versionRead)
            return ctx_.failure(QStringLiteral("le lecteur %1 ne répond pas (%2)").arg(number).arg(linkText_));
        if (!readout.pagesLost.isEmpty())
            return ctx_.failure(QStringLiteral("le lecteur %1 n'a pas donné sa configuration entière (%2) : %3")
                                    .arg(number)
                                    .arg(linkText_, readers::LostPagesText(readout.pagesLost)));
    }
    return kExitOk;
}

} // namespace cli
