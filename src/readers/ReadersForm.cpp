// The controls of the reader discovery and identification: menus, defaults, hints, the
// connections of their events to the handlers, and the answers it handles.
#include "protocol/Conversions.h"
#include "readers/ReadersPanel.h"
#include "readers/TfrmReader.h"

namespace readers {

ReadersPanel::ReadersPanel(engine::Services &services, engine::ReaderPort &port, engine::LinkSwitches &links,
                           const engine::Later<engine::MacExchange> &macExchange, QObject *parent)
    : engine::Subsystem(services, port, QStringLiteral("readers"), parent),
      links_(links),
      macExchange_(macExchange)
{
    CreateReadersForm();
}

ReadersPanel::~ReadersPanel() = default;

void ReadersPanel::CreateReadersForm()
{
    rgReader.clearItems();
    rgReader.setColumns(1);
    cbMini.setEnabled(false);

    pmReaders.addItem(QStringLiteral("ajouter1"), QStringLiteral("ajouter"));
    pmReaders.addItem(QStringLiteral("modifier1"), QStringLiteral("modifier"));
    connect(pmReaders.item(QStringLiteral("ajouter1")), &ui::Control::clicked, this,
            &ReadersPanel::ajouter1Click);
    connect(pmReaders.item(QStringLiteral("modifier1")), &ui::Control::clicked, this,
            &ReadersPanel::modifier1Click);

    connect(&pmReaderActions.addItem(QStringLiteral("Version1"), QStringLiteral("Version")),
            &ui::Control::clicked, this, &ReadersPanel::bVersionClick);
    connect(&pmReaderActions.addItem(QStringLiteral("RF1"), QStringLiteral("infos RF")),
            &ui::Control::clicked, this, &ReadersPanel::RF1Click);
    connect(&pmCommandes.addItem(QStringLiteral("Listage1"), QStringLiteral("Listage")),
            &ui::Control::clicked, this, &ReadersPanel::Listage1Click);

    // One job at a time: a Listage, a readout.
    ConnectJob(bDetect, QStringLiteral("Listage"), [this] { bDetectClick(); });
    for (ui::Button *b : {&bVersion, &bVersion2, &bVersion3})
        ConnectJob(*b, QStringLiteral("lecture de la configuration"), [this] { bVersionClick(); });
    connect(&bScanIP, &ui::Control::clicked, this, &ReadersPanel::bScanIPClick);
    connect(&bScanMac, &ui::Control::clicked, this, &ReadersPanel::bScanIPClick);
    connect(&rgReader, &ui::Control::clicked, this, &ReadersPanel::rgReaderClick);
    connect(&cbMini, &ui::Control::clicked, this, &ReadersPanel::cbMiniClick);
    connect(&timerScan, &ui::Timer::timer, this, &ReadersPanel::TimerScanTimer);
    bDetect.setHint(QStringLiteral("F6"));

    eMac.setHint(QStringLiteral("ex. :00:CC:03:EA:F5:51"));
    eMac.setShowHint(true);
    connect(&eMac, &ui::Edit::textChanged, &events(), &engine::Events::targetMacChanged);
    connect(&lbMacs, &ui::Control::clicked, this, &ReadersPanel::lbMacsClick);

    // The answers of the reader session.
    router().handle({0x15}, [](const AnswerFrame &, bool ok) {
        // The page's data goes back to its requester with the answer.
        return ok ? engine::Step::Next : engine::Step::Stop;
    });
    router().handle({0x28}, [this](const AnswerFrame &f, bool) {
        if (state.identity.kind == KIND_MINI)
            LogDebug(QStringLiteral("-infos rf : ") + BytesToColonHex(f.data()));
        return engine::Step::Next;
    });
    router().handle({0x35}, [this](const AnswerFrame &f, bool ok) { return BootloaderAnswer(f, ok); });
    router().handle({0x54, 0x55}, [this](const AnswerFrame &f, bool ok) { return ListageAnswer(f, ok); });
    router().acknowledge({0xA8, 0xAC});

    // A synchronisation is followed by the readout when "Version auto" is checked.
    // A synchronisation inside a readout (the linked antenna's) starts no other readout.
    connect(&events(), &engine::Events::synchronised, this, [this] {
        if (!cbVersionAuto.checked() || readout_)
            return;
        if (port().udpMode())
            UdpVersionReadout();
        else
            bVersionClick();
    });
    connect(&events(), &engine::Events::advancedModeEntered, this, &ReadersPanel::UpdateCommandButtons);
    connect(&events(), &engine::Events::updateControlsLocked, this,
            [this](bool locked) { bDetect.setEnabled(!locked); });
    connect(&events(), &engine::Events::readerButtonsReleased, this, [this] { bDetect.setEnabled(true); });
}

} // namespace readers
