/*
 * Builds the display tab from tools::ToolsPanel as three group boxes side by side. The first sends
 * a text message (text with its length label, background colour, seconds, send button). The second
 * transfers a file (local file with a browse button, chunk size, reader path, progress bar, send
 * button). The third shows or deletes a picture held in the reader. Every field is a bound widget,
 * so the values live in the model and the tab keeps no state of its own.
 */
#include "TabAfficheur.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include "Binders.h"
#include "BoundWidgets.h"
#include "tools/ToolsPanel.h"

using namespace bound;

TabAfficheur::TabAfficheur(tools::ToolsPanel &t, QWidget *parent) : QWidget(parent)
{
    setObjectName(t.tsAfficheur.name());
    auto *row = new QHBoxLayout(this);

    auto *text = new QGroupBox(QStringLiteral("Texte"), this);
    auto *textForm = new QFormLayout(text);
    auto *line = new QHBoxLayout;
    // With stretch 1, the text field takes the spare width while the length label keeps its
    // natural size.
    line->addWidget(Edit(t.messageText, text), 1);
    line->addWidget(Label(t.lLen, text));
    textForm->addRow(QStringLiteral("Texte à afficher sur l'écran"), line);
    auto *colour = new QComboBox(text);
    colour->setObjectName(t.cBgColor.name());
    bind::comboBox(t.cBgColor, colour);
    textForm->addRow(QStringLiteral("Fond"), colour);
    textForm->addRow(QStringLiteral("Temps d'affichage"), SpinEdit(t.messageSeconds, text));
    textForm->addRow(Button(t.bSendMsg, text));
    row->addWidget(text);

    auto *file = new QGroupBox(QStringLiteral("Fichier"), this);
    auto *fileForm = new QFormLayout(file);
    auto *pick = new QHBoxLayout;
    QLineEdit *local = Edit(t.localFile, file);
    pick->addWidget(local, 1);
    auto *browse = new QPushButton(QStringLiteral("..."), file);
    // The chosen path is written into the model, not into the line edit, and the bound edit picks
    // it up from there. A cancelled dialog returns an empty string and leaves the path as it was.
    // The lambda holds t by reference, so the panel must outlive the button.
    QObject::connect(browse, &QPushButton::clicked, file, [&t, file] {
        const QString path =
            QFileDialog::getOpenFileName(file, QStringLiteral("Fichier local à envoyer dans le lecteur"));
        if (!path.isEmpty())
            t.localFile.setText(path);
    });
    pick->addWidget(browse);
    fileForm->addRow(QStringLiteral("Fichier local à envoyer dans le lecteur"), pick);
    fileForm->addRow(QStringLiteral("découpage pour l'envoi (nb de car)"), SpinEdit(t.chunkSize, file));
    fileForm->addRow(QStringLiteral("Chemin dans le lecteur"), Edit(t.remotePath, file));
    auto *progress = new QProgressBar(file);
    progress->setObjectName(t.jpFile.name());
    // The bar takes its value from the model's jpFile through the binding, and is named after it.
    bind::progressBar(t.jpFile, progress);
    fileForm->addRow(progress);
    fileForm->addRow(Button(t.bSendFile, file));
    row->addWidget(file);

    auto *picture = new QGroupBox(QStringLiteral("Image"), this);
    auto *pictureForm = new QFormLayout(picture);
    pictureForm->addRow(QStringLiteral("Fichier du lecteur"), Edit(t.picturePath, picture));
    pictureForm->addRow(QStringLiteral("Temps d'affichage"), SpinEdit(t.pictureSeconds, picture));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button(t.bShowPict, picture));
    buttons->addWidget(Button(t.bDelFile, picture));
    pictureForm->addRow(buttons);
    row->addWidget(picture);
    // The trailing stretch keeps the three groups at their natural widths on the left.
    row->addStretch(1);
}
