/*
 * Implements Dialogs and KeyedAlerts without any windows. Each question pops the front scripted
 * answer through take() and starts from its default result. An answer that fits replaces the
 * default; one that does not is logged by mismatch(). Every call then becomes a DialogCall in a
 * bounded log through record(). The test reads back the progress and splash state kept in members.
 * Keyed alerts are timed against a monotonic clock to tell a new window from an update in place.
 */
#include "ui/ScriptedDialogs.h"

#include <QElapsedTimer>

namespace ui {

namespace {
// This is recorded as the answer whenever a question returns no value.
const QString kCancel = QStringLiteral("<cancel>");
}

ScriptedDialogs &ScriptedDialogs::answer(DialogButton button)
{
    push(ScriptedAnswer::withButton(button));
    return *this;
}

ScriptedDialogs &ScriptedDialogs::answer(const QString &text)
{
    push(ScriptedAnswer::withText(text));
    return *this;
}

ScriptedDialogs &ScriptedDialogs::answerCancel()
{
    push(ScriptedAnswer::cancel());
    return *this;
}

std::vector<DialogCall> ScriptedDialogs::calls(DialogCall::Type type) const
{
    std::vector<DialogCall> out;
    for (const DialogCall &c : calls_)
        if (c.type == type)
            out.push_back(c);
    return out;
}

int ScriptedDialogs::count(DialogCall::Type type) const
{
    return int(
        std::count_if(calls_.begin(), calls_.end(), [type](const DialogCall &c) { return c.type == type; }));
}

const DialogCall *ScriptedDialogs::last(DialogCall::Type type) const
{
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
        if (it->type == type)
            return &*it;
    return nullptr;
}

std::optional<ScriptedAnswer> ScriptedDialogs::take()
{
    // A progress answer at the front is left for showProgress(). Until then, every question gets
    // its default, because nothing behind that answer can be reached.
    if (answers_.empty() || answers_.front().kind == ScriptedAnswer::Kind::ProgressPolls)
        return std::nullopt;
    ScriptedAnswer a = answers_.front();
    answers_.pop_front();
    return a;
}

void ScriptedDialogs::record(DialogCall call)
{
    // At most kKeptCalls entries are kept, and the oldest is dropped first.
    if (calls_.size() == kKeptCalls)
        calls_.pop_front();
    calls_.push_back(std::move(call));
    // The callback receives the stored copy, after it has been logged.
    if (onCall)
        onCall(calls_.back());
}

void ScriptedDialogs::mismatch(const DialogCall &call, const ScriptedAnswer &answer)
{
    // The order must match ScriptedAnswer::Kind (Button, Text, Cancel, ProgressPolls), because the
    // enum value is the index.
    static const char *const kinds[] = {"button", "text", "cancel", "progress"};
    mismatches_ << QStringLiteral("%1 answer to \"%2\" / \"%3\"")
                       .arg(QLatin1String(kinds[int(answer.kind)]), call.title, call.text);
}

DialogButton ScriptedDialogs::message(const MessageRequest &request)
{
    DialogCall call;
    call.type = DialogCall::Type::Message;
    call.title = request.title;
    call.text = request.text;
    call.message = request;
    // The result starts at defaultAnswer(request). Only an answer that fits replaces it.
    DialogButton result = defaultAnswer(request);
    if (auto a = take()) {
        // A button counts only if the box offers it. Cancel maps to the Cancel button, else No,
        // else the default. For example, a Yes|No box answered with Cancel returns No.
        if (a->kind == ScriptedAnswer::Kind::Button && request.buttons.testFlag(a->button))
            result = a->button;
        else if (a->kind == ScriptedAnswer::Kind::Cancel)
            result = request.buttons.testFlag(DialogButton::Cancel) ? DialogButton::Cancel
                     : request.buttons.testFlag(DialogButton::No)   ? DialogButton::No
                                                                    : result;
        else
            mismatch(call, *a);
    }
    call.answer = buttonName(result);
    record(call);
    return result;
}

QString ScriptedDialogs::inputBox(const QString &title, const QString &prompt, const QString &defaultText)
{
    // An input box cannot report a cancel, so a Cancel answer gives back the proposed text.
    return askText(DialogCall::Type::InputBox, title, prompt, defaultText).value_or(defaultText);
}

std::optional<QString> ScriptedDialogs::inputQuery(const QString &title, const QString &prompt,
                                                   const QString &defaultText)
{
    return askText(DialogCall::Type::InputQuery, title, prompt, defaultText);
}

std::optional<QString> ScriptedDialogs::askText(DialogCall::Type type, const QString &title,
                                                const QString &prompt, const QString &defaultText)
{
    DialogCall call;
    call.type = type;
    call.title = title;
    call.text = prompt;
    call.defaultText = defaultText;
    // Text returns that text, Cancel returns no value, and the Ok button returns the proposed
    // text. Any other button is a mismatch and keeps the proposed text.
    std::optional<QString> result = defaultText;
    if (auto a = take()) {
        if (a->kind == ScriptedAnswer::Kind::Text)
            result = a->text;
        else if (a->kind == ScriptedAnswer::Kind::Cancel)
            result = std::nullopt;
        else if (a->kind == ScriptedAnswer::Kind::Button && a->button == DialogButton::Ok)
            result = defaultText;
        else
            mismatch(call, *a);
    }
    call.answer = result.value_or(kCancel);
    record(call);
    return result;
}

std::optional<QString> ScriptedDialogs::fileAnswer(DialogCall::Type type, const FileRequest &request)
{
    DialogCall call;
    call.type = type;
    call.title = request.title;
    call.defaultText = request.initialPath;
    call.file = request;
    // The result starts empty, so no answer means Cancel. A Cancel answer fits without being
    // noted.
    std::optional<QString> result;
    if (auto a = take()) {
        if (a->kind == ScriptedAnswer::Kind::Text)
            result = a->text;
        else if (a->kind != ScriptedAnswer::Kind::Cancel)
            mismatch(call, *a);
    }
    call.answer = result.value_or(kCancel);
    record(call);
    return result;
}

std::optional<QString> ScriptedDialogs::openFile(const FileRequest &request)
{
    return fileAnswer(DialogCall::Type::OpenFile, request);
}

std::optional<QString> ScriptedDialogs::saveFile(const FileRequest &request)
{
    return fileAnswer(DialogCall::Type::SaveFile, request);
}

void ScriptedDialogs::showProgress(const ProgressRequest &request)
{
    DialogCall call;
    call.type = DialogCall::Type::ShowProgress;
    call.title = request.caption;
    call.text = request.text;
    call.progress = request;
    // All progress state is reset here, so a cancel or poll count from an earlier dialog never
    // carries over.
    progressVisible_ = true;
    progressPosition_ = 0;
    progressMaximum_ = request.maximum;
    progressPolls_ = 0;
    progressCancelAt_ = 0;
    progressCancelled_ = false;
    // Only the front answer is checked. showProgress() takes a progress answer and nothing else.
    if (!answers_.empty() && answers_.front().kind == ScriptedAnswer::Kind::ProgressPolls) {
        progressCancelAt_ = answers_.front().polls;
        answers_.pop_front();
        call.answer = QStringLiteral("cancel at poll %1").arg(progressCancelAt_);
    }
    record(call);
}

bool ScriptedDialogs::progressRunning()
{
    // After a cancel or closeProgress(), polls are no longer counted.
    if (!progressVisible_ || progressCancelled_)
        return false;
    ++progressPolls_;
    // Example: with maximum 10 and cancel at poll 3, polls 1 and 2 return true (position 1 and 2),
    // and poll 3 cancels and returns false. With no cancel and maximum 2, poll 1 returns true and
    // poll 2 returns false. With maximum 0, the first poll returns false.
    if (progressCancelAt_ > 0 && progressPolls_ >= progressCancelAt_) {
        progressCancelled_ = true;
        return false;
    }
    if (progressPosition_ < progressMaximum_)
        ++progressPosition_;
    return progressPosition_ < progressMaximum_;
}

void ScriptedDialogs::closeProgress()
{
    DialogCall call;
    call.type = DialogCall::Type::CloseProgress;
    // The position is kept, so the test can still read progressPosition() after the dialog closes.
    progressVisible_ = false;
    record(call);
}

void ScriptedDialogs::alert(const DesktopAlert &alert)
{
    DialogCall call;
    call.type = DialogCall::Type::Alert;
    call.title = alert.header;
    call.text = alert.text;
    call.alert = alert;
    // An unkeyed alert always counts as a new window.
    ++alertWindows_;
    record(call);
}

void ScriptedDialogs::updateAlert(const QString &key, const DesktopAlert &alert)
{
    // A single clock, started at the first keyed update, is shared by every instance.
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    DialogCall call;
    call.type = DialogCall::Type::Alert;
    call.title = alert.header;
    call.text = alert.text;
    call.alert = alert;
    call.alertKey = key;
    const qint64 now = clock.elapsed();
    // A new key is inserted with 0, so its first alert opens a window.
    qint64 &until = keyedUntil_[key];
    call.alertUpdated = now < until;
    // A window lasts at least 100 ms. For example, with durationMs 0, an update 50 ms later counts
    // as an update and pushes the end to 150 ms.
    until = now + qMax(100, alert.durationMs);
    if (!call.alertUpdated)
        ++alertWindows_;
    record(call);
}

int ScriptedDialogs::alertWindowsOpened() const
{
    return alertWindows_;
}

void ScriptedDialogs::showSplash(const QString &text)
{
    DialogCall call;
    call.type = DialogCall::Type::ShowSplash;
    call.text = text;
    splashVisible_ = true;
    splashText_ = text;
    record(call);
}

void ScriptedDialogs::hideSplash()
{
    DialogCall call;
    call.type = DialogCall::Type::HideSplash;
    splashVisible_ = false;
    record(call);
}

} // namespace ui
