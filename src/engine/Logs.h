#pragma once
// The two on-screen logs every subsystem writes to: the main log for the technician and
// the debug log with the details. The shell keeps them.
#include <QString>

namespace engine {

class Logs {
public:
    virtual ~Logs() = default;
    virtual void LogMain(const QString &text) = 0;
    // `raw`: the text as it is, without the time stamp of the advanced mode.
    virtual void LogDebug(const QString &text, bool raw = false) = 0;
};

} // namespace engine
