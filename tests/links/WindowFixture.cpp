/*
 * Helpers for the link tests' window fixture: start turns off the automatic version readout, the
 * wait helpers poll the debug or main memo until a line appears at or after a position, and
 * synchronised syncs with reader 1, then clears the queue and both logs.
 */
#include "WindowFixture.h"

#include "support/Wait.h"

TfPrincipale &WindowFixture::start()
{
    startWindow();
    form->readers.cbVersionAuto.setChecked(false);
    return *form;
}

int WindowFixture::waitForDebug(const QString &line, int from, int timeoutMs)
{
    int at = -1;
    testsupport::waitUntil(
        [&] {
            // at keeps the last indexOf result, so a timeout returns -1.
            at = int(form->shell.MemoDebug.lines().indexOf(line, from));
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
            at = int(form->shell.MainMemo.lines().indexOf(line, from));
            return at >= 0;
        },
        timeoutMs);
    return at;
}

QStringList WindowFixture::debugFrom(int from) const
{
    return form->shell.MemoDebug.lines().mid(from);
}

QStringList WindowFixture::mainFrom(int from) const
{
    return form->shell.MainMemo.lines().mid(from);
}

void WindowFixture::synchronised()
{
    form->links.Synchronise(1);
    // The whole debug log is printed when the status is not 0x90.
    ASSERT_EQ(form->dm.receivePath.lastStatus(), 0x90) << debugFrom(0).join('\n').toStdString();
    form->dm.receivePath.clearQueue();
    form->shell.MemoDebug.clear();
    form->shell.MainMemo.clear();
}
