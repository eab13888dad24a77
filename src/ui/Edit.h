#pragma once
// A one-line text field. textChanged() is the field's change event: it is emitted on every
// change of the text, typed or set by the program.
#include "ui/Control.h"

namespace ui {

class Edit : public Control {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength NOTIFY maxLengthChanged)
    Q_PROPERTY(bool readOnly READ readOnly WRITE setReadOnly NOTIFY readOnlyChanged)
    Q_PROPERTY(bool upperCase READ upperCase WRITE setUpperCase NOTIFY upperCaseChanged)
    Q_PROPERTY(QString placeholder READ placeholder WRITE setPlaceholder NOTIFY placeholderChanged)
    Q_PROPERTY(bool secret READ secret WRITE setSecret NOTIFY secretChanged)
public:
    Edit(QObject *parent, const QString &name, const QString &text = {});

    QString text() const { return text_; }
    // Cut to maxLength when one is set, upper-cased when upperCase is set.
    void setText(const QString &text);
    // 0: no limit.
    int maxLength() const { return maxLength_; }
    void setMaxLength(int maxLength);
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);
    bool upperCase() const { return upperCase_; }
    void setUpperCase(bool upperCase);
    // The grey text an empty field shows; never its value.
    QString placeholder() const { return placeholder_; }
    void setPlaceholder(const QString &placeholder);
    // The text is a secret (a password): the field shows dots, the state dump no text.
    bool secret() const { return secret_; }
    void setSecret(bool secret);

signals:
    void textChanged(const QString &text);
    void maxLengthChanged(int maxLength);
    void readOnlyChanged(bool readOnly);
    void upperCaseChanged(bool upperCase);
    void placeholderChanged(const QString &placeholder);
    void secretChanged(bool secret);

private:
    QString text_;
    int maxLength_ = 0;
    bool readOnly_ = false;
    bool upperCase_ = false;
    QString placeholder_;
    bool secret_ = false;
};

} // namespace ui
