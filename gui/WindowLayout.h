#pragma once
// What the main window remembers across starts, in the [window] section of the settings
// file (platform/Settings.h):
//
//   [window]
//   geometry=120,80,1200,650          the inside of the window (x, y, width, height)
//   maximized=0                       1 when it was maximised (geometry: its normal place)
//   splitter.splPages=180,220,240     the panes of each splitter, by the splitter's name
//   page.JvPageControl1=tsConfig      the page each page control showed, by their names
//
// Read once when the window is built, written when it closes; the rest of the file is kept.
#include <QList>
#include <QMap>
#include <QMargins>
#include <QRect>
#include <QString>

struct WindowLayout {
    QRect geometry; // null: nothing remembered
    bool maximized = false;
    QMap<QString, QList<int>> splitters;
    QMap<QString, QString> pages;

    static WindowLayout load(const QString &path);
    // The French reason on failure, empty on success.
    QString save(const QString &path) const;
};

// Where a window whose inside should be `wanted`, with `frame` around it, goes on a screen
// whose free area is `available`: no larger than the area (nor smaller than `minimum`), and
// moved into the area where it sticks out.
QRect FitOnScreen(const QRect &wanted, const QMargins &frame, const QRect &available, const QSize &minimum);
