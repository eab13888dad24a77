/*
 * Interprets the command line and reads the settings file. ChooseStartMode takes a mode from a
 * single argument, testing the keywords in a fixed order. ReadSettingsFile turns each section of
 * the INI file into a list of values read under the keys 0, 1, 2 and so on.
 */
#include "shell/CommandLine.h"

#include "platform/IniFile.h"

StartModeChoice ChooseStartMode(const QStringList &arguments)
{
    StartModeChoice choice;
    if (arguments.size() != 1)
        return choice;
    const QString argument = arguments.first();
    const QString upper = argument.toUpper();
    // These are substring tests on the upper-cased text, so an argument such as "clientTECH"
    // matches CLIENT first and gives mode 1.
    if (upper.contains(QLatin1String("CLIENT"))) {
        choice.mode = 1;
        choice.logLine = QStringLiteral(" - mode client -");
    } else if (upper.contains(QLatin1String("TECH"))) {
        choice.mode = 2;
        choice.pointsAccess = true;
        choice.logLine = QStringLiteral(" - mode tech -");
    } else if (upper.contains(QLatin1String("RIVEVE"))) {
        choice.mode = 3;
        choice.expectedCentre = QStringLiteral("2962");
        choice.expectedAccessIndex = 1;
        choice.logLine = QStringLiteral(" - mode client RIVEVE -");
    } else {
        choice.settingsPath = argument;
    }
    return choice;
}

std::array<QStringList, 4> ReadSettingsFile(const QString &path,
                                            const std::function<void(const QString &)> &echo)
{
    std::array<QStringList, 4> lists;
    QString error;
    const IniFile ini = IniFile::load(path, &error);
    if (!error.isEmpty() && echo)
        echo(QStringLiteral("Erreur : ") + error);
    for (size_t s = 0; s < kSettingsSections.size(); ++s) {
        const QString section = QString::fromLatin1(kSettingsSections[s]);
        // Only the number of keys is used, and values are read under "0" to count-1: a section
        // with keys 0, 1 and 5 yields three values, the last one empty.
        const qsizetype count = ini.keys(section).size();
        for (qsizetype n = 0; n < count; ++n) {
            const QString key = QString::number(n);
            const QString value = ini.value(section, key, QString());
            lists[s] << value;
            if (echo)
                echo(QStringLiteral("\"%1#%2\" : ").arg(section, key) + value);
        }
    }
    return lists;
}
