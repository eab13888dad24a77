// The campaign state reader on arbitrary files (a state file left by an earlier run, edited
// or damaged): it is accepted or refused with the file named; an accepted one keeps only
// entries with a result, and reads back the same once written out.
#include <QJsonDocument>

#include "FuzzCheck.h"
#include "fleet/Campaign.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString name = QStringLiteral("site.firmware-etat.json");
    fleet::CampaignState state;
    QString error;
    const bool accepted = fleet::ParseCampaignState(file, name, state, &error);
    FUZZ_CHECK(accepted == error.isEmpty());
    if (!accepted) {
        FUZZ_CHECK(error.startsWith(name + QStringLiteral(" : ")));
        FUZZ_CHECK(state.readers.isEmpty());
        return 0;
    }
    for (auto it = state.readers.begin(); it != state.readers.end(); ++it) {
        FUZZ_CHECK(it.value()["result"].isString());
        state.done(it.key());
    }
    // Written as the campaign writes it, it reads back the same.
    QJsonObject readers;
    for (auto it = state.readers.begin(); it != state.readers.end(); ++it)
        readers[it.key()] = it.value();
    const QJsonObject o{{"package", state.package}, {"sha256", state.sha256}, {"readers", readers}};
    fleet::CampaignState again;
    FUZZ_CHECK(fleet::ParseCampaignState(QJsonDocument(o).toJson(), name, again, &error));
    FUZZ_CHECK(again.package == state.package && again.sha256 == state.sha256);
    FUZZ_CHECK(again.readers == state.readers);
    return 0;
}
