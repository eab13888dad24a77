/*
 * Keeps a QPlainTextEdit in step with a Memo model line by line. memo() sets up the view and
 * routes the model's append, trim, clear and reset signals to a MemoFollower, which edits the
 * document incrementally. Typed text flows back through viewEdited, which sets the model's whole
 * text while fromView_ is set, so the model's resulting reset or clear leaves the view alone.
 * empty_ records whether the view holds no line yet, so the first append does not leave an empty
 * first block. The optional context menu is rebuilt from a PopupMenu model each time it opens.
 */
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "Binders.h"
#include "ui/Controls.h"

namespace bind {

namespace {

// Follows one memo: the view holds the model's lines (its last `maxBlocks` at most).
class MemoFollower : public QObject {
public:
    // The follower is a child of the view, so it and its connections end with the view. The view
    // starts from the model's full text.
    MemoFollower(ui::Memo &model, QPlainTextEdit *view) : QObject(view), model_(model), view_(view)
    {
        view->document()->setUndoRedoEnabled(false);
        resetView();
    }

    // Typed text goes back to the model as a whole, without the model rewriting the view.
    void viewEdited()
    {
        // textChanged also fires for the follower's own appends and trims. Whenever the view then
        // equals the model's text, nothing is sent back.
        if (view_->isReadOnly() || view_->toPlainText() == model_.text())
            return;
        fromView_ = true;
        model_.setText(view_->toPlainText());
        fromView_ = false;
        empty_ = model_.isEmpty();
    }

    void resetView()
    {
        if (fromView_)
            return;
        view_->setPlainText(model_.text());
        empty_ = model_.isEmpty();
        scrollDown();
    }

    // A new block is opened only when the view already holds a line. For example, on an empty view
    // "a" fills the existing empty block, and a following "b" becomes a second block.
    void append(const QString &line)
    {
        QTextCursor cursor(view_->document());
        cursor.movePosition(QTextCursor::End);
        if (!empty_)
            cursor.insertBlock();
        cursor.insertText(line);
        empty_ = false;
        scrollDown();
    }

    // As many blocks as the view has beyond the model's lineCount() are cut from the top. For
    // example, with 105 blocks and 100 lines, the selection runs from the start to the start of
    // block 5, so blocks 0 to 4 go.
    void trimmed()
    {
        if (model_.isEmpty()) {
            clear();
            return;
        }
        const int excess = view_->document()->blockCount() - model_.lineCount();
        if (excess <= 0)
            return;
        QTextCursor cursor(view_->document());
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, excess);
        cursor.removeSelectedText();
        scrollDown();
    }

    // A clear caused by the user's own edit is ignored, since the view already shows it.
    void clear()
    {
        if (fromView_)
            return;
        view_->clear();
        empty_ = true;
    }

private:
    // Keeps the newest line in sight after every change.
    void scrollDown()
    {
        QScrollBar *bar = view_->verticalScrollBar();
        bar->setValue(bar->maximum());
    }

    ui::Memo &model_;
    QPlainTextEdit *view_;
    bool empty_ = true;
    bool fromView_ = false;
};

// The menu is rebuilt on each request from the items' current caption, visibility and enabled
// state. exec() blocks until the menu closes, so the stack-held QMenu and its actions live through
// any triggered click().
void showMenu(ui::PopupMenu &menu, QPlainTextEdit *view, const QPoint &at)
{
    QMenu popup(view);
    for (ui::MenuItem *item : menu.items()) {
        if (!item->visible())
            continue;
        if (item->isSeparator()) {
            popup.addSeparator();
            continue;
        }
        QAction *action = popup.addAction(item->caption());
        action->setEnabled(item->enabled());
        action->setObjectName(item->objectName());
        QObject::connect(action, &QAction::triggered, item, [item] { item->click(); });
    }
    popup.exec(view->viewport()->mapToGlobal(at));
}

} // namespace

// A maxBlocks of 0 gives no cap. With a cap, the view can hold fewer blocks than the model has
// lines, and trimmed() then finds no excess and leaves the view as it is.
void memo(ui::Memo &model, QPlainTextEdit *widget, ui::PopupMenu *menu, int maxBlocks)
{
    control(model, widget);
    widget->setReadOnly(model.readOnly());
    widget->setLineWrapMode(model.wordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    widget->setMaximumBlockCount(maxBlocks);
    auto *follower = new MemoFollower(model, widget);
    QObject::connect(&model, &ui::Memo::lineAppended, follower,
                     [follower](const QString &l) { follower->append(l); });
    QObject::connect(&model, &ui::Memo::trimmed, follower, [follower] { follower->trimmed(); });
    QObject::connect(&model, &ui::Memo::cleared, follower, [follower] { follower->clear(); });
    QObject::connect(&model, &ui::Memo::reset, follower, [follower] { follower->resetView(); });
    QObject::connect(&model, &ui::Memo::readOnlyChanged, widget, &QPlainTextEdit::setReadOnly);
    QObject::connect(&model, &ui::Memo::wordWrapChanged, widget, [widget](bool wrap) {
        widget->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    });
    QObject::connect(widget, &QPlainTextEdit::textChanged, follower, [follower] { follower->viewEdited(); });
    // Without a menu model the widget keeps its default context menu.
    if (menu) {
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(widget, &QWidget::customContextMenuRequested, menu,
                         [menu, widget](const QPoint &at) { showMenu(*menu, widget, at); });
    }
}

} // namespace bind
