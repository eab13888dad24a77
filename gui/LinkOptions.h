#pragma once
// The links' part of the "Options - Log" tab: protection and automatic resynchronisation,
// the frame log switches, response times and AutoAdjust, pings, the write pauses and the
// time-outs.
#include <QGroupBox>

namespace links {
class LinksPanel;
}

class LinkOptions : public QGroupBox {
    Q_OBJECT
public:
    LinkOptions(links::LinksPanel &links, QWidget *parent = nullptr);
};
