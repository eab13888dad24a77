// The maker's other programs: the LED that shows them running, and closing their servers
// before a command that needs the readers for itself.
#include "shell/Shell.h"

namespace shell {

namespace {
const QString kOtherProgramsWarning = QStringLiteral("!!!!! Quittez tous les logiciels Orvel");
} // namespace

void Shell::TimerSRVTimer()
{
    TimerSRV.setEnabled(false);
    bool running = false;
    try {
        running =
            services.semaphoreExists && (services.semaphoreExists(QStringLiteral("SEMREZI11")) ||
                                         services.semaphoreExists(QStringLiteral("OVL_SEM_SRV_MESSAGE")));
    } catch (...) {
        running = false;
    }
    otherProgramsLed.setActive(running);
    otherProgramsLed.setVisible(running);
    // The first check comes 1 s after start, the next ones every 3 s.
    TimerSRV.setInterval(3000);
    TimerSRV.setEnabled(true);
}

void Shell::KillOtherServers()
{
    if (!cbSRV.checked() || !services.closeOtherProgram)
        return;
    bool closed = services.closeOtherProgram(QStringLiteral("REZI11"), QStringLiteral("SEMREZI11"));
    if (!closed)
        closed = services.closeOtherProgram(QStringLiteral("Serveur de messages"),
                                            QStringLiteral("OVL_SEM_SRV_MESSAGE"));
    if (closed) {
        LogMain(QStringLiteral("srv actif -> kill"));
        LogDebug(QStringLiteral("srv actif -> kill"));
    }
}

void Shell::WarnAboutOtherPrograms()
{
    // The maker's programs only get a warning here; nothing is closed.
    try {
        const auto exists = [this](const char *name) {
            return services.semaphoreExists && services.semaphoreExists(QString::fromLatin1(name));
        };
        if (exists("SEMREZI11") || exists("OVL_SEM_SERVICE") || exists("OVL_SEM_SRV_MESSAGE"))
            LogMain(kOtherProgramsWarning);
    } catch (...) {
    }
}

} // namespace shell
