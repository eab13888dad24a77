#include "ReaderSession.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QRegularExpression>

#include "links/Tdm01.h"
#include "platform/Delay.h"
#include "platform/SerialPorts.h"
#include "shell/TfPrincipale.h"

namespace cli {

namespace {

// How long a reader may take to be listed, synchronised and read.
constexpr int kSelectionMs = 20000;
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

ReaderSession::ReaderSession(Context &ctx, bool assumeYes)
    : ctx_(ctx), dialogs_(ctx.out, assumeYes), dm_(std::make_unique<Tdm01>())
{
    form_ = std::make_unique<TfPrincipale>(*dm_, dialogs_, QStringList());
    TfPrincipale &f = *form_;
    f.Timer1.fire();
    // From here on the engine's lines are the command's output.
    const LogChoice log = ctx.global.log;
    if (log != LogChoice::Debug)
        QObject::connect(&f.MainMemo, &ui::Memo::lineAppended, &f,
                         [this](const QString &line) { ctx_.out << line << Qt::endl; });
    if (log != LogChoice::Main)
        QObject::connect(&f.MemoDebug, &ui::Memo::lineAppended, &f,
                         [this](const QString &line) { ctx_.out << line << Qt::endl; });
    QObject::connect(&f.MainMemo, &ui::Memo::lineAppended, &f, [this](const QString &line) {
        if (line.startsWith(QLatin1String("Erreur")))
            errors_ << line;
        if (line.startsWith(QLatin1String("Info lecteur, version")))
            versionRead_ = true;
        if (line == QStringLiteral(" ...pas de réponse."))
            noAnswer_ = true;
    });
    f.cbSynchro.setChecked(!ctx.global.noSync);
}

ReaderSession::~ReaderSession()
{
    form_->FormClose();
    form_.reset();
}

int ReaderSession::open()
{
    const GlobalOptions &g = ctx_.global;
    TfPrincipale &f = *form_;
    const int number = g.reader >= 0 ? g.reader : 1;
    if (!g.ip.isEmpty()) {
        linkText_ = QStringLiteral("IP ") + g.ip;
        f.AddReaderEntry(LINK_IP, number, false, false, QString(), QStringLiteral("V4/5 IP"), g.ip);
        return selectEntry(0);
    }
    if (!g.com.isEmpty()) {
        const int com = ComNumberFor(g.com);
        if (com <= 0)
            return ctx_.usageError(QStringLiteral("port série inconnu : %1").arg(g.com));
        linkText_ = QStringLiteral("%1 (%2)").arg(SerialPorts::nameFor(com), SerialPorts::pathFor(com));
        f.AddReaderEntry(com, number, false, false, QString(), QStringLiteral("V4/5"), QString());
        return selectEntry(0);
    }
    if (g.usb) {
        linkText_ = QStringLiteral("USB");
        f.cbUSB.setChecked(true);
        f.cbUSBClick();
        const auto usbEntry = [&f] {
            for (int i = 0; i < f.readers.Lecteurs.size(); ++i)
                if (f.readers.Lecteurs[i].Liaison == LINK_USB)
                    return i;
            return -1;
        };
        if (!WaitFor([&] { return usbEntry() >= 0 && !f.send.busy; }, kUsbListingMs))
            return ctx_.failure(QStringLiteral("aucun lecteur USB"));
        return selectEntry(usbEntry());
    }
    return ctx_.usageError(QStringLiteral("une liaison est nécessaire : --ip ADRESSE, --com PORT ou --usb"));
}

bool ReaderSession::readoutDone() const
{
    return versionRead_ && !form_->send.busy && form_->bVersion.enabled();
}

int ReaderSession::selectEntry(int index)
{
    TfPrincipale &f = *form_;
    versionRead_ = false;
    noAnswer_ = false;
    f.rgReader.click(index);
    if (!WaitFor([this] { return readoutDone() || noAnswer_; }, kSelectionMs) || !versionRead_)
        return ctx_.failure(QStringLiteral("le lecteur ne répond pas (%1)").arg(linkText_));
    // Another reader number than the one that answered the listage.
    const int wanted = ctx_.global.reader;
    if (wanted >= 0 && f.ReaderNumber() != wanted) {
        f.eNumLect.setText(QString::number(wanted));
        if (f.cbSynchro.checked())
            f.Synchronise(wanted);
        versionRead_ = false;
        f.bVersionClick();
        if (!WaitFor([this] { return readoutDone(); }, kSelectionMs))
            return ctx_.failure(
                QStringLiteral("le lecteur %1 ne répond pas (%2)").arg(wanted).arg(linkText_));
    }
    return kExitOk;
}

} // namespace cli
