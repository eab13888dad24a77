/*
 * Fills the response-time dataset: each accepted time becomes a numbered, timestamped record, and
 * listeners hear of each addition and of each clearing.
 */
#include "engine/ResponseTimes.h"

bool ResponseTimes::record(int linkKind, quint8 ins, qint64 milliseconds)
{
    if (milliseconds > kLongestRecorded)
        return false;
    ResponseTimeRecord r;
    r.mID = ++counter_;
    r.mTIMESTAMP = QDateTime::currentDateTime();
    r.mCOMTYPE = qint16(linkKind);
    r.mINS = ins;
    r.mDELAY = qint32(milliseconds);
    records_ << r;
    emit recordAdded(r);
    return true;
}

void ResponseTimes::clear()
{
    records_.clear();
    emit cleared();
}
