#include "ui/ControlDump.h"

#include <QJsonArray>
#include <QMetaProperty>

#include "ui/Controls.h"

namespace ui {

namespace {

// Colours become their name string, and an invalid colour becomes JSON null. String lists become
// JSON arrays. Any other value goes through QJsonValue::fromVariant.
QJsonValue toJson(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Color>()) {
        const Color c = value.value<Color>();
        return c.isValid() ? QJsonValue(c.name()) : QJsonValue();
    }
    if (value.metaType() == QMetaType::fromType<QStringList>())
        return QJsonArray::fromStringList(value.toStringList());
    return QJsonValue::fromVariant(value);
}

bool isControl(const QObject *o)
{
    // Only these two model bases count. Other named QObjects under the root are left out of the
    // dump.
    return qobject_cast<const Control *>(o) || qobject_cast<const Timer *>(o);
}

} // namespace

QJsonObject dumpControl(const QObject *control)
{
    QJsonObject out;
    const QMetaObject *meta = control->metaObject();
    // Keeps the part after the last "::", so "ui::CheckBox" is written as "CheckBox".
    out.insert(QStringLiteral("class"),
               QString::fromLatin1(meta->className()).section(QStringLiteral("::"), -1));
    // Starts after QObject's own properties, so objectName is not repeated inside each entry (it
    // is already the entry's key).
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        out.insert(QString::fromLatin1(p.name()), toJson(p.read(control)));
    }
    // A secret's text never leaves the model: the dump says only whether there is one.
    if (auto *edit = qobject_cast<const Edit *>(control); edit && edit->secret())
        out.insert(QStringLiteral("text"), edit->text().isEmpty() ? QString() : QStringLiteral("***"));
    // Memo lines are not a property, so they are added here as an array with one string per stored
    // line.
    if (auto *memo = qobject_cast<const Memo *>(control))
        out.insert(QStringLiteral("lines"), QJsonArray::fromStringList(memo->lines()));
    if (auto *group = qobject_cast<const CheckGroup *>(control)) {
        QJsonArray checked;
        // Writes one boolean per item in index order, e.g. three items with only the second
        // checked give [false, true, false].
        for (int i = 0; i < group->count(); ++i)
            checked.append(group->isChecked(i));
        out.insert(QStringLiteral("checkedItems"), checked);
    }
    if (auto *grid = qobject_cast<const Grid *>(control)) {
        QJsonArray rows;
        for (const QStringList &row : grid->cells())
            rows.append(QJsonArray::fromStringList(row));
        out.insert(QStringLiteral("cells"), rows);
    }
    if (auto *pages = qobject_cast<const PageControl *>(control)) {
        QJsonArray names;
        // Writes each page's objectName, not its caption, in the PageControl's order.
        for (const TabSheet *page : pages->pages())
            names.append(page->objectName());
        out.insert(QStringLiteral("pages"), names);
    }
    if (auto *menu = qobject_cast<const PopupMenu *>(control)) {
        QJsonArray items;
        for (const MenuItem *item : menu->items())
            items.append(item->caption());
        out.insert(QStringLiteral("items"), items);
    }
    return out;
}

QJsonObject dumpControls(const QObject *root)
{
    QJsonObject out;
    // findChildren searches recursively by default, so controls nested at any depth are included.
    const QList<QObject *> children = root->findChildren<QObject *>();
    for (const QObject *child : children)
        if (isControl(child) && !child->objectName().isEmpty())
            out.insert(child->objectName(), dumpControl(child));
    return out;
}

} // namespace ui
