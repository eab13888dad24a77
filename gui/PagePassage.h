#pragma once
// The "Passage" page of the lower page control: the offline passages and the reader clock.
class QWidget;

namespace tools {
class ToolsPanel;
}

QWidget *createPassagePage(tools::ToolsPanel &tools, QWidget *parent);
