#pragma once
// The single command-line argument: a mode keyword or the path of the settings file.
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

struct StartModeChoice {
    int mode = 0;
    QString expectedCentre;
    int expectedAccessIndex = 0;
    bool pointsAccess = false;
    // The main-log line announcing the mode (empty: none).
    QString logLine;
    // The settings file to read (empty: none).
    QString settingsPath;
};

// The sections of the settings file, in the order of their lists.
inline constexpr std::array<const char *, 4> kSettingsSections = {"GrosV4S", "GrosV4T", "MiniV4S", "MiniV4T"};

// Exactly one argument: upper-cased and searched for "CLIENT", then "TECH", then
// "RIVEVE"; anything else is the settings file's path. No argument or several: nothing.
StartModeChoice ChooseStartMode(const QStringList &arguments);

// Reads the four sections of the settings file; for each value read, `echo` gets the
// line "\"Section#n\" : value". A missing file or section gives empty lists; a file larger
// than IniFile::kLimit is not read, `echo` gets the "Erreur : ..." line saying so.
std::array<QStringList, 4> ReadSettingsFile(const QString &path,
                                            const std::function<void(const QString &)> &echo);
