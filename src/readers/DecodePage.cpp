// Decoding of the configuration pages into the window, and the version analysis that adapts
// the window to the reader's kind and firmware build.
#include "protocol/Text.h"
#include "readers/PageData.h"
#include "shell/TfPrincipale.h"

namespace {

const ui::Color kUdpYellow = ui::Color::fromRgb(0xFFFF00);

bool Printable(const QByteArray &data)
{
    for (const char c : data)
        if (quint8(c) < 0x20 || quint8(c) > 0x7E)
            return false;
    return true;
}

} // namespace

void TfPrincipale::DecodePage(int page)
{
    if (send.answerOk && !DecodePageData(page, readers.answerData))
        return; // an empty answer: no tail
    JvSpecialProgress1.stepIt();
    readers.answerData.clear();
    cbCfgL.setChecked(false);
}

bool TfPrincipale::DecodePageData(int page, const QByteArray &data)
{
    switch (page) {
    case 0:
        return DecodeVersionPage(data);
    case 1: {
        LogDebug(QStringLiteral("- analyse version P1 (config)"));
        if (data.isEmpty())
            return false;
        const auto words = PageData::Page1(data);
        if (!words) {
            LogDebug(QStringLiteral("erreur"));
            return true;
        }
        ShowConfigWords(words->cardTypes, words->configWord);
        return true;
    }
    case 2: {
        LogDebug(QStringLiteral("- analyse version P2 (gaches)"));
        const auto strikes = PageData::Page2(data);
        if (!strikes) {
            LogDebug(QStringLiteral("erreur"));
            return true;
        }
        eGache1.setValue(strikes->strike1);
        eGache2.setValue(strikes->strike2);
        LogMain(QStringLiteral("Info lecteur, gache1 = %1s, gache2 = %2s")
                    .arg(strikes->strike1)
                    .arg(strikes->strike2));
        LogDebug(
            QStringLiteral(" cfg : gache1 = %1, gache2 = %2").arg(strikes->strike1).arg(strikes->strike2));
        return true;
    }
    case 3: {
        LogDebug(QStringLiteral("- analyse version P3 (config)"));
        const auto leds = Printable(data) ? PageData::Page3(data) : std::nullopt;
        if (!leds) {
            LogDebug(QStringLiteral("erreur"));
            return true;
        }
        eLeds.setText(*leds);
        LogMain(QStringLiteral("Info lecteur, led : ") + *leds);
        LogDebug(QStringLiteral(" cfg : ") + *leds);
        return true;
    }
    case 4: {
        if (data.isEmpty())
            return false;
        LogDebug(QStringLiteral("- analyse version P4 (centres)"));
        mCentres.clear();
        const QStringList centres = PageData::Page4(data);
        QString list;
        for (const QString &c : centres) {
            mCentres.append(c);
            list += QStringLiteral(" c") + c;
        }
        if (!centres.isEmpty()) {
            LogMain(QStringLiteral("Info lecteur, centres : ") + list);
            LogDebug(QStringLiteral(" centres : ") + list);
        }
        if (data.size() % 2 != 0)
            LogDebug(QStringLiteral("erreur"));
        return true;
    }
    case 5: {
        if (data.isEmpty())
            return false;
        LogDebug(QStringLiteral("- analyse version P5 (MAC)"));
        const auto mac = PageData::Page5(data);
        if (!mac) {
            LogDebug(QStringLiteral("erreur"));
            return true;
        }
        LogMain(QStringLiteral("Info lecteur, adresse MAC : ") + *mac);
        LogDebug(QStringLiteral(" MAC : ") + *mac);
        lbMacs.setItemIndex(lbMacs.indexOf(PageData::DashedMac(*mac)));
        eMac.setText(*mac);
        return true;
    }
    case 6: {
        if (data.isEmpty())
            return false;
        LogDebug(QStringLiteral("- analyse version P6 (réseau)"));
        if (const auto text = PageData::Page6(data)) {
            readers.networkText = *text;
            LogMain(QStringLiteral("Info lecteur, reseau : ") + *text);
            LogDebug(QStringLiteral(" reseau : ") + *text);
        }
        return true;
    }
    case 7: {
        if (data.isEmpty())
            return false;
        LogDebug(QStringLiteral("- analyse version P7 (mémoire passages)"));
        if (const auto m = PageData::Page7(data)) {
            LogMain(QStringLiteral("mémoire passage libre: %1").arg(m->free));
            LogDebug(QStringLiteral("mémoire totale : %1").arg(m->total));
            LogDebug(QStringLiteral("mémoire passage libre: %1").arg(m->free));
            LogDebug(QStringLiteral("mémoire id bloqués: %1").arg(m->blocked));
            LogDebug(QStringLiteral("mémoire id occupés: %1").arg(m->occupied));
        }
        return true;
    }
    case 8: {
        if (data.isEmpty())
            return false;
        LogDebug(QStringLiteral("- analyse version P8 (bluetooth)"));
        if (const auto p = PageData::Page8(data)) {
            jvSpinBLE_H.setValue(p->high);
            jvSpinBLE_L.setValue(p->low);
            LogMain(QStringLiteral("Info lecteur, ble power : %1-%2").arg(p->high).arg(p->low));
            LogDebug(QStringLiteral(" ble power : %1-%2").arg(p->high).arg(p->low));
        }
        return true;
    }
    default:
        return true;
    }
}

