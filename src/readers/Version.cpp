// The version and configuration readout: pages 0 to 6 of the selected reader, and the
// version of the active antenna linked to a gros/aa reader.
#include "readers/AnswerFrame.h"
#include "shell/TfPrincipale.h"

void TfPrincipale::RequestPage(int number, int page)
{
    SendCommand(QString::number(number), QStringLiteral("FD"), QStringLiteral("15"), readers::HexByte(page),
                QStringLiteral("0"), QStringLiteral("0"), true);
}

void TfPrincipale::bVersionClick()
{
    if (rgReader.count() == 0 || send.busy || !bVersion.enabled())
        return;
    ClearConfigDisplay();
    JvSpecialProgress1.setMaximum(9);
    bVersion.setEnabled(false);
    dialogs.showSplash(QStringLiteral("Lecture informations..."));

    ReadVersionPages();

    UpdateCommandButtons();
    JvSpecialProgress1.setPosition(0);
    BeepReader(1);
    bVersion.setEnabled(true);
    dialogs.hideSplash();
}

void TfPrincipale::ReadVersionPages()
{
    LogDebug(QStringLiteral("-Lecture configuration 1/7 lecteur ") + eNumLect.text());
    RequestPage(ReaderNumber(), 0);
    DecodePage(0);
    if (IsBootloader())
        return;
    for (int page = 1; page <= 6; ++page) {
        LogDebug(QStringLiteral("-Lecture configuration %1/7 lecteur ").arg(page + 1) + eNumLect.text());
        RequestPage(ReaderNumber(), page);
        DecodePage(page);
    }

    const int number = ReaderNumber();
    const bool versionAuto = cbVersionAuto.checked();
    if (readers.identity.kind == KIND_GROS_AA)
        ReadLinkedAntennaVersion(number);
    cbVersionAuto.setChecked(versionAuto);

    const ReaderIdentity &id = readers.identity;
    if ((cbCfg3.checked() && id.kind == KIND_GROS && id.build >= 591) ||
        (id.kind == KIND_GROS_AA && id.build >= 581 && id.antennaBuild >= 563))
        btnGetLevelBLEClick();
}

void TfPrincipale::ReadLinkedAntennaVersion(int number)
{
    LogMain(QStringLiteral(" Antenne Active liée : recherche version...."));
    LogDebug(QStringLiteral(" Antenne Active liée, version : "));
    if (readers.identity.build >= 581) {
        // The reader relays a page-0 request to its antenna and answers with its page 0.
        eData.setText(QStringLiteral(":15:00:00:00"));
        SendCommand(QString::number(number), QStringLiteral("FD"), QStringLiteral("A6"), QStringLiteral("0"),
                    QStringLiteral("0"), QStringLiteral("4"), false);
    } else {
        cbVersionAuto.setChecked(false);
        Synchronise(number + 128);
        RequestPage(number + 128, 0);
    }
    if (send.answerOk) {
        const ReaderIdentity reader = readers.identity;
        readers.decodingAntenna = true;
        DecodePage(0);
        readers.decodingAntenna = false;
        const int antennaBuild = readers.identity.antennaBuild;
        readers.identity = reader;
        readers.identity.antennaBuild = antennaBuild;
    } else {
        LogMain(QStringLiteral("   pas de réponse."));
    }
    if (ReaderNumber() != number)
        Synchronise(number);
}

bool TfPrincipale::IsBootloader() const
{
    return IsBootloaderVersion(readers.identity.version);
}

void TfPrincipale::UdpVersionReadout()
{
    if (send.busy)
        return;
    // The exchange by MAC address is not available in this version: nothing is sent.
    LogDebug(QStringLiteral("-Lecture UDP configuration 1 lecteur ") + eNumLect.text());
    LogDebug(QStringLiteral("-Lecture UDP : échange par adresse MAC non disponible"));
}

void TfPrincipale::RF1Click()
{
    LogDebug(QStringLiteral("infos RF"));
    SendCommand(eNumLect.text(), QStringLiteral("FD"), QStringLiteral("28"), QStringLiteral("0"),
                QStringLiteral("0"), QStringLiteral("0"), true);
}

void TfPrincipale::btnGetLevelBLEClick()
{
    const ReaderIdentity &id = readers.identity;
    mmoBle.append(QStringLiteral(">> get values..."));
    if (!((id.kind == KIND_GROS && id.build > 590) ||
          (id.kind == KIND_GROS_AA && id.build > 580 && id.antennaBuild >= 563)))
        mmoBle.append(QStringLiteral("!! version non compatible, mettre à jour les firmwares"));
    const int number = ReaderNumber();
    if (id.kind == KIND_GROS_AA && number <= 128) {
        eData.setText(QStringLiteral(":15:08:00:00"));
        SendCommand(QString::number(number), QStringLiteral("FD"), QStringLiteral("A6"), QStringLiteral("0"),
                    QStringLiteral("0"), QStringLiteral("4"), false);
    } else {
        RequestPage(number, 8);
    }
    DecodePage(8);
    JvSpecialProgress1.setPosition(0);
}
