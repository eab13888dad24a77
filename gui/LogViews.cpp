/*
 * Builds the main and debug log widgets, each a fixed-font text view bound to one of the shell's
 * memos and to the shared memo menu pmMemos; the two differ in their frame, their scroll bars and
 * how many blocks the view may hold.
 */
#include "LogViews.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "Binders.h"
#include "shell/Shell.h"

namespace {

QPlainTextEdit *logView(ui::Memo &memo, ui::PopupMenu &menu, int maxBlocks, QWidget *parent)
{
    // The view is named after its memo, always shows its vertical bar, and hands maxBlocks to
    // bind::memo together with the menu.
    auto *view = new QPlainTextEdit(parent);
    view->setObjectName(memo.name());
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    bind::memo(memo, view, &menu, maxBlocks);
    return view;
}

} // namespace

QWidget *createMainLog(shell::Shell &shell, QWidget *parent)
{
    auto *box = new QGroupBox(QStringLiteral("Journal"), parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(6, 4, 6, 6);
    // The memo keeps its last 500 lines when idle; the view never holds more than twice that.
    layout->addWidget(logView(shell.MainMemo, shell.pmMemos, 1000, box));
    return box;
}

QWidget *createDebugLog(shell::Shell &shell, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(shell.tsDebug.name());
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    // The debug log allows up to 5000 blocks and always shows a horizontal bar as well.
    QPlainTextEdit *view = logView(shell.MemoDebug, shell.pmMemos, 5000, page);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(view);
    return page;
}
