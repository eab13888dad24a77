// The inventory's CSV export: a cell that a spreadsheet would take for a formula, or whose
// control characters would cut or shift the row, is kept as the text it is.
#include <gtest/gtest.h>

#include <QJsonObject>

#include "fleet/Profile.h"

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

} // namespace
