// Unsolicited frames of the readers: a card presented, a card removed, a barcode, a
// Bluetooth identifier, the turnstile counters; what the client-card page, the logs and
// the notifications show of them, and the answer to a passage.
#include <exception>

#include "cards/CardData.h"
#include "cards/CardsPanel.h"
#include "protocol/Conversions.h"
#include "ui/Dialogs.h"

namespace cards {

namespace {

// Font colour of the centre field when ShowCentreColour finds a positive number in it.
const ui::Color kBlue = ui::Color::fromRgb(0x0000FF);

// The exception text is read in the local 8-bit encoding, so that it can go into the French debug
// log.
QString Message(const std::exception &e)
{
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// The indices expectation and the locker number of the previous card are cleared before decoding,
// so neither a stale check nor a stale locker value can attach to this card. A failure while
// showing the passage is only logged: the answer to the passage and the checks still run. The
// steps run in this order: display, an optional Delay(100) when an answer is chosen, the answer,
// then the checks, which may start a card read.
void CardsPanel::CardEvent(const AnswerFrame &frame)
{
    state.expectedIndices.clear();
    state.lockerNumber = 0;
    try {
        AffichageInfosPassage(frame);
    } catch (const std::exception &e) {
        LogDebug(QStringLiteral("Erreur $16, AffichageInfosPassage : ") + Message(e));
    }
    if (EventOptions().answer != engine::PassageChoice::None)
        Delay(100);
    PassageAction(true);
    CardEventChecks(frame);
}

// Takes the same display path as a card, but the state is not cleared, no delay or check follows,
// and a display answer only strikes (PassageAction(false)).
void CardsPanel::BarcodeEvent(const AnswerFrame &frame)
{
    try {
        AffichageInfosPassage(frame);
    } catch (const std::exception &e) {
        LogDebug(QStringLiteral("Erreur $1B, AffichageInfosPassage : ") + Message(e));
    }
    PassageAction(false);
}

// The identifier bytes are logged as colon-separated hex in both logs and carried raw in the
// report. The passage is then answered without a display message.
void CardsPanel::BluetoothEvent(const AnswerFrame &frame)
{
    const QString line = QStringLiteral("<bluetooth, mac: ") + BytesToColonHex(frame.data());
    LogDebug(line);
    LogMain(line);
    CardEventReport report;
    report.kind = CardEventReport::Kind::Bluetooth;
    report.number = frame.number();
    report.bluetooth = frame.data();
    emit cardEventShown(report);
    PassageAction(false);
}

// The locker number is set to 0 and the page is reset to its empty values before the alert, so
// nothing of the removed card stays shown.
void CardsPanel::CardRemovedEvent(const AnswerFrame &frame)
{
    state.lockerNumber = 0;
    ClearCardPage();
    dialogs().alert({QStringLiteral("retrait carte"), QString(), ui::colors::Yellow, 1000,
                     ui::AlertPosition::BottomRight});
    LogMain(QStringLiteral("retrait carte"));
    LogDebug(QStringLiteral("-retrait carte"));
    CardEventReport report;
    report.kind = CardEventReport::Kind::Removed;
    report.number = frame.number();
    emit cardEventShown(report);
}

// The first two data bytes are the counters of directions 1 and 2. A zero count is not logged but
// is still reported, so the report always holds both values.
void CardsPanel::FmiCountersEvent(const AnswerFrame &f)
{
    CardEventReport report;
    report.kind = CardEventReport::Kind::Fmi;
    report.number = f.number();
    for (int direction = 1; direction <= 2; ++direction) {
        const int count = f.dataByte(direction - 1);
        report.fmi[direction - 1] = count;
        if (count == 0)
            continue;
        LogMain(QStringLiteral("FMI sens %1 :%2x").arg(direction).arg(count));
        LogDebug(QStringLiteral("-fmi sens %1 :%2x").arg(direction).arg(count));
    }
    emit cardEventShown(report);
}

// The first decoded index goes into eIndice, or 1 when the frame holds no index values. The
// returned text comes from IndicesText, which is also given a missing value.
QString CardsPanel::ParseIndices(const AnswerFrame &frame)
{
    const std::optional<IndexValues> values = ParseIndexValues(frame);
    eIndice.setValue(values ? (*values)[0] : 1);
    return IndicesText(values);
}

// Decodes the frame with the points currently shown, logs the kind of event, and fills the page.
// It may start the points correction and sets the write-card button. It reports the event, then
// may read the locker block, and last publishes the read/write address range of this card's kind.
void CardsPanel::AffichageInfosPassage(const AnswerFrame &frame)
{
    const Passage p = DecodePassage(frame, ePoints.value());
    state.lockerNumber = p.lockerNumber;
    if (p.barcodeEvent) {
        LogDebug(QStringLiteral("Code Barre ") + p.barcode);
        LogMain(QStringLiteral("-code Barre ") + p.barcode);
    } else if (p.layout == Layout::None) {
        LogDebug(QStringLiteral(" insertion carte inconnue / non gérée"));
        LogMain(QStringLiteral(" insertion carte inconnue / non gérée"));
    }
    if (!p.type.invalid.isEmpty())
        LogDebug(p.type.invalid);

    const PassageOptions options = EventOptions();
    cardIdLabel.setCaption(options.cardId ? QStringLiteral("cardID: ") + p.identifier : QString());
    eCentre.setText(p.centre);
    ShowCentreColour();
    const QString na = QStringLiteral("n/a");
    QString indices = na;
    // Indices are parsed only when the centre or the data is something other than "n/a"; otherwise
    // the text stays "n/a".
    if (p.centre != na || p.data != na)
        indices = ParseIndices(frame);
    const QString summary = PassageSummary(p, indices);
    if (!summary.isEmpty())
        LogMain(summary);
    if (options.cardId)
        LogDebug(QStringLiteral("cardID: ") + p.identifier);
    ePoints.setValue(p.points);

    // Points correction: the points of the card failed their check or are at their maximum.
    // A frame too short to hold the points block starts nothing: the card is not written
    // on bytes that never came.
    const bool mifare = MifareFamily(p.status);
    // Mifare-family cards are never corrected, and the "Correction CHK points" option must be on.
    if (!mifare && options.fixPoints && p.pointsBlockValid.has_value() &&
        (ePoints.value() >= 65535 || !*p.pointsBlockValid))
        TimerRWPts.setEnabled(true);

    // Write-card button: always in advanced mode; in the client modes only for the card
    // of the expected centre and access index.
    const QString expectedCentre = mode().expectedCentre;
    const int expectedIndex = mode().expectedAccessIndex;
    const bool centreMatches = !expectedCentre.isEmpty() && p.centre == expectedCentre;
    const bool indexMatches = expectedIndex > 0 && eIndice.value() == expectedIndex;
    // With an expected centre "0123" and no expected index, a matching centre alone enables the
    // button. With both expected, both must match. With neither, both matches are false and the
    // button is disabled.
    if (mode().advanced)
        bWriteCard.setEnabled(true);
    else if (!expectedCentre.isEmpty() && expectedIndex > 0)
        bWriteCard.setEnabled(centreMatches && indexMatches);
    else
        bWriteCard.setEnabled(centreMatches || indexMatches);

    dialogs().alert({QStringLiteral("insertion carte ") + p.type.name, QStringLiteral("centre ") + p.centre,
                     ui::colors::Green, 2000, ui::AlertPosition::BottomRight});

    // Shown before the locker read below: frames that come meanwhile are shown after it.
    CardEventReport report;
    // A barcode frame is reported as Barcode, every other decoded frame as Insertion, with the
    // decoded passage and the indices text.
    report.kind = p.barcodeEvent ? CardEventReport::Kind::Barcode : CardEventReport::Kind::Insertion;
    report.number = frame.number();
    report.passage = p;
    report.indices = indices;
    emit cardEventShown(report);

    if (options.locker) {
        // A locker card carries its own number and function. Any other card gets its locker block
        // read, and lockerNumber -1 marks that read as pending, so CardReadAnswer takes the 3-byte
        // answer as the locker block.
        if (p.lockerCard) {
            eCCNumLectr.setValue(p.lockerNumber);
            QString text = p.lockerText;
            // Functions 1 to 3 prefix the locker text with their role, and function 4 replaces it
            // with "VIP". Any other value logs the locker text as it came.
            switch (p.lockerFunction) {
            case 1:
                text = QStringLiteral(" admin casier Numérotation, suivant #") + p.lockerText;
                break;
            case 2:
                text = QStringLiteral(" admin casier Admin, dernier #") + p.lockerText;
                break;
            case 3:
                text = QStringLiteral(" admin casier Ménage, dernier #") + p.lockerText;
                break;
            case 4:
                text = QStringLiteral(" admin casier VIP");
                break;
            default:
                break;
            }
            LogDebug(text);
            LogMain(text);
        } else {
            state.lockerNumber = -1;
            ReadCard(kLockerAddress, 3);
        }
    }

    // The card address range of the read/write test follows the kind of card.
    if (p.status >= 0x90 && p.status <= 0x93) {
        state.rwMin = QStringLiteral("$30");
        state.rwMax = QStringLiteral("$EF");
    } else if (p.status >= 0x94 && p.status <= 0x97) {
        state.rwMin = QStringLiteral("$10");
        state.rwMax = QStringLiteral("$3F");
    } else {
        state.rwMin = QStringLiteral("$30");
        state.rwMax = QStringLiteral("$3F");
    }
    emit events().cardAddressRangeShown(state.rwMin, state.rwMax);
}

// Once set, these options replace the window's boxes in EventOptions for every later event;
// nothing here unsets them.
void CardsPanel::WatchEvents(const PassageOptions &options)
{
    watchOptions_ = options;
}

PassageOptions CardsPanel::EventOptions() const
{
    if (watchOptions_)
        return *watchOptions_;
    PassageOptions options;
    options.cardId = cbCardId.checked();
    options.checkIndices = cbChkInd.checked();
    options.locker = cbCasier.checked();
    options.fixPoints = cbCorrPts.checked();
    options.answer = actions_.passageChoice();
    return options;
}

// Strike is given true for a refusal. withDisplay matters only for the two display choices: when
// it is false they strike but show no message. Playlist runs the playlist without a strike.
void CardsPanel::PassageAction(bool withDisplay)
{
    engine::ReaderActions &actions = actions_;
    const engine::PassageChoice choice = EventOptions().answer;
    switch (choice) {
    case engine::PassageChoice::None:
        break;
    case engine::PassageChoice::Granted:
    case engine::PassageChoice::Refused:
        actions.Strike(choice == engine::PassageChoice::Refused);
        break;
    case engine::PassageChoice::GrantedDisplay:
    case engine::PassageChoice::RefusedDisplay: {
        const bool granted = choice == engine::PassageChoice::GrantedDisplay;
        actions.Strike(!granted);
        if (!withDisplay)
            break;
        passageResponses_->ShowPassageMessage(granted);
        break;
    }
    case engine::PassageChoice::Playlist:
        passageResponses_->RunPlaylist();
        break;
    }
}

// The expected indices are kept in state before the 8-byte read at the access-index address, so
// CardReadAnswer compares its first 6 bytes against them. When startMode is not 0, the index and
// centre fields turn red when they differ from the mode's expected values.
void CardsPanel::CardEventChecks(const AnswerFrame &frame)
{
    if (EventOptions().checkIndices) {
        if (const std::optional<QByteArray> expected = ExpectedIndices(frame)) {
            state.expectedIndices = *expected;
            ReadCard(kAccessIndexAddress, 8);
        } else {
            LogDebug(
                QStringLiteral("-vérification indices impossible : pas de bloc d'indices dans l'événement"));
        }
    }
    if (mode().startMode != 0) {
        const ui::Color red = ui::colors::Red;
        const int expectedIndex = mode().expectedAccessIndex;
        eIndice.setColor(eIndice.value() == expectedIndex ? ui::colors::Default : red);
        eCentre.setColor(eCentre.text() == mode().expectedCentre ? ui::colors::Default : red);
    }
}

// Resets the stored field values and every control of the page. The access date becomes today at
// midnight, and the centre "0000" is then coloured red by ShowCentreColour.
void CardsPanel::ClearCardPage()
{
    state.cardFields = CardFieldValues();
    ePoints.setValue(0);
    eCentre.setText(QStringLiteral("0000"));
    ShowCentreColour();
    eIndice.setValue(1);
    eAcces.setText(QString());
    eDateAcces.setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    eSeances.setValue(0);
    eNom.setText(QString());
    ePrenom.setText(QString());
    cardIdLabel.setCaption(QString());
}

// Copies to the controls the values FieldReadAnswer stored for a selector: 32 and 176 the name, 64
// the access with its date and visits, and 160 the first name. Any other selector changes nothing.
void CardsPanel::CardFieldRead(int selector)
{
    const CardFieldValues &f = state.cardFields;
    switch (selector) {
    case 32:
    case 176:
        eNom.setText(f.nom);
        break;
    case 64:
        eAcces.setText(f.acces);
        eDateAcces.setDateTime(f.dateAcces);
        eSeances.setValue(f.seances);
        break;
    case 160:
        ePrenom.setText(f.prenom);
        break;
    default:
        break;
    }
}

// Only a decimal integer above zero is blue; "0000", an empty text or a non-number is red.
void CardsPanel::ShowCentreColour()
{
    bool number = false;
    const int value = eCentre.text().toInt(&number, 10);
    eCentre.setFontColor(number && value > 0 ? kBlue : ui::colors::Red);
}

} // namespace cards
