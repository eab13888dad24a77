/*
 * Implements the message shorthands on top of the abstract message(), plus two helpers.
 * defaultAnswer picks the button that an unanswered box returns, and buttonName gives a button's
 * display name.
 */
#include "ui/Dialogs.h"

namespace ui {

DialogButton Dialogs::information(const QString &text, const QString &title)
{
    // Information and error boxes always offer only Ok, with Ok as the default.
    return message({MessageKind::Information, title, text, DialogButton::Ok, DialogButton::Ok, false});
}

DialogButton Dialogs::warning(const QString &text, DialogButtons buttons, const QString &title)
{
    // The default is None, so the answer when nobody responds falls to the first button of
    // `buttons` (see defaultAnswer).
    return message({MessageKind::Warning, title, text, buttons, DialogButton::None, false});
}

DialogButton Dialogs::error(const QString &text, const QString &title)
{
    return message({MessageKind::Error, title, text, DialogButton::Ok, DialogButton::Ok, false});
}

DialogButton Dialogs::question(const QString &text, DialogButtons buttons, const QString &title)
{
    return message({MessageKind::Confirmation, title, text, buttons, DialogButton::None, false});
}

DialogButton defaultAnswer(const MessageRequest &request)
{
    // A default button counts only when it is one of the offered buttons; otherwise the search
    // below runs.
    if (request.defaultButton != DialogButton::None && request.buttons.testFlag(request.defaultButton))
        return request.defaultButton;
    // Scans the bits from 0x1 up to Close, so the lowest set flag wins. For example, Yes|No
    // (0x4|0x8) returns Yes, and No|Cancel returns Cancel (0x2).
    for (int bit = 1; bit <= int(DialogButton::Close); bit <<= 1)
        if (request.buttons.testFlag(DialogButton(bit)))
            return DialogButton(bit);
    // Reached only when `buttons` is empty.
    return DialogButton::Ok;
}

QString buttonName(DialogButton button)
{
    switch (button) {
    case DialogButton::None:
        return QStringLiteral("None");
    case DialogButton::Ok:
        return QStringLiteral("OK");
    case DialogButton::Cancel:
        return QStringLiteral("Cancel");
    case DialogButton::Yes:
        return QStringLiteral("Yes");
    case DialogButton::No:
        return QStringLiteral("No");
    case DialogButton::Abort:
        return QStringLiteral("Abort");
    case DialogButton::Retry:
        return QStringLiteral("Retry");
    case DialogButton::Ignore:
        return QStringLiteral("Ignore");
    case DialogButton::All:
        return QStringLiteral("All");
    case DialogButton::YesToAll:
        return QStringLiteral("YesToAll");
    case DialogButton::NoToAll:
        return QStringLiteral("NoToAll");
    case DialogButton::Close:
        return QStringLiteral("Close");
    }
    // Reached for values that match no single case, such as an OR of two buttons; these get an
    // empty name.
    return {};
}

} // namespace ui
