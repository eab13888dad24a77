#include "ui/Edit.h"

namespace ui {

Edit::Edit(QObject *parent, const QString &name, const QString &text) : Control(parent, name), text_(text) {}

void Edit::setText(const QString &text)
{
    assign(this, text_, maxLength_ > 0 ? text.left(maxLength_) : text, &Edit::textChanged);
}

void Edit::setMaxLength(int maxLength)
{
    if (assign(this, maxLength_, qMax(0, maxLength), &Edit::maxLengthChanged) && maxLength_ > 0)
        setText(text_);
}

void Edit::setReadOnly(bool readOnly)
{
    assign(this, readOnly_, readOnly, &Edit::readOnlyChanged);
}

} // namespace ui
