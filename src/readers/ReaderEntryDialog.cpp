// Adding and editing a reader entry by hand through the dialog "lecteur".
#include "readers/NetworkInterfaces.h"
#include "readers/ReadersPanel.h"
#include "readers/TfrmReader.h"
#include "ui/Dialogs.h"

namespace readers {

// Needs at least one link box checked. An index at or past the table's end creates an entry, and a
// negative index does nothing. The entry is appended only after OK, so a cancelled dialog leaves
// Lecteurs and rgReader unchanged and still in step.
void ReadersPanel::EditReaderEntry(int index)
{
    const engine::LinkChoice links = port().linksChecked();
    if (!links.ip && !links.usb && !links.com) {
        dialogs().warning(QStringLiteral("activer un mode de communication"));
        return;
    }
    if (index < 0)
        return;
    const bool isNew = index >= state.Lecteurs.size();

    TfrmReader form([this] { return HostAddress(QString(), networkSystem); });
    if (!isNew) {
        const TLecteur &e = state.Lecteurs[index];
        form.nameEdit.setText(e.Nom);
        form.numberEdit.setValue(e.Numero);
        form.miniBox.setChecked(e.Mini);
        form.fmiBox.setChecked(e.Fmi);
        // Serial port numbers make Liaison + 1 exceed kCom, so std::min places every one of them
        // on the COM choice.
        form.linkGroup.setItemIndex(std::min(e.Liaison + 1, TfrmReader::kCom));
        form.addressEdit.setText(e.AdresseIP);
        form.comPortEdit.setValue(e.Liaison);
        form.macEdit.setText(e.AdresseMAC);
    }
    // An unset ShowReaderForm counts as a cancel.
    if (!ShowReaderForm || !ShowReaderForm(form))
        return;

    if (isNew) {
        state.Lecteurs.append(TLecteur());
        index = int(state.Lecteurs.size()) - 1;
    }
    TLecteur &e = state.Lecteurs[index];
    e.Nom = form.nameEdit.text().left(TLecteur::kNameLength);
    e.Numero = form.numberEdit.value();
    e.Mini = form.miniBox.checked();
    e.Fmi = form.fmiBox.checked();
    e.AdresseIP = form.addressEdit.text();
    e.AdresseMAC = form.macEdit.text();
    // Maps the radio choice back: IP gives LINK_IP, COM stores the port number itself, and any
    // other choice gives LINK_USB.
    switch (form.linkGroup.itemIndex()) {
    case TfrmReader::kIp:
        e.Liaison = LINK_IP;
        break;
    case TfrmReader::kCom:
        e.Liaison = form.comPortEdit.value();
        break;
    default:
        e.Liaison = LINK_USB;
        break;
    }
    const QString label = ReaderLabel(e, false);
    // A new label is appended and an edited one replaced at the same index, keeping rgReader item
    // for item with Lecteurs.
    if (isNew) {
        rgReader.addItem(label);
    } else {
        rgReader.setItem(index, label);
    }
}

} // namespace readers
