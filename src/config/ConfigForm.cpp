// The configuration controls as designed: tags, items, ranges, defaults, and the
// connections of their events to the handlers.
#include "config/ConfigData.h"
#include "shell/TfPrincipale.h"

void TfPrincipale::CreateConfigForm()
{
    // Bit numbers of the configuration word; cbCfg12 and cbCfg13 are crossed.
    static constexpr int tags[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 11, 13, 14, 15};
    for (int n = 1; n <= 16; ++n) {
        ui::CheckBox *box = cbCfg(n);
        box->setTag(tags[n - 1]);
        connect(box, &ui::Control::clicked, this, &TfPrincipale::cbCfg1Click);
    }
    cbCfg16.setEnabled(false);
    cbCfgL.setTag(config::kExtraPageTag);
    cbCfgG.setTag(config::kExtraPageTag);

    cbxgCCartes.setItems(config::CardTypeItems());
    cbxgCCartes.setColumns(2);
    connect(&cbxgCCartes, &ui::Control::clicked, this, &TfPrincipale::cbxgCCartesClick);

    rgMifare.setItems({QStringLiteral("CB"), QStringLiteral("1k")});
    rgMifare.setItemIndex(0);
    rgMifare.setColumns(2);
    connect(&rgMifare, &ui::Control::clicked, this, &TfPrincipale::rgMifareClick);

    cbMini.setEnabled(false);
    connect(&cbMini, &ui::Control::clicked, this, &TfPrincipale::cbMiniClick);

    eLeds.setMaxLength(3);
    eDataCfg.setReadOnly(true);
    mCentres.setWordWrap(false);

    const std::pair<ui::Control *, void (TfPrincipale::*)()> buttons[] = {
        {&bWriteCfg, &TfPrincipale::bWriteCfgClick},   {&bWriteCfg2, &TfPrincipale::bWriteCfgClick},
        {&btnLEDs, &TfPrincipale::btnLEDsClick},       {&btnLectSHT, &TfPrincipale::btnLectSHTClick},
        {&btnLectTSP, &TfPrincipale::btnLectTSPClick}, {&btnLectEcran, &TfPrincipale::btnLectEcranClick},
        {&bWriteCfg3, &TfPrincipale::bWriteCfg3Click}, {&bRazCentres, &TfPrincipale::bRazCentresClick},
        {&bBips, &TfPrincipale::bBipsClick},           {&bGache, &TfPrincipale::bGacheClick},
        {&btn3, &TfPrincipale::bootloader1Click},
    };
    for (const auto &[control, handler] : buttons)
        connect(control, &ui::Control::clicked, this, handler);

    JvPageControl1.addPage(&tsConfig);
    JvPageControl1.addPage(&TabSheet6);
    // The second configuration tab shows its banner when it is shown.
    connect(&TabSheet6, &ui::TabSheet::shown, this, &TfPrincipale::TabSheet6Show);

    // Reader actions.
    rgGacheMul.setItems({QStringLiteral("Sec"), QStringLiteral("Mn")});
    rgGacheMul.setItemIndex(0);
    rgGacheMul.setColumns(2);
    rgGache.setItems({QStringLiteral("aucune"), QStringLiteral("ok"), QStringLiteral("nok"),
                      QStringLiteral("ok+aff"), QStringLiteral("nok+aff"), QStringLiteral("playlist")});
    rgGache.setItemIndex(1);
    cbBip.setHint(QStringLiteral("Bip après une commande"));
    cbBip.setShowHint(true);
    connect(&JvSpinGache, &ui::SpinEdit::valueChanged, this, &TfPrincipale::JvSpinGacheChange);
    connect(&rgGacheMul, &ui::Control::clicked, this, &TfPrincipale::JvSpinGacheChange);
    JvSpinGacheChange();

    const std::pair<const char *, const char *> items[] = {
        {"reboot1", "reboot"},
        {"bootloader1", "bootloader"},
        {"Cfglecteurpuce1", "Cfg lecteur puce"},
        {"Cfglecteurtsp1", "Cfg lecteur tsp"},
        {"Cfglecteurcran1", "Cfg lecteur écran"},
        {"RazCentres1", "Raz Centres"},
    };
    for (const auto &[name, caption] : items)
        pmReaderActions.addItem(QString::fromLatin1(name), QString::fromUtf8(caption));
    const std::pair<const char *, void (TfPrincipale::*)()> menu[] = {
        {"reboot1", &TfPrincipale::reboot1Click},
        {"bootloader1", &TfPrincipale::bootloader1Click},
        {"Cfglecteurpuce1", &TfPrincipale::Cfglecteurpuce1Click},
        {"Cfglecteurtsp1", &TfPrincipale::Cfglecteurtsp1Click},
        {"Cfglecteurcran1", &TfPrincipale::Cfglecteurcran1Click},
        {"RazCentres1", &TfPrincipale::RazCentres1Click},
    };
    for (const auto &[name, handler] : menu)
        connect(pmReaderActions.item(QString::fromLatin1(name)), &ui::Control::clicked, this, handler);

    // Manual commands prepared in the command fields, not sent.
    const std::tuple<const char *, const char *, void (TfPrincipale::*)()> commands[] = {
        {"Bip1", "Bip", &TfPrincipale::Bip1Click},
        {"Gache1sok1", "Gache 1s ok", &TfPrincipale::Gache1sok1Click},
        {"Gache0snok1", "Gache 0s nok", &TfPrincipale::Gache0snok1Click},
    };
    for (const auto &[name, caption, handler] : commands)
        connect(&pmCommandes.addItem(QString::fromLatin1(name), QString::fromLatin1(caption)),
                &ui::Control::clicked, this, handler);
}

ui::CheckBox *TfPrincipale::cbCfg(int n) const
{
    if (n < 1 || n > 16)
        return nullptr;
    return findChild<ui::CheckBox *>(QStringLiteral("cbCfg%1").arg(n), Qt::FindDirectChildrenOnly);
}
