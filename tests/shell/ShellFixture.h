#pragma once
// A main window without widgets, with scripted dialogs, a fixed clock, its own log folder
// and the maker's programs simulated by a set of semaphore names.
#include <gtest/gtest.h>

#include "support/Printers.h"

#include <QSet>
#include <QTemporaryDir>

#include <memory>

#include "platform/Clock.h"
#include "shell/Tool.h"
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
        form = nullptr;
        tool.reset();
        Clock::reset();
        qunsetenv("READERDESK_LOG_DIR");
    }

    // The window as created, before its first Timer1 tick.
    TfPrincipale &create(const QStringList &arguments = {})
    {
        ToolOptions options;
        options.arguments = arguments;
        options.initialise = false;
        tool = std::make_unique<Tool>(dialogs, options);
        form = &tool->form;
        form->shell.services.semaphoreExists = [this](const QString &name) {
            return semaphores.contains(name);
        };
        form->shell.services.closeOtherProgram = [this](const QString &title, const QString &name) {
            closeRequests << title;
            return semaphores.contains(name) && closablePrograms.contains(title);
        };
        form->shell.services.localAddress = [this] { return localAddress; };
        return *form;
    }

    // The window after its deferred initialisation.
    TfPrincipale &started(const QStringList &arguments = {})
    {
        create(arguments);
        form->shell.formTimer.fire();
        return *form;
    }

    QString logPath(const QString &name) const { return logDir.filePath(name); }

    QTemporaryDir logDir;
    ui::ScriptedDialogs dialogs;
    std::unique_ptr<Tool> tool;
    TfPrincipale *form = nullptr;
    QSet<QString> semaphores;
    QSet<QString> closablePrograms;
    QStringList closeRequests;
    QString localAddress = QStringLiteral("192.168.1.20");
};

// The lines of a text file ('\n' after each line).
QStringList fileLines(const QString &path);
