// The cards' controls as designed (items, ranges, defaults, hints), the connections of
// their events to the handlers, and the instructions the cards answer.
#include "cards/CardsPanel.h"
#include "engine/AutoSynchronisation.h"
#include "protocol/Conversions.h"

namespace cards {

namespace {

// Sets the hint text and turns its display on, so each caller needs one call for a visible
// tooltip.
void hint(ui::Control &control, const QString &text)
{
    control.setHint(text);
    control.setShowHint(true);
}

} // namespace

CardsPanel::CardsPanel(engine::Services &services, engine::ReaderPort &port, engine::ReaderSelection &selection,
                       engine::ReaderActions &actions,
                       const engine::Later<engine::PassageResponses> &passageResponses,
                       engine::AutoSynchronisation &autoSynchronisation, QObject *parent)
    : engine::Subsystem(services, port, QStringLiteral("cards"), parent),
      selection_(selection),
      actions_(actions),
      passageResponses_(passageResponses),
      autoSynchronisation_(autoSynchronisation)
{
    // Builds the controls and their connections before any answer handler is registered;
    // CreateCardsForm ends with TabSheet5Show, so the tab follows the current mode from the start.
    CreateCardsForm();

    // A memory read answer goes first to the full read, the locker and the indices check,
    // then to the read/write test (diagnostics), and last to the field read.
    router().handle(
        {0x11}, [this](const AnswerFrame &f, bool ok) { return CardReadAnswer(f, ok); },
        engine::Order::First);
    router().handle(
        {0x11}, [this](const AnswerFrame &f, bool ok) { return FieldReadAnswer(f, ok); },
        engine::Order::Last);
    // These three answer codes are only acknowledged; no handler of this panel receives their
    // frames.
    router().acknowledge({0x14, 0x64, 0xA4});
    // The 0x16, 0x17 and 0x18 events ignore the ok flag and always return Next, so their handler
    // runs even on a frame marked not ok.
    router().handle({0x16}, [this](const AnswerFrame &f, bool) {
        CardEvent(f);
        return engine::Step::Next;
    });
    router().handle({0x17}, [this](const AnswerFrame &f, bool) {
        CardRemovedEvent(f);
        return engine::Step::Next;
    });
    router().handle({0x18}, [this](const AnswerFrame &f, bool) {
        FmiCountersEvent(f);
        return engine::Step::Next;
    });
    // Barcode and Bluetooth frames that are not ok return Stop before their handler, so
    // BarcodeEvent and BluetoothEvent only see frames marked ok.
    router().handle({0x1B}, [this](const AnswerFrame &f, bool ok) {
        if (!ok)
            return engine::Step::Stop;
        BarcodeEvent(f);
        return engine::Step::Next;
    });
    router().handle({0x1C}, [this](const AnswerFrame &f, bool ok) {
        if (!ok)
            return engine::Step::Stop;
        BluetoothEvent(f);
        return engine::Step::Next;
    });
    router().handle({0x20}, [this](const AnswerFrame &f, bool) {
        // Only the answer's status byte is kept, in hex, in the debug log.
        LogDebug(QStringLiteral("carte encodée ($") + HexByte(f.status()) + u')');
        return engine::Step::Next;
    });

    // Entering advanced mode re-runs the tab's visibility rules, so the advanced-only boxes appear
    // without the tab being shown again.
    connect(&events(), &engine::Events::advancedModeEntered, this, &CardsPanel::TabSheet5Show);
}

CardsPanel::~CardsPanel() = default;

void CardsPanel::CreateCardsForm()
{
    // The centre can only change through the double-click dialog, which accepts four-digit codes
    // only; the colour is set now for the default "0000".
    eCentre.setReadOnly(true);
    ShowCentreColour();
    // The access date defaults to today at midnight.
    eDateAcces.setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));

    rgCCAppli.setItems({QStringLiteral("Douche"), QStringLiteral("Armoire autonome pile"),
                        QStringLiteral("Autonome Mini"), QStringLiteral("Autonome Gros")});
    // Index 1 selects "Armoire autonome pile" as the default application.
    rgCCAppli.setItemIndex(1);
    rgCCType.setItems(
        {QStringLiteral("Num mapping + Numérot. + Pts"), QStringLiteral("Ouvre casier, libère (Admin)"),
         QStringLiteral("O/F casier, ne libère pas  (Ménage)"), QStringLiteral("Activ/Desactiv VIP")});
    rgCCType.setItemIndex(0);
    hint(rgCCType, QStringLiteral("numéro à 0 ou 65535 pour réinit"));
    cbxgCCConfig.setItems({QStringLiteral("cfg1 multi-casier"), QStringLiteral("cfg1"),
                           QStringLiteral("cfg2"), QStringLiteral("cfg3")});
    // The configuration choices and both version boxes start disabled.
    for (ui::Control *c : std::initializer_list<ui::Control *>{&cbxgCCConfig, &eCCVerMapp, &eCCVerCard})
        c->setEnabled(false);

    // Pages are added in this order, so "Encod. MF" is the first tab of pcEncod.
    pcEncod.addPage(&tsEncodMF);
    pcEncod.addPage(&tsEncodMini);
    hint(btnEncodMF, QStringLiteral("Init carte et écriture centre"));
    hint(bRAZMF, QStringLiteral("Suppression sécurité d'une carte mifare, effacement de la mémoire"));
    hint(btnEncoder, QStringLiteral("Init carte mifare (clé auth.)"));
    hint(syncOn, QStringLiteral("désactivation synchro"));

    // Handlers wired straight to clicked, with no job wrapper; eCentre's double-click handler is
    // also wired to clicked here.
    const std::pair<ui::Control *, void (CardsPanel::*)()> buttons[] = {
        {&bCartePres, &CardsPanel::bCartePresClick}, {&bAffGrille, &CardsPanel::bAffGrilleClick},
        {&rgCCType, &CardsPanel::rgCCTypeClick},     {&btnEncodMF, &CardsPanel::btnEncodMFClick},
        {&syncOff, &CardsPanel::btn10Click},         {&syncOn, &CardsPanel::btn11Click},
        {&eCentre, &CardsPanel::eCentreDblClick},
    };
    for (const auto &[control, handler] : buttons)
        connect(control, &ui::Control::clicked, this, handler);
    // One job at a time.
    ConnectJob(bRAZMF, QStringLiteral("effacement de la carte"), [this] { bRAZMFClick(); });
    ConnectJob(bReadCard, QStringLiteral("lecture de la carte"), [this] { bReadCardClick(); });
    ConnectJob(bWriteCard, QStringLiteral("écriture de la carte"), [this] { bWriteCardClick(); });
    ConnectJob(bCarteConfig, QStringLiteral("écriture de la carte de configuration"), [this] { bCarteConfigClick(); });
    ConnectJob(btnEncoder, QStringLiteral("encodage de la carte"), [this] { btnEncoderClick(); });
    ConnectJob(btnRestEncod, QStringLiteral("restauration de la carte"), [this] { btnRestEncodClick(); });
    // The three administrator buttons share one job label; each lambda captures its button, so the
    // caption read at click time is what bDoucheAdmClick writes on the card.
    for (ui::Button *admin : {&bDoucheAdm, &adminCupboard, &adminLocker})
        ConnectJob(*admin, QStringLiteral("écriture d'une carte administrateur"),
                   [this, admin] { bDoucheAdmClick(admin->caption()); });

    // Each change of points rewrites the label with the decimal and hex values.
    connect(&ePoints, &ui::SpinEdit::valueChanged, this, &CardsPanel::ePointsChange);
    // TimerRWPts is created stopped with a 1 s period; its handler disables it first, so each
    // start gives one correction.
    connect(&TimerRWPts, &ui::Timer::timer, this, &CardsPanel::TimerRWPtsTimer);
    connect(&tsClientCard, &ui::TabSheet::shown, this, &CardsPanel::TabSheet5Show);
    // Applies the mode-dependent visibility once at creation, before the tab is ever shown.
    TabSheet5Show();
}

