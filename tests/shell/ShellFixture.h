#pragma once
// A main window without widgets, with scripted dialogs, a fixed clock, its own log folder
// and the maker's programs simulated by a set of semaphore names.
#include <gtest/gtest.h>

#include "support/Printers.h"

#include <QSet>
#include <QTemporaryDir>

#include <memory>

#include "links/Tdm01.h"
#include "platform/Clock.h"
#include "shell/TfPrincipale.h"
#include "ui/ScriptedDialogs.h"

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(logDir.isValid());
        qputenv("READERDESK_LOG_DIR", logDir.path().toUtf8());
        Clock::setFixed(QDateTime(QDate(2024, 5, 6), QTime(14, 5, 9, 123)));
    }

    void TearDown() override
    {
        form.reset();
        Clock::reset();
        qunsetenv("READERDESK_LOG_DIR");
    }

    // The window as created, before its first Timer1 tick.
    TfPrincipale &create(const QStringList &arguments = {})
    {
        form = std::make_unique<TfPrincipale>(dm, dialogs, arguments);
        form->services.semaphoreExists = [this](const QString &name) { return semaphores.contains(name); };
        form->services.closeOtherProgram = [this](const QString &title, const QString &name) {
            closeRequests << title;
            return semaphores.contains(name) && closablePrograms.contains(title);
        };
        form->services.localAddress = [this] { return localAddress; };
        return *form;
    }

    // The window after its deferred initialisation.
    TfPrincipale &started(const QStringList &arguments = {})
    {
        create(arguments);
        form->Timer1.fire();
        return *form;
    }

    QString logPath(const QString &name) const { return logDir.filePath(name); }

    QTemporaryDir logDir;
    ui::ScriptedDialogs dialogs;
    Tdm01 dm;
    std::unique_ptr<TfPrincipale> form;
    QSet<QString> semaphores;
    QSet<QString> closablePrograms;
    QStringList closeRequests;
    QString localAddress = QStringLiteral("192.168.1.20");
};

// The lines of a text file ('\n' after each line).
QStringList fileLines(const QString &path);
