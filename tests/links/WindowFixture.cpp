#include "WindowFixture.h"

#include "support/Wait.h"

TfPrincipale &WindowFixture::start()
{
    startWindow();
    form->cbVersionAuto.setChecked(false);
    return *form;
}

int WindowFixture::waitForDebug(const QString &line, int from, int timeoutMs)
{
    int at = -1;
    testsupport::waitUntil(
        [&] {
            at = int(form->MemoDebug.lines().indexOf(line, from));
            return at >= 0;
        },
        timeoutMs);
    return at;
}

int WindowFixture::waitForMain(const QString &line, int from, int timeoutMs)
{
    int at = -1;
    testsupport::waitUntil(
        [&] {
            at = int(form->MainMemo.lines().indexOf(line, from));
            return at >= 0;
        },
        timeoutMs);
    return at;
}

QStringList WindowFixture::debugFrom(int from) const
{
    return form->MemoDebug.lines().mid(from);
}

QStringList WindowFixture::mainFrom(int from) const
{
    return form->MainMemo.lines().mid(from);
}

void WindowFixture::synchronised()
{
    form->Synchronise(1);
    ASSERT_EQ(form->send.lastStatus, 0x90) << debugFrom(0).join('\n').toStdString();
    form->recv.queue.clear();
    form->MemoDebug.clear();
    form->MainMemo.clear();
}
