#pragma once
// The "Passage" page of the lower page control: the log of the offline passages.
class QWidget;

namespace tools {
class ToolsPanel;
}

QWidget *createPassagePage(tools::ToolsPanel &tools, QWidget *parent);
