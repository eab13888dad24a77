// The controls of the reader discovery and identification: menus, defaults, hints and the
// connections of their events to the handlers.
#include "links/Tdm01.h"
#include "shell/TfPrincipale.h"

void TfPrincipale::CreateReadersForm()
{
    rgReader.clearItems();
    rgReader.setColumns(1);
    cbMini.setEnabled(false);

    pmReaders.addItem(QStringLiteral("ajouter1"), QStringLiteral("ajouter"));
    pmReaders.addItem(QStringLiteral("modifier1"), QStringLiteral("modifier"));
    connect(pmReaders.item(QStringLiteral("ajouter1")), &ui::Control::clicked, this,
            &TfPrincipale::ajouter1Click);
    connect(pmReaders.item(QStringLiteral("modifier1")), &ui::Control::clicked, this,
            &TfPrincipale::modifier1Click);

    pmReaderActions.addItem(QStringLiteral("Version1"), QStringLiteral("Version"));
    pmReaderActions.addItem(QStringLiteral("RF1"), QStringLiteral("infos RF"));
    connect(pmReaderActions.item(QStringLiteral("Version1")), &ui::Control::clicked, this,
            &TfPrincipale::bVersionClick);
    connect(pmReaderActions.item(QStringLiteral("RF1")), &ui::Control::clicked, this,
            &TfPrincipale::RF1Click);

    pmCommandes.addItem(QStringLiteral("Listage1"), QStringLiteral("Listage"));
    connect(pmCommandes.item(QStringLiteral("Listage1")), &ui::Control::clicked, this,
            &TfPrincipale::Listage1Click);

    connect(&bDetect, &ui::Control::clicked, this, &TfPrincipale::bDetectClick);
    for (ui::Button *b : {&bVersion, &bVersion2, &bVersion3})
        connect(b, &ui::Control::clicked, this, &TfPrincipale::bVersionClick);
    connect(&bScanIP, &ui::Control::clicked, this, &TfPrincipale::bScanIPClick);
    connect(&bScanMac, &ui::Control::clicked, this, &TfPrincipale::bScanIPClick);
    connect(&rgReader, &ui::Control::clicked, this, &TfPrincipale::rgReaderClick);
    connect(&dm.TimerScan, &ui::Timer::timer, this, &TfPrincipale::TimerScanTimer);
    bDetect.setHint(QStringLiteral("F6"));

    eMac.setHint(QStringLiteral("ex. :00:CC:03:EA:F5:51"));
    eMac.setShowHint(true);
}
