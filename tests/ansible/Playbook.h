#pragma once
// ansible-playbook run on this machine against the readerdesk.readers collection of the
// checkout: a play of one task on localhost (connection local, no fact gathering), its
// output as printed and the task's result as the tree callback writes it. Nothing reaches a network: no
// configuration file but an empty one of the test, no Galaxy server that answers, ansible's own files in the
// test's folder, the collections of the system left out.
#include <QJsonArray>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace ansibletest {

struct PlayResult {
    int exit = -1;
    QJsonObject task; // the task's result on localhost
    QString text;     // stdout and stderr as printed
};

class Playbook {
public:
    // ansible's files in `dir`; the play's `environment` (readerctl's settings) on top of
    // the test's own environment.
    Playbook(const QString &dir, const QJsonObject &environment);

    // ansible-playbook, empty when it is not installed.
    static QString program();

    // Runs a play of `task` ({"name": ..., "readerdesk.readers.X": {...}}), with --check and
    // --diff as asked; the test's event loop keeps serving the readers meanwhile.
    PlayResult run(const QJsonObject &task, const QStringList &options = {}, int timeoutMs = 100000);

    // The environment ansible-playbook runs with; the results of its tasks in `treeDir`.
    QProcessEnvironment environment(const QString &treeDir = {}) const;

private:
    QString dir_;
    QJsonObject playEnvironment_;
    int runs_ = 0;
};

// A task of the collection: {"name": name, "readerdesk.readers.<module>": args}, with
// readerctl the one of the build.
QJsonObject Task(const QString &name, const QString &module, QJsonObject args);

QString Show(const PlayResult &r);

} // namespace ansibletest
