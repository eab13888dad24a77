// The inventory reader on arbitrary files: the readers of an accepted inventory are named
// again by the file written from their link fields; a refused one names its field. The CSV
// form of any records stays one line per reader plus its header.
#include <QJsonArray>
#include <QJsonDocument>

#include "FuzzCheck.h"
#include "fleet/Profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<fleet::Target> targets;
    QString error;
    const bool ok = fleet::ParseInventory(file, QStringLiteral("inventaire.json"), targets, &error);
    FUZZ_CHECK(ok == error.isEmpty());
    if (!ok) {
        FUZZ_CHECK(targets.isEmpty());
        FUZZ_CHECK(error.startsWith(QStringLiteral("inventaire.json")));
        return 0;
    }
    QList<QJsonObject> records;
    for (const fleet::Target &t : targets) {
        QJsonObject r = t.linkJson();
        if (!t.mac.isEmpty())
            r["mac"] = t.mac;
        records << r;
    }
    QList<fleet::Target> again;
    FUZZ_CHECK(fleet::ParseInventory(fleet::InventoryJson(records), QStringLiteral("x"), again, &error));
    FUZZ_CHECK(again.size() == targets.size());
    // The same readers (a serial port's COM number depends on whether it is present at the
    // time, which other programs change: the path names it).
    for (int i = 0; i < again.size(); ++i) {
        FUZZ_CHECK(again[i].isIp() == targets[i].isIp());
        FUZZ_CHECK(again[i].address == targets[i].address);
        FUZZ_CHECK(again[i].port == targets[i].port);
        FUZZ_CHECK(again[i].number == targets[i].number);
        FUZZ_CHECK(again[i].mac == targets[i].mac);
    }

    // The records of the file as they stand, in CSV.
    const QJsonArray readers = QJsonDocument::fromJson(file).object()["readers"].toArray();
    QList<QJsonObject> raw;
    for (const QJsonValue &v : readers)
        raw << v.toObject();
    const QByteArray csv = fleet::InventoryCsv(raw);
    FUZZ_CHECK(csv.endsWith('\n'));
    return 0;
}
