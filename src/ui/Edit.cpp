/*
 * One-line text field model. setText applies upper-casing and then the length limit. Turning
 * either option on reapplies it to the stored text.
 */
#include "ui/Edit.h"

namespace ui {

Edit::Edit(QObject *parent, const QString &name, const QString &text) : Control(parent, name), text_(text) {}

void Edit::setText(const QString &text)
{
    const QString cased = upperCase_ ? text.toUpper() : text;
    // Upper-cases first and then cuts, so with maxLength 3, "abcd" is stored as "ABC".
    assign(this, text_, maxLength_ > 0 ? cased.left(maxLength_) : cased, &Edit::textChanged);
}

void Edit::setMaxLength(int maxLength)
{
    // A negative limit is stored as 0 (no limit). Only a new positive limit re-cuts the current
    // text.
    if (assign(this, maxLength_, qMax(0, maxLength), &Edit::maxLengthChanged) && maxLength_ > 0)
        setText(text_);
}

void Edit::setUpperCase(bool upperCase)
{
    // Turning upper-case off leaves the stored text as it is; the earlier case is not restored.
    if (assign(this, upperCase_, upperCase, &Edit::upperCaseChanged) && upperCase_)
        setText(text_);
}

void Edit::setReadOnly(bool readOnly)
{
    assign(this, readOnly_, readOnly, &Edit::readOnlyChanged);
}

void Edit::setPlaceholder(const QString &placeholder)
{
    assign(this, placeholder_, placeholder, &Edit::placeholderChanged);
}

void Edit::setSecret(bool secret)
{
    assign(this, secret_, secret, &Edit::secretChanged);
}

} // namespace ui
