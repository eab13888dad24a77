/*
 * Builds answer frames the way the receive path queues them. It also drives a widgetless main
 * window: tests queue frames, run the dispatcher once, then read the matching log lines or the
 * verdicts that watch collected.
 */
#include "WindowFixture.h"

namespace readertest {

QByteArray Answer(quint8 number, quint8 ins, const QByteArray &data, quint8 status)
{
    QByteArray f;
    f.append(char(0xFD));
    f.append(char(number));
    f.append(char(ins));
    f.append(char(data.size()));
    f.append(data);
    f.append(char(status));
    quint8 sum = 0;
    // The checksum wraps modulo 256 and skips the 0xFD start byte. For example, number 1, ins
    // 0x15, no data and status 0 give 0x16.
    for (int i = 1; i < f.size(); ++i)
        sum = quint8(sum + quint8(f[i]));
    f.append(char(sum));
    return f;
}

Window::Window()
{
    // As after the deferred initialisation: no script running, simple log lines.
    w.script.state = SCR_OFF;
}

static QStringList Matching(const ui::Memo &memo, const QString &text)
{
    QStringList out;
    for (const QString &line : memo.lines())
        if (line.contains(text))
            out << line;
    return out;
}

QStringList Window::mainLines(const QString &text) const
{
    return Matching(w.shell.MainMemo, text);
}

QStringList Window::debugLines(const QString &text) const
{
    return Matching(w.shell.MemoDebug, text);
}

void Window::watch(std::initializer_list<quint8> instructions)
{
    // Registered first and returning Pass, so the subsystems' handlers still receive each frame
    // after its verdict is recorded.
    w.router.handle(
        instructions,
        [this](const AnswerFrame &, bool ok) {
            judged << ok;
            return engine::Step::Pass;
        },
        engine::Order::First);
}

void Window::dispatch(const QList<QByteArray> &frames)
{
    for (const QByteArray &frame : frames)
        w.dm.receivePath.queueFrame(frame);
    // Runs once, after every frame has been queued.
    w.router.DispatchAnswers();
}

} // namespace readertest
