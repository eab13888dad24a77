#pragma once
// The option boxes of the configuration word, described once: their form names, their
// captions before any readout, and the bit each one sets (its tag). The window creates the
// boxes from this table; readerctl write-config and version --json name the options by it.
#include <QString>

#include <array>

namespace config {

struct ConfigBit {
    const char *formName; // "cbCfg1" ... "cbCfg16"
    const char *caption;  // as designed, before a readout changes it
    int bit;              // bit of the configuration word (the box's tag)
};

// cbCfg12 and cbCfg13 have their bits crossed.
inline constexpr std::array<ConfigBit, 16> kConfigBits = {{
    {"cbCfg1", "Coupleur", 0},
    {"cbCfg2", "FMI", 1},
    {"cbCfg3", "Btn manuel", 2},
    {"cbCfg4", "LCD (minidin)", 3},
    {"cbCfg5", "MifareUL CB/1K", 4},
    {"cbCfg6", "tripode/eyes", 5},
    {"cbCfg7", "Emission retrait carte", 6},
    {"cbCfg8", "LCD (AA)", 7},
    {"cbCfg9", "Petite Antenne", 8},
    {"cbCfg10", "Relais 2 refus/clone", 9},
    {"cbCfg11", "Douche", 10},
    {"cbCfg12", "GPS", 12},
    {"cbCfg13", "Transfert codebarre", 11},
    {"cbCfg14", "Distributeur", 13},
    {"cbCfg15", "Mode dégradé", 14},
    {"cbCfg16", "avec log", 15},
}};

// The hint of a box: "bit 13 (2^12 = 0x1000)".
QString ConfigBitHint(int bit);

} // namespace config
