/*
 * Builds the row of link controls from a links::LinksPanel: a refresh button, two LED-and-label
 * pairs, the address and number edits, three buttons and a response-time label. An event filter
 * turns a left-button release on each LED into a click on its model. The label beside each LED
 * only gets a pointing cursor and its binding here.
 */
#include "LinkControls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "Binders.h"
#include "BoundWidgets.h"
#include "LedWidget.h"
#include "links/LinksPanel.h"

namespace {

// A left click on the LED is a click on its model.
class LedClick : public QObject {
public:
    LedClick(QWidget *led, ui::Control &model) : QObject(led), model_(model)
    {
        // Parented to the LED, so the filter is destroyed with it.
        led->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            model_.click();
            // The release is consumed, so the LED widget does not also receive it.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    ui::Control &model_;
};

QWidget *led(ui::Led &model, ui::Label &caption, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *light = new LedWidget(model, box);
    light->setObjectName(model.name());
    light->setCursor(Qt::PointingHandCursor);
    bind::control(model, light);
    new LedClick(light, model);
    auto *label = new QLabel(box);
    label->setObjectName(caption.name());
    label->setCursor(Qt::PointingHandCursor);
    bind::label(caption, label);
    row->addWidget(light);
    row->addWidget(label);
    return box;
}

QLineEdit *edit(ui::Edit &model, int width, QWidget *parent)
{
    QLineEdit *e = bound::Edit(model, parent);
    // Fixed widths: 120 pixels for the reader address and 40 for the reader number.
    e->setFixedWidth(width);
    return e;
}

} // namespace

LinkControls::LinkControls(links::LinksPanel &links, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pLinks"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(bound::Button(links.bRefreshUSB, this));
    row->addWidget(led(links.comLed, links.lLectCOM, this));
    row->addWidget(led(links.ipLed, links.lLectIP, this));
    row->addWidget(edit(links.eAddrIpLect, 120, this));
    auto *number = new QLabel(QStringLiteral("N°"), this);
    row->addWidget(number);
    row->addWidget(edit(links.eNumLect, 40, this));
    row->addWidget(bound::Button(links.bSynchro, this));
    row->addWidget(bound::Button(links.connectReader, this));
    row->addWidget(bound::Button(links.connectAntenna, this));
    auto *chrono = new QLabel(this);
    chrono->setObjectName(links.lChrono.name());
    // Keeps at least 60 pixels for the response time, whatever its text.
    chrono->setMinimumWidth(60);
    bind::label(links.lChrono, chrono);
    row->addWidget(chrono);
}
