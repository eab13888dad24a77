#pragma once
// Dialogs answered from a queue of scripted answers, for tests and the command-line tool.
// Every call is recorded (what was asked and what was answered) for assertions; the last
// kKeptCalls of them are kept, so that a long run (readerctl card watch raises an alert per
// card event) does not grow without end.
//
// Each question (message box, input box or query, file dialog) takes the next answer of
// the queue; when the queue is empty it gets the default answer:
//   message box   the default button (else the first button)
//   input box     the proposed text (as OK)
//   input query   the proposed text (as OK)
//   file dialogs  Cancel
//   progress      runs until its position reaches the maximum, one step per poll
// An answer that does not fit the question is noted in mismatches() and the default is
// used instead. Cancel fits every question. A progress answer is taken only by
// showProgress() (and showProgress() takes nothing else).
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "ui/Dialogs.h"
#include "ui/KeyedAlerts.h"

namespace ui {

struct ScriptedAnswer {
    enum class Kind { Button, Text, Cancel, ProgressPolls };
    Kind kind = Kind::Cancel;
    DialogButton button = DialogButton::None;
    QString text;
    int polls = 0;

    static ScriptedAnswer withButton(DialogButton button) { return {Kind::Button, button, {}, 0}; }
    // The text typed in an input box, or the path chosen in a file dialog.
    static ScriptedAnswer withText(const QString &text) { return {Kind::Text, DialogButton::None, text, 0}; }
    static ScriptedAnswer cancel() { return {Kind::Cancel, DialogButton::None, {}, 0}; }
    // The next progress dialog is cancelled at the given poll (1 = the first poll).
    static ScriptedAnswer cancelProgressAt(int poll)
    {
        return {Kind::ProgressPolls, DialogButton::None, {}, poll};
    }
};

struct DialogCall {
    enum class Type {
        Message,
        InputBox,
        InputQuery,
        OpenFile,
        SaveFile,
        ShowProgress,
        CloseProgress,
        Alert,
        ShowSplash,
        HideSplash
    };
    Type type = Type::Message;
    QString title;       // box/dialog title, progress caption, alert header
    QString text;        // message text, input prompt, progress text, alert text, splash text
    QString defaultText; // proposed input text, initial file path
    MessageRequest message;
    FileRequest file;
    ProgressRequest progress;
    DesktopAlert alert;
    // An alert of a key (KeyedAlerts): its key, and whether it updated the window of that
    // key still shown instead of opening one.
    QString alertKey;
    bool alertUpdated = false;
    QString answer; // the button name, the text returned, or "<cancel>"
};

class ScriptedDialogs : public Dialogs, public KeyedAlerts {
public:
    ScriptedDialogs() = default;

    void push(const ScriptedAnswer &answer) { answers_.push_back(answer); }
    ScriptedDialogs &answer(DialogButton button);
    ScriptedDialogs &answer(const QString &text);
    ScriptedDialogs &answerCancel();
    int pendingAnswers() const { return int(answers_.size()); }

    static constexpr size_t kKeptCalls = 4096;
    const std::deque<DialogCall> &calls() const { return calls_; }
    std::vector<DialogCall> calls(DialogCall::Type type) const;
    int count(DialogCall::Type type) const;
    // The last call of that type, or nullptr.
    const DialogCall *last(DialogCall::Type type) const;
    void clearCalls()
    {
        calls_.clear();
        alertWindows_ = 0;
    }
    const QStringList &mismatches() const { return mismatches_; }

    bool splashVisible() const { return splashVisible_; }
    QString splashText() const { return splashText_; }
    bool progressVisible() const { return progressVisible_; }
    int progressPosition() const { return progressPosition_; }

    // Called after each call is recorded (the command-line tool prints them).
    std::function<void(const DialogCall &)> onCall;

    DialogButton message(const MessageRequest &request) override;
    QString inputBox(const QString &title, const QString &prompt, const QString &defaultText) override;
    std::optional<QString> inputQuery(const QString &title, const QString &prompt,
                                      const QString &defaultText) override;
    std::optional<QString> openFile(const FileRequest &request) override;
    std::optional<QString> saveFile(const FileRequest &request) override;
    void showProgress(const ProgressRequest &request) override;
    bool progressRunning() override;
    void closeProgress() override;
    void alert(const DesktopAlert &alert) override;
    void updateAlert(const QString &key, const DesktopAlert &alert) override;
    // The alert windows opened (the alerts that updated one in place are not counted).
    int alertWindowsOpened() const;
    void showSplash(const QString &text) override;
    void hideSplash() override;

private:
    std::optional<ScriptedAnswer> take();
    std::optional<QString> askText(DialogCall::Type type, const QString &title, const QString &prompt,
                                   const QString &defaultText);
    void record(DialogCall call);
    std::optional<QString> fileAnswer(DialogCall::Type type, const FileRequest &request);
    void mismatch(const DialogCall &call, const ScriptedAnswer &answer);

    std::deque<ScriptedAnswer> answers_;
    std::deque<DialogCall> calls_;
    // When the window of each alert key closes (milliseconds of a monotonic clock).
    std::map<QString, qint64> keyedUntil_;
    int alertWindows_ = 0;
    QStringList mismatches_;
    bool splashVisible_ = false;
    QString splashText_;
    bool progressVisible_ = false;
    int progressPosition_ = 0;
    int progressMaximum_ = 0;
    int progressPolls_ = 0;
    int progressCancelAt_ = 0;
    bool progressCancelled_ = false;
};

} // namespace ui
