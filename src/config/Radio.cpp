// Radio settings: the Bluetooth power levels of page 8 (read through the reader's relay
// when the reader has a linked active antenna).
#include "config/ConfigPanel.h"

namespace config {

void ConfigPanel::btnGetLevelBLEClick()
{
    const ReaderIdentity &id = selection().identity();
    mmoBle.append(QStringLiteral(">> get values..."));
    if (!((id.kind == KIND_GROS && id.build > 590) ||
          (id.kind == KIND_GROS_AA && id.build > 580 && id.antennaBuild >= 563)))
        mmoBle.append(QStringLiteral("!! version non compatible, mettre à jour les firmwares"));
    const int number = port().currentReader();
    engine::Command c;
    c.reader = number;
    if (id.kind == KIND_GROS_AA && number <= 128) {
        c.ins = 0xA6;
        c.data = QByteArray::fromHex("15080000");
    } else {
        c.ins = 0x15;
        c.p1 = 8;
    }
    selection().DecodePage(8, port().Send(c));
    readProgress().setPosition(0);
}

} // namespace config
