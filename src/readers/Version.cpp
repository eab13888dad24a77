// The version and configuration readout: pages 0 to 6 of the selected reader, and the
// version of the active antenna linked to a gros/aa reader.
#include <QElapsedTimer>

#include "platform/Delay.h"
#include "protocol/Conversions.h"
#include "protocol/Tables.h"
#include "readers/ReadersPanel.h"
#include "ui/Dialogs.h"

namespace readers {

engine::Answer ReadersPanel::RequestPage(int number, int page)
{
    engine::Command c;
    c.reader = number;
    c.ins = 0x15;
    c.p1 = quint8(page);
    return port().Send(c);
}

void ReadersPanel::bVersionClick()
{
    if (rgReader.count() == 0 || port().busy() || !bVersion.available())
        return;
    const Readout readout = ReadConfiguration();
    // What the controls show of a lost page is not the reader's: the technician is told
    // which pages, and the configuration is not written back until a complete readout.
    if (!readout.pagesLost.isEmpty())
        LogMain(QStringLiteral("Lecture incomplète : ") + LostPagesText(readout.pagesLost) +
                QStringLiteral(" (relancer \"Lire Config\" avant \"Ecrire Config\")"));
}

Readout ReadersPanel::ReadConfiguration()
{
    Readout readout;
    readout.number = port().currentReader();
    const QString link = LinkText(port().linkKind(), port().IpSocketAddress());
    if (port().busy()) {
        readout.fail(QStringLiteral("une commande est en cours (%1)").arg(link));
        return readout;
    }
    Readout *outer = readout_;
    readout_ = &readout;
    emit events().readoutStarted();
    readProgress().setMaximum(9);
    bVersion.setEnabled(false);
    dialogs().showSplash(QStringLiteral("Lecture informations..."));

    const engine::Answer version = ReadVersionPages(readout);
    readout_ = outer;

    UpdateCommandButtons();
    readProgress().setPosition(0);
    emit events().readoutEnded();
    bVersion.setEnabled(true);
    dialogs().hideSplash();

    const QString reader = QString::number(readout.number);
    if (Unanswered(version))
        readout.fail(QStringLiteral("le lecteur %1 ne répond pas (%2)").arg(reader, link));
    else if (!version.ok)
        readout.fail(QStringLiteral("le lecteur %1 a refusé la lecture de sa version (%2) : %3")
                         .arg(reader, link, StatusText(version.status)));
    else if (!readout.pagesLost.isEmpty())
        readout.fail(QStringLiteral("le lecteur %1 n'a pas donné sa configuration entière (%2) : %3")
                         .arg(reader, link, LostPagesText(readout.pagesLost)));
    else
        readout.succeed();
    emit readoutDone(readout);
    return readout;
}

engine::Answer ReadersPanel::ReadVersionPages(Readout &readout)
{
    const auto read = [&](int number, int page) {
        QElapsedTimer waited;
        waited.start();
        const engine::Answer a = RequestPage(number, page);
        DecodePage(page, a);
        if (Unanswered(a))
            LetLateAnswerPass(page, waited.elapsed());
        return a;
    };
    const QString reader = QString::number(port().currentReader());
    LogDebug(QStringLiteral("-Lecture configuration 1/7 lecteur ") + reader);
    const engine::Answer version = read(readout.number, 0);
    readout.versionRead = version.ok;
    if (IsBootloader())
        return version;
    for (int page = 1; page <= 6; ++page) {
        LogDebug(QStringLiteral("-Lecture configuration %1/7 lecteur ").arg(page + 1) +
                 QString::number(port().currentReader()));
        read(port().currentReader(), page);
    }

    const int number = port().currentReader();
    const bool versionAuto = cbVersionAuto.checked();
    if (state.identity.kind == KIND_GROS_AA)
        ReadLinkedAntennaVersion(number);
    cbVersionAuto.setChecked(versionAuto);
    emit events().configurationRead();
    return version;
}

void ReadersPanel::ReadLinkedAntennaVersion(int number)
{
    LogMain(QStringLiteral(" Antenne Active liée : recherche version...."));
    LogDebug(QStringLiteral(" Antenne Active liée, version : "));
    engine::Answer answer;
    if (state.identity.build >= 581) {
        // The reader relays a page-0 request to its antenna and answers with its page 0.
        engine::Command relay;
        relay.reader = number;
        relay.ins = 0xA6;
        relay.data = QByteArray::fromHex("15000000");
        answer = port().Send(relay);
    } else {
        cbVersionAuto.setChecked(false);
        port().Synchronise(number + 128);
        answer = RequestPage(number + 128, 0);
    }
    if (answer.ok) {
        const ReaderIdentity reader = state.identity;
        state.decodingAntenna = true;
        DecodePage(0, answer);
        state.decodingAntenna = false;
        const int antennaBuild = state.identity.antennaBuild;
        state.identity = reader;
        state.identity.antennaBuild = antennaBuild;
        // The window shows the reader again, not its antenna.
        ShowIdentity();
    } else {
        LogMain(QStringLiteral("   pas de réponse."));
    }
    if (port().currentReader() != number)
        port().Synchronise(number);
}

void ReadersPanel::LetLateAnswerPass(int page, qint64 answerTimeMs)
{
    // The page answers carry no page number: an answer that comes after its time-out would
    // be taken for the next page's. The next request waits one answer time more; a late
    // answer that comes meanwhile answers nothing and is dropped with the unsolicited frames.
    LogDebug(QStringLiteral("-page %1 sans réponse : attente d'une réponse tardive (%2 ms)")
                 .arg(page)
                 .arg(answerTimeMs));
    Delay(int(answerTimeMs));
}

bool ReadersPanel::IsBootloader() const
{
    return IsBootloaderVersion(state.identity.version);
}

QString ReadersPanel::UsbReaderVersion(const QString &deviceName)
{
    AnalyseVersion(deviceName, false);
    return state.identity.version;
}

void ReadersPanel::UdpVersionReadout()
{
    if (port().busy())
        return;
    emit events().readoutStarted();
    dialogs().showSplash(QStringLiteral("Lecture informations..."));
    const int number = port().currentReader();
    LogDebug(QStringLiteral("-Lecture UDP configuration 1 lecteur ") + QString::number(number));
    engine::Command c;
    c.reader = number;
    c.ins = 0x15;
    DecodePage(0, macExchange_->SendByMac(c));
    readProgress().setPosition(0);
    dialogs().hideSplash();
}

void ReadersPanel::RF1Click()
{
    LogDebug(QStringLiteral("infos RF"));
    engine::Command c;
    c.reader = port().currentReader();
    c.ins = 0x28;
    port().Send(c);
}

} // namespace readers
