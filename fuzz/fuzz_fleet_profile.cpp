// The profile reader on arbitrary files: a profile is accepted or refused with the field
// named; an accepted one is a profile again once written out and read back, compares equal
// with a reader whose record it is, and its comparison with a record never fails.
#include <QJsonDocument>

#include "FuzzCheck.h"
#include "fleet/Profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const std::optional<QJsonObject> profile = fleet::ParseProfile(file, QStringLiteral("profil.json"), &error);
    FUZZ_CHECK(profile.has_value() == error.isEmpty());
    if (!profile) {
        FUZZ_CHECK(error.startsWith(QStringLiteral("profil.json : ")));
        return 0;
    }
    const QByteArray again = QJsonDocument(*profile).toJson();
    QString againError;
    const std::optional<QJsonObject> reread = fleet::ParseProfile(again, QStringLiteral("profil.json"), &againError);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(*reread == *profile);
    // The profile as a reader's record: nothing differs from itself.
    FUZZ_CHECK(fleet::Compare(*profile, *profile).isEmpty());
    QString why;
    fleet::Fits(*profile, *profile, &why);
    for (const fleet::Difference &d : fleet::Compare(QJsonObject{{"kind", "gros"}}, *profile))
        FUZZ_CHECK(!fleet::DescribeDifference(d).isEmpty());
    return 0;
}
