#include "PagePassage.h"

#include "MemoPage.h"
#include "tools/ToolsPanel.h"

QWidget *createPassagePage(tools::ToolsPanel &tools, QWidget *parent)
{
    return createMemoPage(tools.tsPassage, tools.mmoDegrade, parent);
}
