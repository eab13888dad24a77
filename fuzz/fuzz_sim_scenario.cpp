// Fuzz target: scenario files of the virtual reader (written by hand by whoever sets up a
// test bench): a scenario is accepted, or refused with the file named; an accepted one has
// at most 128 readers.
#include "FuzzCheck.h"
#include "sim/host/Scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const std::optional<sim::Scenario> scenario =
        sim::Scenario::parse(text, QStringLiteral("banc.json"), &error);
    if (!scenario) {
        FUZZ_CHECK(error.startsWith(QStringLiteral("banc.json")));
        return 0;
    }
    FUZZ_CHECK(scenario->readers.size() <= 128);
    return 0;
}
