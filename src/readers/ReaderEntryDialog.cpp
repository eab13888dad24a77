// Adding and editing a reader entry by hand through the dialog "lecteur".
#include "readers/NetworkInterfaces.h"
#include "readers/TfrmReader.h"
#include "shell/TfPrincipale.h"

void TfPrincipale::EditReaderEntry(int index)
{
    if (!cbIP.checked() && !cbUSB.checked() && !cbCom.checked()) {
        dialogs.warning(QStringLiteral("activer un mode de communication"));
        return;
    }
    if (index < 0)
        return;
    const bool isNew = index >= readers.Lecteurs.size();

    TfrmReader form([this] { return HostAddress(QString(), networkSystem); });
    if (!isNew) {
        const TLecteur &e = readers.Lecteurs[index];
        form.Edit1.setText(e.Nom);
        form.JvSpinEdit1.setValue(e.Numero);
        form.CheckBox1.setChecked(e.Mini);
        form.CheckBox2.setChecked(e.Fmi);
        form.RadioGroup1.setItemIndex(std::min(e.Liaison + 1, TfrmReader::kCom));
        form.Edit3.setText(e.AdresseIP);
        form.JvSpinEdit2.setValue(e.Liaison);
        form.Edit2.setText(e.AdresseMAC);
    }
    if (!ShowReaderForm || !ShowReaderForm(form))
        return;

    if (isNew) {
        readers.Lecteurs.append(TLecteur());
        index = int(readers.Lecteurs.size()) - 1;
    }
    TLecteur &e = readers.Lecteurs[index];
    e.Nom = form.Edit1.text().left(TLecteur::kNameLength);
    e.Numero = form.JvSpinEdit1.value();
    e.Mini = form.CheckBox1.checked();
    e.Fmi = form.CheckBox2.checked();
    e.AdresseIP = form.Edit3.text();
    e.AdresseMAC = form.Edit2.text();
    switch (form.RadioGroup1.itemIndex()) {
    case TfrmReader::kIp:
        e.Liaison = LINK_IP;
        break;
    case TfrmReader::kCom:
        e.Liaison = form.JvSpinEdit2.value();
        break;
    default:
        e.Liaison = LINK_USB;
        break;
    }
    const QString label = ReaderLabel(e, false);
    if (isNew) {
        rgReader.addItem(label);
        readers.listHeight = rgReader.count() * 22 + 30;
    } else {
        rgReader.setItem(index, label);
    }
}
