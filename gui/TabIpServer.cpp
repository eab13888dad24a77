#include "TabIpServer.h"

#include "MemoPage.h"
#include "links/LinksPanel.h"

QWidget *createIpServerTab(links::LinksPanel &links, QWidget *parent)
{
    return createMemoPage(links.tsIpServer, links.mLogTCP, parent);
}
