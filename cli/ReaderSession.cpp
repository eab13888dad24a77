/*
 * Provides the shared machinery the subcommands use to reach one reader. It resolves the link
 * options into a LinkTarget: --ip first, then --com, then --usb. It builds a Tool whose log lines
 * go to the chosen stream. It opens the reader through the readers panel, optionally reading its
 * configuration. ReaderSession holds the target and the links used, and its destructor closes
 * them. WaitFor lets callers pump the event loop while waiting for a condition.
 */
#include "ReaderSession.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>

#include "Interruption.h"
#include "platform/Delay.h"
#include "platform/SerialPorts.h"
#include "shell/Tool.h"

namespace cli {

int ComNumberFor(const QString &option)
{
    // The ports are listed before matching, so the device checks below see the ports present now.
    SerialPorts::present();
    static const QRegularExpression comName(QStringLiteral("^(?:COM)?([0-9]{1,3})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = comName.match(option);
    // A path names a port only when it is a serial device there now (never a plain file).
    if (!m.hasMatch() && !SerialPorts::IsSerialDevice(option))
        return 0;
    // "COM3" and "3" capture 3 directly, and a device path is turned into its number. Either way
    // the number must map back to a present serial device, so "0" or a vanished port gives 0.
    const int com = m.hasMatch() ? m.captured(1).toInt() : SerialPorts::numberFor(option);
    return com > 0 && SerialPorts::IsSerialDevice(SerialPorts::pathFor(com)) ? com : 0;
}

bool WaitFor(const std::function<bool()> &cond, int ms)
{
    QDeadlineTimer deadline(ms);
    // The loop polls every 20 ms through a nested event loop, so signals and timers keep running
    // while waiting.
    while (!cond()) {
        if (deadline.hasExpired() || QuitRequested() || Interrupted())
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
    // The lambda keeps a reference to `log`, so that stream must outlive the tool. Using &f as the
    // connection context drops the connections along with the form.
    const auto print = [&log](const QString &line) { log << line << Qt::endl; };
    if (choice == LogChoice::Main || choice == LogChoice::Both)
        QObject::connect(&f.shell.MainMemo, &ui::Memo::lineAppended, &f, print);
    if (choice == LogChoice::Debug || choice == LogChoice::Both)
        QObject::connect(&f.shell.MemoDebug, &ui::Memo::lineAppended, &f, print);
    f.links.setProtection(!ctx.global.noSync);
    return tool;
}

std::optional<readers::LinkTarget> ReaderTarget(Context &ctx, int &exit)
{
    const GlobalOptions &g = ctx.global;
    readers::LinkTarget t;
    t.number = g.reader;
    // The link options are tried in a fixed order: --ip wins over --com, which wins over --usb.
    // --reader N is applied in every case.
    if (!g.ip.isEmpty()) {
        t.link = LINK_IP;
        t.address = g.ip;
        return t;
    }
    if (!g.com.isEmpty()) {
        const int com = ComNumberFor(g.com);
        if (com <= 0) {
            exit = ctx.usageError(QStringLiteral("port série inconnu : %1").arg(g.com));
            return std::nullopt;
        }
        t.link = com;
        return t;
    }
    if (g.usb) {
        t.link = LINK_USB;
        return t;
    }
    exit = ctx.usageError(QStringLiteral("une liaison est nécessaire : --ip ADRESSE, --com PORT ou --usb"));
    return std::nullopt;
}

bool KeepSearchToGlobalLink(Context &ctx, engine::LinkChoice &links, QString &ipAddress, int &comPort, int &exit)
{
    const GlobalOptions &g = ctx.global;
    if (g.ip.isEmpty() && g.com.isEmpty() && !g.usb)
        return true;
    const std::optional<readers::LinkTarget> target = ReaderTarget(ctx, exit);
    if (!target)
        return false;
    // The request is reset to exactly the one global link, with its address or COM number filled
    // in.
    links = {};
    if (target->link == LINK_IP) {
        links.ip = true;
        ipAddress = target->address;
    } else if (target->link == LINK_USB) {
        links.usb = true;
    } else {
        links.com = true;
        comPort = target->link;
    }
    return true;
}

// dialogs_ is declared before tool_, so it already exists when the tool is built with a reference
// to it, and it is destroyed after the tool.
ReaderSession::ReaderSession(Context &ctx, bool assumeYes) : ctx_(ctx), dialogs_(ctx.err, assumeYes)
{
    tool_ = BuildCliTool(ctx, dialogs_, ctx.err);
}

ReaderSession::~ReaderSession()
{
    readers::ReadersPanel &r = tool_->form.readers;
    // target_ is set in open even when opening later fails, so an attempted reader link is closed
    // too.
    if (target_)
        r.CloseReader(*target_);
    // A link closed twice stays closed, and says nothing the second time.
    for (const auto &[used, link] :
         {std::pair{used_.usb, int(LINK_USB)}, std::pair{used_.com, 1}, std::pair{used_.ip, int(LINK_IP)}}) {
        // Each used link kind is closed through a target that holds only its link value.
        readers::LinkTarget other;
        other.link = link;
        if (used)
            r.CloseReader(other);
    }
}

TfPrincipale &ReaderSession::form()
{
    return tool_->form;
}

void ReaderSession::useLinks(const engine::LinkChoice &links)
{
    // The flags only accumulate: a link marked used stays marked until the session ends.
    used_.usb = used_.usb || links.usb;
    used_.com = used_.com || links.com;
    used_.ip = used_.ip || links.ip;
}

int ReaderSession::open(Need need)
{
    int exit = kExitOk;
    target_ = ReaderTarget(ctx_, exit);
    if (!target_)
        return exit;
    // The link text is computed before opening, so it is already set when the open fails.
    linkText_ = readers::LinkText(target_->link, target_->address);
    readers::ReadersPanel &r = tool_->form.readers;
    const readers::OpenResult opened = r.OpenReader(*target_);
    if (!opened)
        return ctx_.failure(opened.reason);
    if (need == Need::Readout) {
        // The readout is kept in the session for readout(). A failed readout ends open with
        // kExitFailed, after the reader was already opened.
        readout_ = r.ReadConfiguration();
        if (!readout_)
            return ctx_.failure(readout_.reason);
    }
    return kExitOk;
}

} // namespace cli
