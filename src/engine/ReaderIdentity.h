#pragma once
// What the tool knows about the reader last analysed: its version text, kind and firmware
// build, decided from the version text of configuration page 0 (or the product text of a
// USB reader). The window's captions that change with kind and build are decided here too.
#include <QString>
#include <QStringList>

enum ReaderKind : int {
    KIND_UNKNOWN = -1,
    KIND_MINI = 0,
    KIND_GROS = 1,
    KIND_GROS_AA = 2,
    KIND_ANTENNE = 3,
    KIND_MINI_AUTONOME = 4
};

struct ReaderIdentity {
    // The version text as analysed: the text, "[text]" after a bootloader, "(inconnu)" for
    // an empty answer, with " (non identifié)" appended when no kind matched.
    QString version;
    // The last page-0 text exactly as received.
    QString rawVersion;
    int build = 0;
    // The build of the reader last analysed when it is an active antenna, else 0.
    int antennaBuild = 0;
    int kind = KIND_UNKNOWN;
};

// "mini", "gros", "gros/aa", "antenne active", "mini autonome"; "inconnu" otherwise.
QString KindName(int kind);

// The reader is in its bootloader: its version text contains "boot" in any case.
bool IsBootloaderVersion(const QString &version);

// The number formed by all the digits of the text, in order; 500 when they do not form a
// valid number (no digit, or too many).
int BuildFromText(const QString &text);

struct KindRule {
    const char *key;       // looked for in the lower-cased version text
    const char *debugLine; // "Type: ..."
    int kind;
    int buildBonus;
};

// The first rule whose key occurs in the lower-cased version, or nullptr.
const KindRule *MatchKind(const QString &version);

// Analyses a version text into `identity` (the analysis of AnalyseVersion without the
// window) and returns the debug lines it writes, in order: the "Type: ..." line when the text
// was analysed for its kind, then "-Build:" + build + " - " + version.
QStringList AnalyseIdentity(ReaderIdentity &identity, const QString &text);

// Captions of the option boxes that change with kind and build.
struct OptionCaptions {
    QString cbLocation; // "Location" / "Encodage mifare"
    QString cbCfg3;     // "Btn manuel" / "Bluetooth"
    QString cbCfg14;    // "Distributeur" / "Mode squash"
    QString cbCfg6;     // "Eyes" / "125Khz"
};
OptionCaptions CaptionsFor(int kind, int build);
