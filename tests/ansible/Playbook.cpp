/*
 * Prepares a folder for ansible when constructed: home and tmp folders, an empty ansible.cfg and a
 * JSON inventory with localhost on a local connection. Each run then writes a play of one task to
 * a numbered file. It starts ansible-playbook on that play with every ansible path pointed into
 * the folder, and waits while the caller's event loop keeps turning. It returns the exit code, the
 * printed output and the task result that the tree callback wrote. The run counter gives each play
 * and each result folder its own name, so a later run never reads an earlier run's result.
 */
#include "Playbook.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

#include "support/Wait.h"

namespace ansibletest {

namespace {

// ASSERT_TRUE returns from this helper only, so the constructor or run() carries on after a failed
// open while the failure is recorded.
void WriteFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text);
}

} // namespace

Playbook::Playbook(const QString &dir, const QJsonObject &environment)
    : dir_(dir),
      playEnvironment_(environment)
{
    // environment() points ANSIBLE_HOME and both temp settings at these two folders, so they must
    // exist before any run.
    QDir().mkpath(QDir(dir_).filePath("home"));
    QDir().mkpath(QDir(dir_).filePath("tmp"));
    // environment() points ANSIBLE_CONFIG at this empty file, so ansible gets its settings from
    // the environment and from no other configuration file.
    WriteFile(QDir(dir_).filePath("ansible.cfg"), "");
    // JSON is YAML: the inventory and the plays are written as JSON.
    const QJsonObject localhost{{"ansible_connection", "local"},
                                {"ansible_python_interpreter", "/usr/bin/python3"}};
    // The inventory is {"all": {"hosts": {"localhost": {...}}}}, with localhost's connection and
    // interpreter set as host variables.
    WriteFile(
        QDir(dir_).filePath("hosts.json"),
        QJsonDocument(QJsonObject{{"all", QJsonObject{{"hosts", QJsonObject{{"localhost", localhost}}}}}})
            .toJson());
}

QString Playbook::program()
{
    // run() passes this straight to QProcess::start, so when nothing is found the start fails and
    // run()'s waitForStarted expectation reports it.
    return QStandardPaths::findExecutable(QStringLiteral("ansible-playbook"));
}

QProcessEnvironment Playbook::environment(const QString &treeDir) const
{
    // Starting from the system environment keeps every variable not listed below, and insert()
    // replaces any variable that has the same name.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QDir d(dir_);
    // With an empty treeDir, ANSIBLE_CALLBACKS_ENABLED is empty and the tree callback stays off.
    const QMap<QString, QString> settings{
        // ansible refuses to start without a UTF-8 locale.
        {"LC_ALL", "C.UTF-8"},
        {"ANSIBLE_CONFIG", d.filePath("ansible.cfg")},
        {"ANSIBLE_HOME", d.filePath("home")},
        {"ANSIBLE_LOCAL_TEMP", d.filePath("tmp")},
        {"ANSIBLE_REMOTE_TEMP", d.filePath("tmp")},
        {"ANSIBLE_COLLECTIONS_PATH", QStringLiteral(READERDESK_SOURCE_DIR "/ansible")},
        {"ANSIBLE_COLLECTIONS_SCAN_SYS_PATH", "False"},
        {"ANSIBLE_GALAXY_SERVER", "http://127.0.0.1:9/"},
        {"ANSIBLE_GATHERING", "explicit"},
        {"ANSIBLE_PYTHON_INTERPRETER", "/usr/bin/python3"},
        {"ANSIBLE_STDOUT_CALLBACK", "ansible.builtin.default"},
        {"ANSIBLE_CALLBACKS_ENABLED", treeDir.isEmpty() ? QString() : QStringLiteral("ansible.builtin.tree")},
        {"ANSIBLE_CALLBACK_TREE_DIR", treeDir},
        {"ANSIBLE_NOCOLOR", "True"},
        {"ANSIBLE_RETRY_FILES_ENABLED", "False"},
        {"ANSIBLE_LOCALHOST_WARNING", "False"},
        {"ANSIBLE_INVENTORY_UNPARSED_WARNING", "False"},
    };
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        env.insert(it.key(), it.value());
    return env;
}

PlayResult Playbook::run(const QJsonObject &task, const QStringList &options, int timeoutMs)
{
    const QJsonObject play{{"name", "site"},
                           {"hosts", "localhost"},
                           {"connection", "local"},
                           {"gather_facts", false},
                           {"environment", playEnvironment_},
                           {"tasks", QJsonArray{task}}};
    // Counting comes before naming, so the first run writes play1.json and results1, and the
    // second writes play2.json and results2.
    ++runs_;
    const QString path = QDir(dir_).filePath(QStringLiteral("play%1.json").arg(runs_));
    WriteFile(path, QJsonDocument(QJsonArray{play}).toJson());
    // The tree callback writes one file per host, named after it, into this folder, which is why
    // the file read below is "localhost".
    const QString tree = QDir(dir_).filePath(QStringLiteral("results%1").arg(runs_));

    QProcess p;
    p.setProcessEnvironment(environment(tree));
    p.setWorkingDirectory(dir_);
    // Extra options such as {"--check", "--diff"} come after the play file.
    p.start(program(), QStringList{"-i", QDir(dir_).filePath("hosts.json"), path} + options);
    PlayResult r;
    // EXPECT rather than ASSERT keeps the function going, so a PlayResult is still returned.
    EXPECT_TRUE(p.waitForStarted()) << program().toStdString();
    // The readers of the test live in this process: its event loop runs while the play does.
    const bool ended = testsupport::waitUntil([&] { return p.state() == QProcess::NotRunning; }, timeoutMs);
    EXPECT_TRUE(ended) << "ansible-playbook still running";
    // The process is killed and waited for so that the QProcess is not destroyed while it runs and
    // its output can still be read.
    if (!ended) {
        p.kill();
        p.waitForFinished();
    }
    // A crash or a kill gives -1, the same value as PlayResult's default.
    r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.text = QString::fromUtf8(p.readAllStandardOutput() + "\n--- stderr\n" + p.readAllStandardError());
    QFile result(QDir(tree).filePath("localhost"));
    EXPECT_TRUE(result.open(QIODevice::ReadOnly)) << "no result of the task\n" << r.text.toStdString();
    // A missing or unreadable file yields an empty object, because a null QJsonDocument has no
    // object.
    r.task = QJsonDocument::fromJson(result.readAll()).object();
    return r;
}

QJsonObject Task(const QString &name, const QString &module, QJsonObject args)
{
    // args is taken by value, so the caller's object keeps no readerctl key, and any readerctl it
    // already had is replaced.
    args["readerctl"] = QStringLiteral(READERDESK_BIN_DIR "/readerctl");
    // For module "X" the key becomes "readerdesk.readers.X".
    return QJsonObject{{"name", name}, {QStringLiteral("readerdesk.readers.") + module, args}};
}

QString Show(const PlayResult &r)
{
    // For example, exit 2 gives "exit 2" on the first line, followed by stdout, the stderr marker
    // and stderr.
    return QStringLiteral("exit %1\n%2").arg(r.exit).arg(r.text);
}

} // namespace ansibletest
