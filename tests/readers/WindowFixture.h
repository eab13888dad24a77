#pragma once
// The main window without widgets, with scripted dialogs, for the reader tests; and answer
// frames as the receive path queues them.
#include <QByteArray>
#include <QStringList>

#include "shell/Tool.h"
#include "ui/ScriptedDialogs.h"

namespace readertest {

// FD NUM INS LEN DATA STATUS CHK, as queued (unstuffed, unprotected).
QByteArray Answer(quint8 number, quint8 ins, const QByteArray &data, quint8 status);

// The window as created, without its deferred initialisation (the logs start empty).
struct Window {
    ui::ScriptedDialogs dialogs;
    Tool tool{dialogs, {{}, true, false}};
    TfPrincipale &w = tool.form;

    Window();
    // Lines of the logs containing `text`.
    QStringList mainLines(const QString &text) const;
    QStringList debugLines(const QString &text) const;
    int mainCount(const QString &text) const { return int(mainLines(text).size()); }
    int debugCount(const QString &text) const { return int(debugLines(text).size()); }
    // Queues frames and runs the dispatcher once.
    void dispatch(const QList<QByteArray> &frames);
    // Records, for every frame of these instructions, whether the dispatcher judged its
    // status a success (before the handlers of the subsystems see it).
    void watch(std::initializer_list<quint8> instructions);
    QList<bool> judged;
};

} // namespace readertest
