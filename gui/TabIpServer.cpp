#include "TabIpServer.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "BoundWidgets.h"
#include "MemoPage.h"
#include "links/LinksPanel.h"

// Builds the IP server page by passing an empty control column to createMemoPage and then filling
// it with the server switch, its address and three command buttons. The controls are parented to
// the page that the call returns.
QWidget *createIpServerTab(links::LinksPanel &links, QWidget *parent)
{
    // The server's switch and its three commands beside the log.
    auto *controls = new QVBoxLayout;
    QWidget *page = createMemoPage(links.tsIpServer, links.mLogTCP, parent, controls);
    controls->addWidget(bound::CheckBox(links.cbTCPSrv, page));
    controls->addWidget(bound::Edit(links.eTCPSrvAddress, page));
    // The buttons are added in the order of the list.
    for (ui::Button *b : {&links.btnTCPBip, &links.btnTCPGache, &links.btnTCPInfoCarte})
        controls->addWidget(bound::Button(*b, page));
    controls->addStretch(1);
    return page;
}