void CardsPanel::AddMenuItems(ui::PopupMenu &readerActions, ui::PopupMenu &commands)
{
    // RAZCasier1Click returns a bool, so a lambda drops the result; the void handlers below
    // connect directly.
    connect(&readerActions.addItem(QStringLiteral("RAZCasier1"), QStringLiteral("RAZ Casier")),
            &ui::Control::clicked, this, [this] { RAZCasier1Click(); });
    connect(&commands.addItem(QStringLiteral("Carte1"), QStringLiteral("Carte?")), &ui::Control::clicked,
            this, &CardsPanel::Carte1Click);
    connect(&commands.addItem(QStringLiteral("Read8o01"), QStringLiteral("Read 8o@0")), &ui::Control::clicked,
            this, &CardsPanel::Read8o01Click);
}

// The grid window is created on first use, connected once, and then owned by grid_ for the panel's
// lifetime.
TfrmCCGrid &CardsPanel::OpenCardGrid()
{
    if (!grid_) {
        grid_ = std::make_unique<TfrmCCGrid>();
        ConnectGrid(*grid_);
    }
    return *grid_;
}

void CardsPanel::bAffGrilleClick()
{
    TfrmCCGrid &g = OpenCardGrid();
    // Without a ShowCardGrid callback the grid is still created and connected, but not shown.
    if (ShowCardGrid)
        ShowCardGrid(g);
}

// Command 0x11 takes the address as one byte; count is the expected data length (ReadClientCard
// checks for 16 bytes). The pending state is cleared whenever no answer arrived.
engine::Answer CardsPanel::ReadCard(int address, int count)
{
    const engine::Answer answer = SendToReader(0x11, 0, quint8(address), {}, count);
    ForgetPendingRead(answer);
    return answer;
}

// Command 0xA1 writes the bytes at the one-byte address; no pending read state is touched.
engine::Answer CardsPanel::WriteCard(int address, const QByteArray &bytes)
{
    return SendToReader(0xA1, 0, quint8(address), bytes);
}

void CardsPanel::ForgetPendingRead(const engine::Answer &answer)
{
    // The answer never came: nothing will settle what the read was waiting for.
    if (answer.received)
        return;
    state.expectedIndices.clear();
    // -1 marks a pending locker read; with no answer it falls back to 0, none, while a known
    // locker number is kept.
    if (state.lockerNumber == -1)
        state.lockerNumber = 0;
}

} // namespace cards
