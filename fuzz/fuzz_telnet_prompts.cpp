// Fuzz target: what a module's setup menu prints, piece by piece, against the prompt
// matcher of the Telnet setup and its rules. Byte 0 gives the settings (network, serial,
// fixed), bytes 1 to 4 the new address, byte 5 the host bits; then pieces separated by
// 0xFF bytes.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QList>

#include "FuzzCheck.h"
#include "netsetup/TelnetScript.h"

using netsetup::PromptAnswer;
using netsetup::TelnetScript;
using netsetup::XportSettings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6)
        return 0;
    XportSettings s;
    s.network = data[0] & 1;
    s.serial = data[0] & 2;
    s.fixed = data[0] & 4;
    for (int i = 0; i < 4; ++i)
        s.octets[size_t(i)] = data[1 + i];
    s.hostBits = data[5] % 33;
    TelnetScript script;
    const QByteArray rest(reinterpret_cast<const char *>(data + 6), qsizetype(size - 6));
    for (const QByteArray &piece : rest.split(char(0xFF))) {
        const QString text = TelnetScript::NormaliseChunk(piece);
        // Each CR NUL pair of the piece loses its NUL (one pass: "\r\0\0" keeps one NUL).
        FUZZ_CHECK(text.size() == piece.size() - piece.count(QByteArrayView("\r\0", 2)));
        const bool network = s.network;
        const bool serial = s.serial;
        const PromptAnswer a = script.Answer(text, s);
        if (a.entry < 0) {
            FUZZ_CHECK(a.answer.isEmpty() && a.prompt.isEmpty() && !a.networkDone && !a.serialDone);
            for (const netsetup::TScript &e : script.entries())
                FUZZ_CHECK(!text.contains(e.Prompt));
            continue;
        }
        FUZZ_CHECK(a.entry < TelnetScript::kEntries);
        FUZZ_CHECK(text.contains(a.prompt));
        // The first prompt of the table that occurs is the one answered.
        for (int i = 0; i < a.entry; ++i)
            FUZZ_CHECK(!text.contains(script.entries()[size_t(i)].Prompt));
        FUZZ_CHECK(script.entries()[size_t(a.entry)].Reponse == a.answer);
        // What is typed: digits and carriage returns only.
        for (QChar c : a.answer)
            FUZZ_CHECK(c.isDigit() || c == u'\r');
        FUZZ_CHECK(!a.networkDone || (network && !s.network));
        FUZZ_CHECK(!a.serialDone || (serial && !s.serial));
        FUZZ_CHECK(s.network == (network && !a.networkDone));
    }
    return 0;
}
