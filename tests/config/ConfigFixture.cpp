#include "ConfigFixture.h"

#include "support/Wait.h"

void ConfigFixture::SetUp()
{
    ASSERT_TRUE(logDir.isValid());
    qputenv("READERDESK_LOG_DIR", logDir.path().toUtf8());
}

void ConfigFixture::TearDown()
{
    form.reset();
    qunsetenv("READERDESK_LOG_DIR");
}

TfPrincipale &ConfigFixture::started()
{
    form = std::make_unique<TfPrincipale>(dm, dialogs, QStringList());
    form->services.semaphoreExists = [](const QString &) { return false; };
    form->services.closeOtherProgram = [](const QString &, const QString &) { return false; };
    form->services.localAddress = [] { return QStringLiteral("127.0.0.1"); };
    form->Timer1.fire();
    return *form;
}

void ConfigFixture::selectReader(const QString &address, const QString &version)
{
    sim::FleetOptions o;
    o.firstAddress = QHostAddress(address);
    o.version = version;
    o.host.restartMs = 60;
    o.broadcastListener = false;
    QString error;
    ASSERT_TRUE(fleet.start(o, &error)) << error.toStdString();
    received = std::make_unique<ReceivedCommands>(fleet);
    if (!form)
        started();
    form->AddReaderEntry(LINK_IP, 1, false, false, QString(), QStringLiteral("V4/5 IP"), address);
    form->rgReader.click(0);
    ASSERT_TRUE(testsupport::waitUntil([this] {
        return !mainLines(QStringLiteral("Info lecteur, version")).isEmpty();
    })) << form->MainMemo.text().toStdString()
        << "\n"
        << form->MemoDebug.text().toStdString();
    received->clear();
}

static QStringList Matching(const ui::Memo &memo, const QString &text)
{
    QStringList out;
    for (const QString &line : memo.lines())
        if (line.contains(text))
            out << line;
    return out;
}

QStringList ConfigFixture::mainLines(const QString &text) const
{
    return Matching(form->MainMemo, text);
}

QStringList ConfigFixture::debugLines(const QString &text) const
{
    return Matching(form->MemoDebug, text);
}

void ConfigFixture::clearLogs()
{
    form->MainMemo.clear();
    form->MemoDebug.clear();
}
