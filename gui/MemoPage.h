#pragma once
// A page named after its tab that shows one log of its own; `extra` (optional) goes beside
// the log's view.
class QLayout;
class QWidget;

namespace ui {
class Memo;
class TabSheet;
} // namespace ui

QWidget *createMemoPage(ui::TabSheet &tab, ui::Memo &memo, QWidget *parent, QLayout *extra = nullptr);
