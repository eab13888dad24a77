#pragma once
// Reader network setup: the "UDP client" tab (its frame input help and the fixed address)
// and the "Xport 57600" shortcut of the older IP readers.
#include "engine/Subsystem.h"
#include "ui/Controls.h"

namespace netsetup {

class NetSetupPanel : public engine::Subsystem {
    Q_OBJECT
public:
    explicit NetSetupPanel(engine::Services &services, QObject *parent = nullptr);

    // "UDP client" tab.
    ui::TabSheet tsUdpClient{this, "tsUdpClient", "UDP client"};
    ui::Edit eIPfixe{this, "eIPfixe", "192.168.0.9"};
    // Frame input help: the frame to send (colon-hex INS P1 P2 P3 data), rebuilt from its
    // fields on every change; FillCommandFields fills them.
    ui::Edit frameText{this, "Edit5", ":37:00:02:00"};
    ui::Edit eIns{this, "eIns", "A9"};
    ui::Edit eP1{this, "eP1", "03"};
    ui::Edit eP2{this, "eP2", "00"};
    ui::Edit eP3{this, "eP3", "20"};
    ui::Edit eData2{this, "eData2", "-"};
    ui::Label lCnt{this, "lCnt", "cnt"};

    // The older IP readers: programs the module's serial speed (F8).
    ui::Button bProgXport{this, "bProgXport", "Xport 57600"};

    // Shows a colon-hex command in the frame fields (eIns, eP1..eP3, eData2).
    void FillCommandFields(const QString &colonHex);
    // Change of eIns, eP1, eP2, eP3 or eData2.
    void eInsChange(ui::Edit &changed);
};

} // namespace netsetup
