#pragma once
// The reader entry dialog "lecteur": name, number, the Mini and Fmi boxes, the link
// ("ip", "usb", "com") with the IP address or the COM port number, and a free MAC text.
// A model like the main window's controls; the window shows it modally and tests fill it.
#include <QObject>
#include <functional>

#include "ui/Controls.h"

class TfrmReader : public QObject {
    Q_OBJECT
public:
    // `ownAddress` gives this computer's IP address for the colour of the address box.
    explicit TfrmReader(std::function<QString()> ownAddress, QObject *parent = nullptr);

    ui::Label nameLabel{this, "Label1", "Nom"};
    ui::Label numberLabel{this, "Label2", "Numéro"};
    ui::Label macLabel{this, "Label3", "MAC"};
    ui::Edit nameEdit{this, "Edit1"};
    ui::SpinEdit numberEdit{this, "JvSpinEdit1", 1, 0, 252};
    ui::CheckBox miniBox{this, "CheckBox1", "Mini"};
    ui::CheckBox fmiBox{this, "CheckBox2", "Fmi"};
    ui::RadioGroup linkGroup{this, "RadioGroup1", "Communication"};
    ui::Edit addressEdit{this, "Edit3"};
    ui::SpinEdit comPortEdit{this, "JvSpinEdit2", 1, 0, 255};
    ui::Edit macEdit{this, "Edit2"};
    ui::Button btnOK{this, "btnOK", "OK"};
    ui::Button btnCancel{this, "btnCancel", "Cancel"};

    static constexpr int kIp = 0;
    static constexpr int kUsb = 1;
    static constexpr int kCom = 2;
    static inline const ui::Color kPink = ui::Color::fromRgb(0xFFAAAA);

    QString caption() const { return QStringLiteral("lecteur"); }

    // The address box shows only for "ip", the port number only for "com".
    void RadioGroup1Click();
    // The address box turns pink when its third octet is not the one of this computer's
    // address, and back to the normal colour when it is.
    void Edit3Change();

private:
    std::function<QString()> ownAddress_;
};
