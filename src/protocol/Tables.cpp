/*
 * Holds the protocol's lookup tables and their queries. Instruction codes sit in a code-sorted
 * table searched by halves. Status texts are scanned one by one. Message-type names are indexed by
 * their number. Lookups give an empty text or nullptr for unknown codes, except StatusMessage,
 * which falls back to the hex code.
 */
#include "protocol/Tables.h"

#include "protocol/Conversions.h"

#include <algorithm>
#include <array>

namespace {

using D = InsDirection;

// Sorted by code (FindIns searches it by halves).
constexpr std::array<InsInfo, 29> kIns = {{
    {0x01, "redémarrage du lecteur", "reboot the reader", D::Command},
    {0x11, "lecture mémoire carte", "read card memory", D::Command},
    {0x14, "notification du lecteur (ignorée)", "reader notification (ignored)", D::Event},
    {0x15, "lecture page version / configuration", "read a version or configuration page", D::Command},
    {0x16, "information de passage", "passage information (card presented)", D::Event},
    {0x17, "retrait carte", "card removed", D::Event},
    {0x18, "compteurs de sens (FMI)", "turnstile direction counters", D::Event},
    {0x1B, "identifiant lu (code barre)", "identifier read (bar code)", D::Event},
    {0x1C, "adresse MAC Bluetooth", "Bluetooth MAC address", D::Event},
    {0x20, "encodage carte Mifare", "encode a Mifare card", D::Command},
    {0x21, "désencodage carte", "de-encode a card", D::Command},
    {0x28, "lecture infos RF / horloge", "read RF information or the reader clock", D::Command},
    {0x34, "gâche", "door strike", D::Command},
    {0x35, "passage en bootloader", "switch to the bootloader", D::Command},
    {0x37, "bip", "beep", D::Command},
    {0x54, "listage", "listage (discovery)", D::Command},
    {0x55, "listage (2e forme)", "listage, second form", D::Command},
    {0x64, "carte présente ?", "card present?", D::Command},
    {0xA1, "écriture mémoire carte", "write card memory", D::Command},
    {0xA4, "notification du lecteur (ignorée)", "reader notification (ignored)", D::Event},
    {0xA6, "commande relayée à l'antenne active", "command relayed to the active antenna", D::Command},
    {0xA8, "mise à l'heure du lecteur", "set the reader clock", D::Command},
    {0xA9, "écriture configuration", "write configuration", D::Command},
    {0xAC, "infos de connexion / test écho", "connection information; echo test", D::Command},
    {0xC1, "commande afficheur", "display command", D::Command},
    {0xD0, "transfert firmware (chargement)", "firmware transfer (load)", D::Command},
    {0xD1, "transfert firmware (activation)", "firmware transfer (activate)", D::Command},
    {0xD7, "changement du numéro de lecteur", "set the reader number", D::Command},
    {0xE0, "synchronisation (nouvelle session)", "synchronisation (new protection session)", D::Command},
}};

// Pairs a reader error code with the text the reader's own messages use.
struct StatusText {
    quint8 code;
    const char *text;
};

// Scanned in order, so entry order does not matter. 0x53, the lost-session code, has no entry and
// reads as "code $53".
constexpr std::array<StatusText, 17> kStatus = {{
    {0x51, "mauvais checksum"},
    {0x52, "mauvais instruction"},
    {0x61, "erreur P1P2"},
    {0x62, "erreur P3"},
    {0x71, "carte absente"},
    {0x72, "mauvaise carte"},
    {0x73, "mauvais init"},
    {0x74, "erreur PIN"},
    {0x75, "erreur Eprom"},
    {0x76, "carte inconnue"},
    {0x77, "carte non vierge"},
    {0x78, "bad otp"},
    {0x81, "erreur protection carte"},
    {0x82, "commande incomplète"},
    {0x83, "mauvais checksum carte"},
    {0x84, "Eprom : not enough time to write"},
    {0x86, "Erreur coupleur"},
}};

// The position is the type number: 0 is "INS_EXT" and 11 is "GACHE". Every name is plain ASCII,
// read with fromLatin1.
constexpr std::array<const char *, kMessageTypeCount> kMessageTypes = {
    "INS_EXT",
    "INS_VIERGE",
    "INS_CLIENT",
    "INS_EMP",
    "INS_CARTE_INCONNU",
    "CARTE_PRESENTE",
    "ECRIRE",
    "LIRE",
    "LIRE_CREDIT_PTS",
    "ECRIRE_CREDIT_PTS",
    "RET_EMP",
    "GACHE",
    "CARTE_EMPLOYE",
    "rfu",
    "rfu",
    "rfu",
    "rfu",
    "rfu",
    "rfu",
    "rfu",
    "rfu",
    "rfu",
    "rfu",
    "rfu",
    "BEEP",
    "INS_CLIENT_V10",
    "INS_EXT_V10",
    "INS_CDB",
    "INS_CARTE_CONFIGURATION",
    "WELCOME",
    "BYE",
    "RET_CLIENT",
    "INS_CAPTEUR",
    "OUT_CAPTEUR",
    "WELCOME_2",
    "LOG",
    "VERSION_LECTEUR",
    "DATE_GACHE",
    "AFFICHEUR",
    "RESTART_CTRL",
    "STOP_CTRL",
    "rfu",
    "OFFLINE_MEMORY_INFO",
    "OFFLINE_MEMORY_USERRST",
    "OFFLINE_MEMORY_LOGRST",
    "OFFLINE_MEMORY_READITEMS",
    "RTC_READ",
    "RTC_SET",
    "COMMANDE_ENVELOPPE",
    "SET_CONFIG",
    "NOP",
};

} // namespace

QString StatusMessage(quint8 status)
{
    // Only these success codes are silent; 0x94 to 0x9E fall through to the "code $" text.
    switch (status) {
    case 0x90:
    case 0x91:
    case 0x92:
    case 0x93:
    case 0x9F:
        return {};
    default:
        break;
    }
    for (const StatusText &s : kStatus)
        if (s.code == status)
            return QString::fromUtf8(s.text);
    // HexByte pads to two digits: 0x05 gives "code $05".
    return QStringLiteral("code $") + HexByte(status);
}

QString MessageTypeName(int index)
{
    // The bounds check comes before the unsigned conversion, so negative indexes never reach the
    // array.
    if (index < 0 || index >= kMessageTypeCount)
        return {};
    return QString::fromLatin1(kMessageTypes[size_t(index)]);
}

std::span<const InsInfo> InsTable()
{
    return kIns;
}

const InsInfo *FindIns(quint8 code)
{
    // This search relies on kIns being sorted by code. For 0x38 it lands on 0x54, the codes
    // differ, and the result is nullptr.
    const auto it = std::lower_bound(kIns.begin(), kIns.end(), code,
                                     [](const InsInfo &info, quint8 c) { return info.code < c; });
    return it != kIns.end() && it->code == code ? &*it : nullptr;
}

QString InsMeaning(quint8 code)
{
    const InsInfo *info = FindIns(code);
    return info ? info->frenchText() : QString();
}