bool TfPrincipale::DecodeVersionPage(const QByteArray &data)
{
    LogDebug(QStringLiteral("- analyse version P0"));
    const QString text = Cp1252ToString(data);
    readers.identity.rawVersion = text;
    LogMain(QStringLiteral("Info lecteur, version : ") + text);
    LogDebug(QStringLiteral("Version : ") + text);
    AnalyseVersion(text, true);
    if (send.udpMode)
        dialogs.alert({QStringLiteral("UDP"), QStringLiteral("Version : ") + text, kUdpYellow, 3000,
                       ui::AlertPosition::BottomRight});
    if (text.trimmed().isEmpty())
        return false;
    const int index = SelectedReaderIndex();
    if (text.contains(QLatin1String("mini"), Qt::CaseInsensitive) && index >= 0 && !readers.decodingAntenna) {
        TLecteur &e = readers.Lecteurs[index];
        e.Nom = QStringLiteral("mini");
        if (UsbReaderAttached() && e.Liaison == LINK_USB) {
            const bool fmiSuffix = rgReader.item(index).endsWith(QLatin1String(" (fmi)"));
            rgReader.setItem(index, ReaderLabel(e, fmiSuffix));
        }
        e.Mini = readers.identity.kind == KIND_MINI;
        cbMini.setChecked(e.Mini);
    }
    if (IsBootloader() && script.state != SCR_WAITING)
        LogMain(QStringLiteral("!!! Programmation (firmware) nécessaire !!!"));
    return true;
}

void TfPrincipale::ShowConfigWords(quint16 cardTypes, quint16 configWord)
{
    for (int i = 0; i < 16 && i < cbxgCCartes.count(); ++i)
        cbxgCCartes.setChecked(i, cardTypes >> i & 1);
    cbLocation.setChecked(cardTypes & 0x1000);
    for (int n = 1; n <= 16; ++n) {
        ui::CheckBox *box = cbCfg(n);
        box->setChecked(false);
        box->setChecked(configWord >> box->tag() & 1);
    }
    cbCfg1Click();
    if (readers.identity.build > 538) {
        const std::pair<ui::CheckBox *, const char *> marks[] = {
            {&cbCfg3, "- BLUETOOTH -"}, {&cbCfg8, "- AFFICHEUR -"}, {&cbCfg14, "- SQUASH -"}};
        for (const auto &[box, line] : marks)
            if (box->checked()) {
                LogDebug(QString::fromLatin1(line));
                LogMain(QString::fromLatin1(line));
            }
    }
}

void TfPrincipale::AnalyseVersion(const QString &text, bool window)
{
    for (const QString &line : AnalyseIdentity(readers.identity, text))
        LogDebug(line);
    if (!window)
        return;
    const ReaderIdentity &id = readers.identity;
    if (id.kind == KIND_GROS_AA && ReaderNumber() <= 128) {
        LogMain(QStringLiteral(" ! ANTENNE ACTIVE LIEE -> Configuration indépendante "));
        LogDebug(QStringLiteral(" ANTENNE ACTIVE LIEE "));
    }
    const auto show = [this](const char *name, bool visible) {
        if (auto *c = control<ui::Control>(QString::fromLatin1(name)))
            c->setVisible(visible);
    };
    for (const char *name : {"bWTelnet", "Button7", "gbLectIP", "bProgXport", "btnLectSHT", "JvLED1"})
        show(name, id.build < 500);
    for (const char *name : {"btnLectEcran", "JvLED3"})
        show(name, id.build > 400);
    show("pCentres", id.build > 417);
    const OptionCaptions captions = CaptionsFor(id.kind, id.build);
    cbLocation.setCaption(captions.cbLocation);
    cbCfg3.setCaption(captions.cbCfg3);
    cbCfg14.setCaption(captions.cbCfg14);
    cbCfg6.setCaption(captions.cbCfg6);
    show("Label19", id.build < 500);
    ShowVersionDisplay();
}
