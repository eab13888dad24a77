#pragma once
// Everything that asks the user or pops up. The engine calls this interface and never
// a widget: the window implements it with Qt (QtDialogs), tests and the command-line tool
// with scripted answers (ScriptedDialogs).
#include "ui/Color.h"
#include <QFlags>
#include <QString>

#include <optional>

namespace ui {

enum class DialogButton {
    None = 0,
    Ok = 0x1,
    Cancel = 0x2,
    Yes = 0x4,
    No = 0x8,
    Abort = 0x10,
    Retry = 0x20,
    Ignore = 0x40,
    All = 0x80,
    YesToAll = 0x100,
    NoToAll = 0x200,
    Close = 0x400,
};
Q_DECLARE_FLAGS(DialogButtons, DialogButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(DialogButtons)

enum class MessageKind { Information, Warning, Error, Confirmation, Custom };

struct MessageRequest {
    MessageKind kind = MessageKind::Information;
    QString title; // empty: the application's title
    QString text;
    DialogButtons buttons = DialogButton::Ok;
    DialogButton defaultButton = DialogButton::None; // None: the first of `buttons`
    bool richText = false;                           // text is HTML
};

struct FileRequest {
    QString title;
    QString initialPath; // folder or proposed file
    QString filter;      // "Firmware Orvel (*.fovl);;Tous (*)"
    QString defaultSuffix;
    QString acceptLabel; // empty: the dialog's own caption
};

// A progress dialog that advances by itself: position +1 every intervalMs until maximum.
struct ProgressRequest {
    QString caption;
    QString text;
    int maximum = 100;
    int intervalMs = 200;
    bool cancelButton = true;
};

enum class AlertPosition { BottomRight, CenterActiveWindow };

// A short non-modal notice that closes itself.
struct DesktopAlert {
    QString header;
    QString text;
    Color color; // gradient from this colour to the window background
    int durationMs = 2000;
    AlertPosition position = AlertPosition::BottomRight;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A modal message box; returns the button pressed (the default button when the box
    // is closed another way, or Cancel when it has one).
    virtual DialogButton message(const MessageRequest &request) = 0;

    // An input box: returns the text entered; Cancel returns `defaultText` unchanged.
    virtual QString inputBox(const QString &title, const QString &prompt, const QString &defaultText) = 0;
    // An input query: the text entered, or nothing on Cancel.
    virtual std::optional<QString> inputQuery(const QString &title, const QString &prompt,
                                              const QString &defaultText) = 0;

    // File dialogs: the chosen path, or nothing on Cancel.
    virtual std::optional<QString> openFile(const FileRequest &request) = 0;
    virtual std::optional<QString> saveFile(const FileRequest &request) = 0;

    // Progress dialog (one at a time). progressRunning() is polled by the caller: false
    // once the user cancelled, the position reached the maximum, or it was closed.
    virtual void showProgress(const ProgressRequest &request) = 0;
    virtual bool progressRunning() = 0;
    virtual void closeProgress() = 0;

    virtual void alert(const DesktopAlert &alert) = 0;

    // A small window showing one line of text while a long operation runs; showing it
    // again replaces the text.
    virtual void showSplash(const QString &text) = 0;
    virtual void hideSplash() = 0;

    // Shorthands.
    DialogButton information(const QString &text, const QString &title = {});
    DialogButton warning(const QString &text, DialogButtons buttons = DialogButton::Ok,
                         const QString &title = {});
    DialogButton error(const QString &text, const QString &title = {});
    DialogButton question(const QString &text, DialogButtons buttons = DialogButton::Yes | DialogButton::No,
                          const QString &title = {});
};

// The button a box returns when nobody answers: the default button, else the first.
DialogButton defaultAnswer(const MessageRequest &request);
QString buttonName(DialogButton button);

} // namespace ui
