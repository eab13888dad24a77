#pragma once
// The in-memory response-time dataset: one record per answered command while recording is
// on. Owned by the communications module; the send path appends, the "Chronos" tab reads.
#include <QDateTime>
#include <QList>
#include <QObject>

struct ResponseTimeRecord {
    qint32 mID = 0;       // running number since start-up, from 1; never reset
    QDateTime mTIMESTAMP; // when the record was added
    qint16 mCOMTYPE = 0;  // link kind: -1 IP, 0 USB, n serial port COMn
    quint16 mINS = 0;     // instruction byte of the command
    qint32 mDELAY = 0;    // response time in milliseconds
};

class ResponseTimes : public QObject {
    Q_OBJECT
public:
    // Longest response time that is recorded; longer ones are time-outs.
    static constexpr qint64 kLongestRecorded = 2000;

    using QObject::QObject;

    // Appends a record unless the time is above kLongestRecorded; returns whether it did.
    bool record(int linkKind, quint8 ins, qint64 milliseconds);
    const QList<ResponseTimeRecord> &records() const { return records_; }
    // Empties the dataset; the numbering goes on.
    void clear();

signals:
    void recordAdded(const ResponseTimeRecord &record);
    void cleared();

private:
    QList<ResponseTimeRecord> records_;
    qint32 counter_ = 0;
};
