#pragma once
// Headless models of the main window's controls. The engine reads and writes these
// models; the window binds a widget to each one. Every property change emits its own
// "...Changed" signal, whatever caused it (the program or the user through the view).
//
// Events follow one rule:
//  - handlers named after a "Change" event (eIPfixeChange, jvSpinBLE_HChange) connect to
//    the property signal (textChanged, valueChanged): they run on every change;
//  - handlers named after a "Click" event connect to clicked(), which is emitted only by
//    click(), the user's action (or a program that clicks the control on purpose). Setting
//    a property, e.g. CheckBox::setChecked(), never runs the click handler: call it
//    explicitly where a handler must run.
#include "ui/Color.h"
#include <QObject>
#include <QString>

namespace ui {

class Control : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption NOTIFY captionChanged)
    Q_PROPERTY(QString hint READ hint WRITE setHint NOTIFY hintChanged)
    Q_PROPERTY(bool showHint READ showHint WRITE setShowHint NOTIFY showHintChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)
    Q_PROPERTY(int tag READ tag WRITE setTag NOTIFY tagChanged)
    Q_PROPERTY(ui::Color color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(ui::Color fontColor READ fontColor WRITE setFontColor NOTIFY fontColorChanged)

public:
    // `name` is the form name (objectName), `caption` the text shown on the control.
    explicit Control(QObject *parent = nullptr, const QString &name = {}, const QString &caption = {});

    QString name() const { return objectName(); }

    QString caption() const { return caption_; }
    void setCaption(const QString &caption);
    QString hint() const { return hint_; }
    void setHint(const QString &hint);
    bool showHint() const { return showHint_; }
    void setShowHint(bool show);
    // Whether the user can use the control: enabled, and not held by a running job.
    bool enabled() const { return enabled_ && !held_; }
    void setEnabled(bool enabled);
    // Held disabled while a job runs (one job at a time): enabled() is false meanwhile,
    // whatever setEnabled() says; what setEnabled() said comes back when it is let go.
    bool held() const { return held_; }
    // What setEnabled() said, whether a job holds the control or not (a job that runs
    // another one inside it, as a write runs its read-back, asks this).
    bool available() const { return enabled_; }
    void setHeld(bool held);
    bool visible() const { return visible_; }
    void setVisible(bool visible);
    int tag() const { return tag_; }
    void setTag(int tag);
    // Background colour; invalid means the view's default.
    Color color() const { return color_; }
    void setColor(const Color &color);
    // Text colour; invalid means the view's default.
    Color fontColor() const { return fontColor_; }
    void setFontColor(const Color &color);

    // The user clicks the control: emits clicked() when the control is enabled.
    virtual void click();

signals:
    void captionChanged(const QString &caption);
    void hintChanged(const QString &hint);
    void showHintChanged(bool show);
    void enabledChanged(bool enabled);
    void visibleChanged(bool visible);
    void tagChanged(int tag);
    void colorChanged(const ui::Color &color);
    void fontColorChanged(const ui::Color &color);
    void clicked();

protected:
    // Assigns and emits the change signal when the value differs; returns whether it did.
    template <typename Obj, typename T, typename Arg>
    static bool assign(Obj *obj, T &field, const T &value, void (Obj::*changed)(Arg))
    {
        if (field == value)
            return false;
        field = value;
        emit(obj->*changed)(field);
        return true;
    }

private:
    QString caption_;
    QString hint_;
    bool showHint_ = false;
    bool enabled_ = true;
    bool held_ = false;
    bool visible_ = true;
    int tag_ = 0;
    Color color_;
    Color fontColor_;
};

// A static text. Some labels act as buttons (lblAdvanced "Mode avancé"): click().
class Label : public Control {
    Q_OBJECT
public:
    using Control::Control;
};

// A push button: caption, enabled, visible, click().
class Button : public Control {
    Q_OBJECT
public:
    using Control::Control;
};

} // namespace ui
