#pragma once
// One running instance per user: the first program to claim the name becomes the running
// instance; a later one asks it to come to the front and ends.
//
//   READERDESK_INSTANCE   the instance name (default "readerdesk-" + user id); tests give
//                         each run its own name so that they do not meet
#include <QLocalServer>
#include <QObject>
#include <QString>

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &name = defaultName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    static QString defaultName();
    QString name() const { return name_; }

    // Becomes the running instance and returns true; or, when another instance runs,
    // sends it a "raise" request and returns false.
    bool claim();
    bool isRunningInstance() const { return server_.isListening(); }
    // Raise requests received since start.
    int raiseRequests() const { return raiseRequests_; }

signals:
    // Another start of the program asked this instance to come to the front.
    void raiseRequested();

private:
    bool askRunningInstance();
    void onNewConnection();

    QString name_;
    QLocalServer server_;
    int raiseRequests_ = 0;
};
