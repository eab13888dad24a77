// The inventory's CSV export: a cell that a spreadsheet would take for a formula, or whose
// control characters would cut or shift the row, is kept as the text it is.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "fleet/Profile.h"
#include "fleet/Target.h"

namespace {

TEST(InventoryCsv, CellsAreQuotedAndFormulasDisarmed)
{
    const struct {
        const char *version; // what a reader sent as its version text
        const char *cell;    // the cell written
    } cases[] = {
        {"Reader V5.74", "Reader V5.74"},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1", "'+1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tV5", "\"'\tV5\""},
        {"\rV5", "\"'\rV5\""},
        {"V5\rfin", "\"V5\rfin\""},
        {"V5\nfin", "\"V5\nfin\""},
        {"V5\x1B[31m", "\"V5\x1B[31m\""},
        {"a;b", "\"a;b\""},
    };
    for (const auto &c : cases) {
        QJsonObject r;
        r["link"] = "ip";
        r["version"] = QString::fromUtf8(c.version);
        const QString csv = QString::fromUtf8(fleet::InventoryCsv({r}));
        const qsizetype header = csv.indexOf(u'\n');
        const QStringList columns = csv.left(header).split(u';');
        const qsizetype versionColumn = columns.indexOf(QStringLiteral("version"));
        ASSERT_GE(versionColumn, 0);
        // The row holds the expected cell, after the cells before it (all empty but the link).
        const QString row = csv.mid(header + 1);
        QString expected = QStringLiteral("ip") + QString(int(versionColumn) - 1, u';') + u';' + QString::fromUtf8(c.cell);
        EXPECT_TRUE(row.startsWith(expected)) << c.version << "\n" << row.toStdString();
    }
}

// A serial reader of an inventory or a backup names its port by path: only a serial device
// is opened, never a file or a folder that happens to be there.
TEST(InventoryFile, APortMustBeASerialDevice)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto parse = [](const QString &port, QString *error) {
        const QJsonArray entries{QJsonObject{{"link", "serial"}, {"port", port}, {"number", 1}}};
        QList<fleet::Target> targets;
        const bool ok = fleet::ParseInventory(QJsonDocument(QJsonObject{{"readers", entries}}).toJson(),
                                              QStringLiteral("site.json"), targets, error);
        return ok ? targets.size() : -1;
    };
    QString error;
    for (const QString &notSerial : {QStringLiteral("/etc/passwd"), dir.path(), QStringLiteral("/dev/null")}) {
        EXPECT_EQ(parse(notSerial, &error), -1) << notSerial.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("« %1 » n'est pas un port série").arg(notSerial)))
            << error.toStdString();
    }
    // A port absent now (unplugged) is kept: its reader fails later, the others are read.
    EXPECT_EQ(parse(QStringLiteral("/dev/ttyUSB-absent"), &error), 1) << error.toStdString();
}

// The fleet's files name the site's readers and addresses: readable by the user alone,
// whatever the umask.
TEST(FleetFiles, WrittenForTheUserAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("inventaire.json"));
    const mode_t before = umask(022);
    QString error;
    const bool written = fleet::WriteFileAtomically(path, "{}", &error);
    umask(before);
    ASSERT_TRUE(written) << error.toStdString();
    EXPECT_EQ(QFile(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_TRUE(QFile(path).permissions() & QFileDevice::ReadOwner);
}

} // namespace
