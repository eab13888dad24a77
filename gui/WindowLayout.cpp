/*
 * Reads and writes the window's remembered layout as keys of one ini section, and fits a window
 * rectangle onto a screen. Loading skips every value that does not parse, so a damaged entry gives
 * the default instead of an error. Saving passes the existing file bytes and the new entries to
 * IniFile::withSection and writes the result atomically with owner-only access. Number lists are
 * read by numbers() and written by joined().
 */
#include "WindowLayout.h"

#include <QDir>
#include <QFileInfo>

#include "platform/IniFile.h"
#include "platform/UserFiles.h"

namespace {

// Splitter and page keys carry these prefixes: load strips them and save adds them back.
const QString kSection = QStringLiteral("window");
const QString kSplitter = QStringLiteral("splitter.");
const QString kPage = QStringLiteral("page.");

// "1,2,3"; empty when an item is not a whole number.
QList<int> numbers(const QString &text)
{
    // A single bad item empties the whole list, so "1, 2,x" gives an empty list. An empty text
    // splits into one empty item, which fails toInt, so it also gives an empty list.
    QList<int> out;
    for (const QString &item : text.split(u',')) {
        bool ok = false;
        out << item.trimmed().toInt(&ok);
        if (!ok)
            return {};
    }
    return out;
}

// An empty list gives an empty string, which numbers() reads back as empty.
QString joined(const QList<int> &values)
{
    QStringList items;
    for (int v : values)
        items << QString::number(v);
    return items.join(u',');
}

} // namespace

WindowLayout WindowLayout::load(const QString &path)
{
    const IniFile ini = IniFile::load(path);
    WindowLayout layout;
    const QList<int> g = numbers(ini.value(kSection, QStringLiteral("geometry"), QString()));
    // The geometry is kept only with exactly four numbers and a positive width and height;
    // otherwise it stays null. For example, "10,20,0,300" is dropped.
    if (g.size() == 4 && g[2] > 0 && g[3] > 0)
        layout.geometry = QRect(g[0], g[1], g[2], g[3]);
    // Only the text "1" counts as maximised; a missing key or any other value gives false.
    layout.maximized = ini.value(kSection, QStringLiteral("maximized"), QString()).trimmed() == QLatin1String("1");
    for (const QString &key : ini.keys(kSection)) {
        const QString value = ini.value(kSection, key, QString()).trimmed();
        // The prefix matches without regard to case, but the rest of the key is kept as written,
        // so "Splitter.splPages" gives the name "splPages". If two keys yield the same name,
        // QMap::insert keeps the one read last.
        if (key.startsWith(kSplitter, Qt::CaseInsensitive)) {
            const QList<int> sizes = numbers(value);
            // A splitter whose list does not parse is left out.
            if (!sizes.isEmpty())
                layout.splitters.insert(key.mid(kSplitter.size()), sizes);
        } else if (key.startsWith(kPage, Qt::CaseInsensitive) && !value.isEmpty()) {
            layout.pages.insert(key.mid(kPage.size()), value);
        }
    }
    return layout;
}

QString WindowLayout::save(const QString &path) const
{
    QList<QPair<QString, QString>> entries;
    // A null geometry writes no geometry key, but maximized is always written.
    if (!geometry.isNull())
        entries.append({QStringLiteral("geometry"),
                        joined({geometry.x(), geometry.y(), geometry.width(), geometry.height()})});
    entries.append({QStringLiteral("maximized"), maximized ? QStringLiteral("1") : QStringLiteral("0")});
    // QMap iterates in key order, so the entries are written sorted by name.
    for (auto it = splitters.begin(); it != splitters.end(); ++it)
        entries.append({kSplitter + it.key(), joined(it.value())});
    for (auto it = pages.begin(); it != pages.end(); ++it)
        entries.append({kPage + it.key(), it.value()});

    QByteArray bytes;
    // An existing file is read first, up to IniFile::kLimit, so that withSection can keep its
    // other contents; a failed read returns its error without writing anything. For a new file,
    // its folder is created first.
    if (QFileInfo::exists(path)) {
        const LimitedRead read = ReadLimitedFile(path, IniFile::kLimit);
        if (!read.bytes)
            return read.error;
        bytes = *read.bytes;
    } else if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return QStringLiteral("le dossier de « %1 » ne peut pas être créé").arg(QDir::toNativeSeparators(path));
    }
    // The file may hold the protection key: readable by the user alone.
    return SaveFileAtomically(path, IniFile::withSection(bytes, kSection, entries), FileAccess::OwnerOnly);
}

QRect FitOnScreen(const QRect &wanted, const QMargins &frame, const QRect &available, const QSize &minimum)
{
    // The size is shrunk to the room, which is the available area minus the frame, but never below
    // minimum; then the position is clamped into the room. Example: with the room from 0,0 to
    // 1919,1039 and wanted 1800,100 at 400 by 300, left becomes min(1800, 1919-400+1) = 1520 and
    // top stays 100. When minimum is larger than the room, room.left wins, so the window sticks
    // out to the right.
    const QRect room = available.marginsRemoved(frame);
    QRect r = wanted;
    r.setWidth(qMax(minimum.width(), qMin(r.width(), room.width())));
    r.setHeight(qMax(minimum.height(), qMin(r.height(), room.height())));
    r.moveLeft(qMax(room.left(), qMin(r.left(), room.right() - r.width() + 1)));
    r.moveTop(qMax(room.top(), qMin(r.top(), room.bottom() - r.height() + 1)));
    return r;
}
