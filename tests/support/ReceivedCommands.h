#pragma once
// The commands a virtual reader received, as it describes them in its trace (deciphered
// when they came protected): reader number, INS, P1, P2, P3 and data.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

namespace sim {
class Fleet;
}

struct ReceivedCommand {
    int num = 0;
    quint8 ins = 0;
    quint8 p1 = 0;
    quint8 p2 = 0;
    int p3 = 0;
    QByteArray data;

    // "A9 00 00 6 :FF:FF:FF:FF:00:00" (P3 in decimal, data in colon-hex when there are any).
    QString text() const;
    bool operator==(const ReceivedCommand &other) const = default;
};

class ReceivedCommands : public QObject {
    Q_OBJECT
public:
    explicit ReceivedCommands(sim::Fleet &fleet);

    const QList<ReceivedCommand> &all() const { return commands_; }
    // Those of one instruction, in order.
    QList<ReceivedCommand> withIns(quint8 ins) const;
    // Their text() forms, without the synchronisation (E0) and the page reads (15).
    QStringList writes() const;
    void clear() { commands_.clear(); }

private:
    void traced(const QString &line);
    QList<ReceivedCommand> commands_;
};
