#pragma once
// The main window without widgets, with scripted dialogs, for the reader tests; and answer
// frames as the receive path queues them.
#include <QByteArray>
#include <QStringList>

#include "links/Tdm01.h"
#include "shell/TfPrincipale.h"
#include "ui/ScriptedDialogs.h"

namespace readertest {

// FD NUM INS LEN DATA STATUS CHK, as queued (unstuffed, unprotected).
QByteArray Answer(quint8 number, quint8 ins, const QByteArray &data, quint8 status);

struct Window {
    Tdm01 dm;
    ui::ScriptedDialogs dialogs;
    TfPrincipale w{dm, dialogs, {}};

    Window();
    // Lines of the logs containing `text`.
    QStringList mainLines(const QString &text) const;
    QStringList debugLines(const QString &text) const;
    int mainCount(const QString &text) const { return int(mainLines(text).size()); }
    int debugCount(const QString &text) const { return int(debugLines(text).size()); }
    // Queues frames and runs the dispatcher once.
    void dispatch(const QList<QByteArray> &frames);
};

} // namespace readertest
