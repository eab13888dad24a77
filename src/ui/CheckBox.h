#pragma once
// A check box. setChecked() changes the state and emits checkedChanged() only; click(),
// the user's action, toggles the state and then emits clicked() (the box's click event).
#include "ui/Control.h"

namespace ui {

class CheckBox : public Control {
    Q_OBJECT
    Q_PROPERTY(bool checked READ checked WRITE setChecked NOTIFY checkedChanged)
public:
    CheckBox(QObject *parent, const QString &name, const QString &caption = {}, bool checked = false);

    bool checked() const { return checked_; }
    void setChecked(bool checked);

    // Toggles the box and emits clicked() when enabled.
    void click() override;

signals:
    void checkedChanged(bool checked);

private:
    bool checked_ = false;
};

} // namespace ui
