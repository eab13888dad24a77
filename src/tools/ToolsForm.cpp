// The tools' controls as designed (items, hints, ranges) and the connections of their
// events to the handlers; the instructions whose answers they take.
#include "engine/ResponseTimes.h"
#include "tools/ToolsPanel.h"

namespace tools {

namespace {

// Sets the hint text and turns its display on, because the hint is shown only when both are set.
void hint(ui::Control &control, const QString &text)
{
    control.setHint(text);
    control.setShowHint(true);
}

} // namespace

// The panel keeps references to the collaborators it is given, so each of them must outlive it.
ToolsPanel::ToolsPanel(engine::Services &services, engine::ReaderPort &port, engine::ReaderSelection &selection,
                       engine::ModuleDirectory &modules, engine::MacExchange &macExchange,
                       engine::ReaderActions &actions, engine::RunOptions &runOptions, engine::PageSwitcher &pages,
                       QObject *parent)
    : engine::Subsystem(services, port, QStringLiteral("tools"), parent),
      selection_(selection),
      modules_(modules),
      macExchange_(macExchange),
      actions_(actions),
      runOptions_(runOptions),
      pages_(pages)
{
    mmoDegrade.setReadOnly(true);
    mChrono.setReadOnly(true);
    JvChart1.setAxisTitles(QStringLiteral("mesure n°"), QStringLiteral("temps de réponse (ms)"));

    // Between the card reads of the cards and their field reads.
    router().handle({0x11}, [this](const AnswerFrame &f, bool ok) { return TestReadAnswer(f, ok); });
    // Memory-write answers (A1) go to the test as well. TestWriteAnswer returns Next, so later
    // handlers still see these answers.
    router().handle({0xA1}, [this](const AnswerFrame &f, bool ok) { return TestWriteAnswer(f, ok); });
    router().acknowledge({0xC1, 0xC2, 0xC3});

    // --- "Tests"
    rwGrid.setVisible(false);
    // The grid checkbox starts hidden, like the grid itself. ShowRwGrid makes the grid visible
    // only while a test runs and the box is checked.
    cbrwGrid.setVisible(false);
    hint(eNBRW, QStringLiteral("Nb de tests R/W"));
    hint(spnEchoCnt, QStringLiteral("Nb de tests à faire"));
    hint(spnEchoLen, QStringLiteral("Longeur datas"));
    hint(spnEchoDelay, QStringLiteral("Delai (ms)"));
    hint(spnUDP, QStringLiteral("Nb de scans à faire"));
    hint(expectedReaders, QStringLiteral("Nb lecteurs attendus"));
    hint(spnTestsBcl, QStringLiteral("Nb de tests à faire"));
    hint(spnTestsBclDelay, QStringLiteral("Delai (ms)"));
    hint(btnLoadPL, QStringLiteral("Read"));
    hint(btnSavePL, QStringLiteral("Write"));
    cbTestsBclCde.setItems({QStringLiteral("Listage"), QStringLiteral("Bip"), QStringLiteral("Gache"),
                            QStringLiteral("Carte?"), QStringLiteral("Read"), QStringLiteral("Write")});
    // Index 4 selects "Read". The list counts Listage 0, Bip 1, Gache 2, Carte? 3, Read 4.
    cbTestsBclCde.setItemIndex(4);
    sgCommandes.setFixedRows(1);
    // Row 0 gets the same six titles that PlaylistHeader returns and that ShapePlaylist writes
    // back after a load.
    sgCommandes.setRow(0, {QStringLiteral("Wait"), QStringLiteral("Ins"), QStringLiteral("P1"),
                           QStringLiteral("P2"), QStringLiteral("P3"), QStringLiteral("Data")});
    // The read/write test's button also stops it: it is never held.
    connect(&bTestRW, &ui::Control::clicked, this, &ToolsPanel::bTestRWClick);
    connect(&TimerRW, &ui::Timer::timer, this, &ToolsPanel::TimerRWTimer);
    ConnectJob(btstEcho, QStringLiteral("test d'écho"), [this] { btstEchoClick(); });
    ConnectJob(btstUDP, QStringLiteral("recherche UDP en boucle"), [this] { btstUDPClick(); });
    ConnectJob(btnTestsBcl, QStringLiteral("tests en boucle"), [this] { btnTestsBclClick(); });
    ConnectJob(btnFastTestsBcl, QStringLiteral("tests rapides en boucle"), [this] { btnFastTestsBclClick(); });
    connect(&btnTestsStop, &ui::Control::clicked, this, &ToolsPanel::btnTestsStopClick);
    connect(&spnEchoLen, &ui::SpinEdit::valueChanged, this, &ToolsPanel::spnEchoLenChange);
    // A click counts as the left button: right = false loads "commandes.csv" after a confirmation.
    connect(&btnLoadPL, &ui::Control::clicked, this, [this] { btnLoadPLMouseDown(false); });
    connect(&btnSavePL, &ui::Control::clicked, this, &ToolsPanel::btnSavePLClick);
    // The playlist job is registered under kPlaylistJob, the same name used when a card's passage
    // starts a run.
    ConnectJob(btnCmdPlayList, kPlaylistJob, [this] { btnCmdPlayListClick(); });
    // The card kind of the last card presented chooses the address range.
    connect(&events(), &engine::Events::cardAddressRangeShown, this,
            [this](const QString &minimum, const QString &maximum) {
                // The range arrives as text; bTestRWClick parses it later through CardAddress,
                // falling back to $30 and $3F when the text cannot be read.
                edtRWMin.setText(minimum);
                edtRWMax.setText(maximum);
            });
    connect(&events(), &engine::Events::targetMacChecked, this, [this](const QString &mac, bool usable) {
        // Records whether the echo's target MAC is usable, and shows that MAC in the UDP caption,
        // as in "UDP [mac]".
        macUsable_ = usable;
        cbEchoUDP.setCaption(QStringLiteral("UDP [") + mac + u']');
    });
    // Called once here so the controls that depend on the echo length match its initial value of
    // 50 before any change.
    spnEchoLenChange();

    // --- "Chronos"
    connect(&tsChronos, &ui::TabSheet::shown, this, &ToolsPanel::TabSheet9Show);
    connect(&bMemList, &ui::Control::clicked, this, &ToolsPanel::bMemListClick);
    connect(&bMemExport, &ui::Control::clicked, this, &ToolsPanel::bMemExportClick);
    connect(&bMemGraph, &ui::Control::clicked, this, &ToolsPanel::bMemGraphClick);
    connect(&chronosClear, &ui::Control::clicked, this, &ToolsPanel::btn14Click);
    // The filter starts with the single item "Tout", which is selected.
    chronosFilter.setItems({QStringLiteral("Tout")});
    chronosFilter.setItemIndex(0);

    // --- "Afficheur"
    messageText.setMaxLength(250);
    picturePath.setMaxLength(250);
    hint(messageText, QStringLiteral("Texte à afficher sur l'écran"));
    hint(messageSeconds, QStringLiteral("Temps d'affichage"));
    hint(localFile, QStringLiteral("Fichier local à envoyer dans le lecteur"));
    hint(chunkSize, QStringLiteral("découpage pour l'envoi (nb de car)"));
    cBgColor.setItems(
        {QStringLiteral("fond vert"), QStringLiteral("fond rouge"), QStringLiteral("fond bleu")});
    cBgColor.setItemIndex(0);
    connect(&messageText, &ui::Edit::textChanged, this, &ToolsPanel::Edit1Change);
    connect(&cBgColor, &ui::ComboBox::itemIndexChanged, this, &ToolsPanel::cBgColorChange);
    connect(&localFile, &ui::Edit::textChanged, this, &ToolsPanel::JvFilenameEdit1Change);
    ConnectJob(bSendMsg, QStringLiteral("envoi d'un message à l'afficheur"), [this] { bSendMsgClick(); });
    ConnectJob(bSendFile, QStringLiteral("envoi d'un fichier à l'afficheur"), [this] { bSendFileClick(); });
    ConnectJob(bShowPict, QStringLiteral("affichage d'une image"), [this] { bShowPictClick(); });
    ConnectJob(bDelFile, QStringLiteral("suppression d'un fichier de l'afficheur"), [this] { bDelFileClick(); });
    // Called once so that the initial background, index 0, takes effect without waiting for a
    // change.
    cBgColorChange();

    // --- "Passage"
    ConnectJob(btnPassMem, QStringLiteral("lecture de la mémoire des passages"), [this] { btnPassMemClick(); });
    ConnectJob(btnPassGet, QStringLiteral("récupération des passages"), [this] { btnPassGetClick(); });
    ConnectJob(btnPassRazLog, QStringLiteral("effacement de la mémoire log"), [this] { btnPassRazLogClick(); });
    ConnectJob(btnPassRazUsr, QStringLiteral("effacement de la mémoire user"), [this] { btnPassRazUsrClick(); });
    ConnectJob(btnPassReadRTC, QStringLiteral("lecture de l'horloge"), [this] { btnPassReadRTCClick(); });
    ConnectJob(btnPassWriteRTC, QStringLiteral("mise à l'heure"), [this] { btnPassWriteRTCClick(); });
    // Bits 15 and 16 of the configuration word: "Mode dégradé", "avec log".
    connect(&events(), &engine::Events::configWordsRead, this, [this](quint16, quint16 word) {
        // 1u << 14 is 0x4000, the 15th bit when counting from 1, and 1u << 15 is the 16th bit.
        degradedMode = word & (1u << 14);
        degradedLog = word & (1u << 15);
    });
}

ResponseTimes &ToolsPanel::responseTimes() const
{
    // Dereferences services().responseTimes, so it must be set before this is called.
    return *services().responseTimes;
}

} // namespace tools
