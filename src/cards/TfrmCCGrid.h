#pragma once
// The card memory grid window "Carte complète": the grid of the 256 card bytes (row 0 and
// column 0 the headers), the full read and write, the fills, the check indicator, the
// configuration-card transfers and the dumps of the "Spécial" menu. A model like the main
// window's controls; the cards subsystem creates it on the first "aff grille" and keeps it,
// the window shows it (modeless), tests and readerctl drive it.
#include <QByteArray>
#include <QObject>

#include "ui/Controls.h"

namespace cards {

class TfrmCCGrid : public QObject {
    Q_OBJECT
public:
    explicit TfrmCCGrid(QObject *parent = nullptr);

    QString caption() const { return QStringLiteral("Carte complète"); }

    ui::Grid sgCardMem{this, "sgCardMem", 17, 17};
    ui::Button bReadFullCard{this, "bReadFullCard", "Lire carte"};
    ui::Button bWriteFullCard{this, "bWriteFullCard", "Ecrire carte"};
    ui::Button initGrid{this, "Button1", "init grid"};
    ui::Button initArray{this, "Button2", "init array"};
    ui::Button fillArrayFromControls{this, "Button3", "fill array /c"};
    ui::Button fillArrayFromGrid{this, "Button8", "fill array /g"};
    ui::Button useArray{this, "Button4", "use array"};
    ui::Button fillGrid{this, "Button5", "fillgrid"};
    ui::Button updateGrid{this, "Button6", "maj grille"};
    ui::Button writeConfigCard{this, "Button7", "ecrire carte"};
    ui::Button btnSpecial{this, "btnSpecial", "Spécial"};
    // "save", "load", a separator, "fill 00", "fill FF", "fill rnd".
    ui::PopupMenu pmActions{this, "pmActions"};
    ui::Label lTimer{this, "lTimer", ". . . . . ."};
    ui::Label checkLabel{this, "Label3", "Chk"};
    ui::Label titleLabel{this, "Label1", "Carte complète"};
    ui::Label signatureLabel{this, "Label2", "Signature"};
    ui::Label configCheckLabel{this, "Label4", "Chk Config"};
    ui::Label teaLabel{this, "Label5", "TEA:"};
    // The cipher log of the configuration-card signature.
    ui::Memo mTEALog{this, "mTEALog"};

    // Every cell "0", then the headers ("$00" to "$0F") and the empty corner.
    void ResetGrid();
    // The data cells from an image (two upper-case hex digits each).
    void ShowImage(const QByteArray &image);
    // The data cells as an image: each cell read as hex (its low 8 bits; a cell that is no
    // hex byte counts 00). `badCells` receives the addresses of those cells.
    QByteArray GridImage(QList<int> *badCells = nullptr) const;
    // The 16 data cells of block `block` (0 to 15) as bytes, a cell that is no hex byte as 00.
    QByteArray BlockBytes(int block) const;
    // Every data cell 00, FF, or a pseudo-random value 0 to 254 (never FF), the generator
    // seeded from the clock.
    void Fill(int value);
    void FillRandom();
    // The labels "Signature", "Chk" and "Chk Config" turn grey (image reset).
    void GreyLabels();
    // Data cells of the configuration-card area (0x30 to 0x43): painted pale green.
    static bool Highlighted(int row, int column);
    static inline const ui::Color kHighlight = ui::Color::rgb(0xC0, 0xDC, 0xC0);
};

} // namespace cards
