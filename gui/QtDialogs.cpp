/*
 * Carries out the program's dialog requests with Qt: message boxes, text input, open and save file
 * choosers, a timed progress dialog, desktop alerts and a splash window, all on parent_. Messages
 * map ui buttons to Qt standard buttons through kButtons in both directions. The progress dialog
 * and the splash are owned here and replaced or reused across calls, while keyed alerts are
 * tracked with QPointer so a deleted one is recreated.
 */
#include "QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>

#include "DesktopAlertWindow.h"
#include "SplashWindow.h"

namespace {

// Table order matters: the first matching pair decides both which Qt button is added for a ui
// button and which ui button a pressed Qt button maps back to. All and YesToAll share one Qt
// button.
constexpr std::pair<ui::DialogButton, QMessageBox::StandardButton> kButtons[] = {
    {ui::DialogButton::Ok, QMessageBox::Ok},
    {ui::DialogButton::Cancel, QMessageBox::Cancel},
    {ui::DialogButton::Yes, QMessageBox::Yes},
    {ui::DialogButton::No, QMessageBox::No},
    {ui::DialogButton::Abort, QMessageBox::Abort},
    {ui::DialogButton::Retry, QMessageBox::Retry},
    {ui::DialogButton::Ignore, QMessageBox::Ignore},
    {ui::DialogButton::All, QMessageBox::YesToAll},
    {ui::DialogButton::YesToAll, QMessageBox::YesToAll},
    {ui::DialogButton::NoToAll, QMessageBox::NoToAll},
    {ui::DialogButton::Close, QMessageBox::Close},
};

QMessageBox::Icon iconFor(ui::MessageKind kind)
{
    switch (kind) {
    case ui::MessageKind::Information:
        return QMessageBox::Information;
    case ui::MessageKind::Warning:
        return QMessageBox::Warning;
    case ui::MessageKind::Error:
        return QMessageBox::Critical;
    case ui::MessageKind::Confirmation:
        return QMessageBox::Question;
    case ui::MessageKind::Custom:
        break;
    }
    // Custom, and any value not listed, gets no icon.
    return QMessageBox::NoIcon;
}

} // namespace

QtDialogs::QtDialogs() = default;

QtDialogs::~QtDialogs()
{
    delete progress_;
    delete splash_;
}

QString QtDialogs::titleOr(const QString &title) const
{
    return title.isEmpty() ? QApplication::applicationName() : title;
}

ui::DialogButton QtDialogs::message(const ui::MessageRequest &request)
{
    QMessageBox box(iconFor(request.kind), titleOr(request.title), request.text, QMessageBox::NoButton,
                    parent_);
    box.setTextFormat(request.richText ? Qt::RichText : Qt::PlainText);
    const ui::DialogButton preferred = ui::defaultAnswer(request);
    // A Qt button already in the box is skipped, so asking for both All and YesToAll adds a single
    // Yes to All button.
    for (const auto &[mine, qt] : kButtons) {
        if (!request.buttons.testFlag(mine) || box.button(qt))
            continue;
        box.addButton(qt);
        // The ui default answer becomes the Enter button, provided it was added.
        if (mine == preferred)
            box.setDefaultButton(qt);
    }
    // Escape chooses Cancel only when Cancel is offered.
    if (request.buttons.testFlag(ui::DialogButton::Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    const auto pressed = QMessageBox::StandardButton(box.exec());
    // Mapped back through the table in order: when both All and YesToAll were asked, pressing Yes
    // to All returns All.
    for (const auto &[mine, qt] : kButtons)
        if (qt == pressed && request.buttons.testFlag(mine))
            return mine;
    // A result matching no requested button gives Cancel when it was offered, otherwise the
    // default answer.
    return request.buttons.testFlag(ui::DialogButton::Cancel) ? ui::DialogButton::Cancel : preferred;
}

QString QtDialogs::inputBox(const QString &title, const QString &prompt, const QString &defaultText)
{
    // A cancelled prompt returns defaultText, so the caller can't tell a cancel from an unchanged
    // answer.
    return inputQuery(title, prompt, defaultText).value_or(defaultText);
}

std::optional<QString> QtDialogs::inputQuery(const QString &title, const QString &prompt,
                                             const QString &defaultText)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent_, titleOr(title), prompt, QLineEdit::Normal, defaultText, &ok);
    // Cancel gives nullopt; an accepted empty text comes back as an empty string.
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> QtDialogs::askFile(const ui::FileRequest &request, bool save)
{
    QFileDialog dialog(parent_, titleOr(request.title), request.initialPath, request.filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving allows a new file name; opening requires an existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.acceptLabel.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.acceptLabel);
    // A rejected dialog, or one with nothing selected, gives nullopt; otherwise the first selected
    // file is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> QtDialogs::openFile(const ui::FileRequest &request)
{
    return askFile(request, false);
}

std::optional<QString> QtDialogs::saveFile(const ui::FileRequest &request)
{
    return askFile(request, true);
}

void QtDialogs::showProgress(const ui::ProgressRequest &request)
{
    // Any earlier progress dialog is closed first, so at most one exists at a time.
    closeProgress();
    progress_ =
        new QProgressDialog(request.text, request.cancelButton ? QStringLiteral("Annuler") : QString(), 0,
                            qMax(1, request.maximum), parent_);
    progress_->setWindowTitle(request.caption);
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setMinimumDuration(0);
    // The dialog neither closes nor resets itself at the maximum; it stays open until
    // closeProgress.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setValue(0);
    progressTimer_ = new QTimer(progress_);
    // The timer, a child of the dialog, adds one per tick until the maximum: with a maximum of 50
    // and 100 ms it reaches the end after about five seconds. The interval is never below 10 ms.
    QObject::connect(progressTimer_, &QTimer::timeout, progress_, [dialog = progress_] {
        if (dialog->value() < dialog->maximum())
            dialog->setValue(dialog->value() + 1);
    });
    progressTimer_->start(qMax(10, request.intervalMs));
    progress_->show();
}

bool QtDialogs::progressRunning()
{
    // False once the dialog is gone, hidden, cancelled or at its maximum.
    return progress_ && progress_->isVisible() && !progress_->wasCanceled() &&
           progress_->value() < progress_->maximum();
}

void QtDialogs::closeProgress()
{
    // deleteLater lets the dialog finish any event it is handling; its timer is deleted with it.
    if (progress_)
        progress_->deleteLater();
    progress_ = nullptr;
}

void QtDialogs::alert(const ui::DesktopAlert &alert)
{
    // Each call opens a separate alert window.
    auto *window = new DesktopAlertWindow(alert, parent_);
    window->showAlert();
}

void QtDialogs::updateAlert(const QString &key, const ui::DesktopAlert &alert)
{
    // The QPointer clears itself when its window is deleted, so a deleted alert is created again;
    // a hidden one is replaced by a new window rather than updated.
    QPointer<DesktopAlertWindow> &window = keyedAlerts_[key];
    if (window && window->isVisible()) {
        window->replace(alert);
        return;
    }
    window = new DesktopAlertWindow(alert, parent_);
    window->showAlert();
}

void QtDialogs::showSplash(const QString &text)
{
    // The splash window is created on first use and reused after that; hideSplash only hides it,
    // and the destructor deletes it.
    if (!splash_)
        splash_ = new SplashWindow(parent_);
    splash_->showText(text);
}

void QtDialogs::hideSplash()
{
    if (splash_)
        splash_->hide();
}
