// The controls of the network setup: defaults, hints, items, the connections of their
// events to the handlers, and what it reacts to of the other subsystems.
#include "netsetup/NetSetupPanel.h"
#include "netsetup/TelnetClient.h"
#include "netsetup/TfrmWizard.h"
#include "ui/Dialogs.h"

namespace netsetup {

// Both forms are built before the events are connected, so every handler finds its controls with
// their defaults.
NetSetupPanel::NetSetupPanel(engine::Services &services, engine::ReaderPort &port,
                             engine::ReaderSelection &selection, engine::ModuleDirectory &modules,
                             engine::MainPages &pages, engine::ReaderRestart &restart, QObject *parent)
    : engine::Subsystem(services, port, QStringLiteral("netsetup"), parent),
      selection_(selection),
      modules_(modules),
      pages_(pages),
      restart_(restart),
      telnet_(std::make_unique<TelnetClient>(this))
{
    CreateUdpClientForm();
    CreateXportForm();

    engine::Events &e = events();
    // A command prepared elsewhere, as colon-hex, is shown in the frame fields and so rebuilds
    // Edit5.
    connect(&e, &engine::Events::commandPrepared, this, &NetSetupPanel::FillCommandFields);
    connect(&e, &engine::Events::readerAddressShown, &eIPfixe, &ui::Edit::setText);
    connect(&e, &engine::Events::targetMacChanged, this, &NetSetupPanel::eMacChange);
    connect(&e, &engine::Events::readersUnanswered, this, [this] { bProgXport.setVisible(true); });
    // For builds of 500 and above the Telnet controls are hidden, even when readersUnanswered has
    // just shown bProgXport.
    connect(&e, &engine::Events::identityShown, this, [this](const ReaderIdentity &id) {
        // The Telnet setup is for the older readers only.
        const bool older = id.build < 500;
        bProgXport.setVisible(older);
        bWTelnet.setVisible(older);
        gbLectIP.setVisible(older);
    });
}

// Defaulted here rather than in the header, where TelnetClient is only declared, so the unique_ptr
// can delete the complete type.
NetSetupPanel::~NetSetupPanel() = default;

void NetSetupPanel::CreateUdpClientForm()
{
    for (ui::Edit *field : {&eIns, &eP1, &eP2, &eP3}) {
        // eInsChange rebuilds Edit5 only when a byte field holds exactly two characters, so one
        // typed digit leaves the frame unchanged.
        field->setMaxLength(2);
        field->setUpperCase(true);
    }
    eData2.setUpperCase(true);
    for (ui::Edit *field : {&eIns, &eP1, &eP2, &eP3, &eData2})
        connect(field, &ui::Edit::textChanged, this, [this, field] { eInsChange(*field); });
    eIPfixe.setHint(QStringLiteral("adresse ip"));
    eIPfixe.setShowHint(true);
    eMask.setHint(QStringLiteral("masque"));
    eMask.setShowHint(true);
    eGateway.setHint(QStringLiteral("gateway"));
    eGateway.setShowHint(true);
    connect(&eIPfixe, &ui::Edit::textChanged, this, &NetSetupPanel::eIPfixeChange);
    connect(&eMask, &ui::Edit::textChanged, this, &NetSetupPanel::eMaskChange);
    connect(&eGateway, &ui::Edit::textChanged, this, &NetSetupPanel::eGatewayChange);
    connect(&cbIpFix, &ui::Control::clicked, this, &NetSetupPanel::cbIpFixClick);

    ConnectJob(bSendUDP, QStringLiteral("envoi UDP"), [this] { bSendUDPClick(); });
    ConnectJob(bSendC, QStringLiteral("configuration IP"), [this] { bSendCClick(); });
    ConnectJob(bInfoCnx, QStringLiteral("lecture des infos de connexion"), [this] { bInfoCnxClick(); });
    connect(&btnPing, &ui::Control::clicked, this, [this] { btnPingClick(); });
    connect(&bStep2, &ui::Control::clicked, this, &NetSetupPanel::bStep2Click);
    connect(&bWizard, &ui::Control::clicked, this, [this] { bWizardClick(); });
    ConnectJob(bStep4, QStringLiteral("configuration IP"), [this] { bStep4Click(); });
    connect(&btn13, &ui::Control::clicked, this, &NetSetupPanel::btn13Click);
    // The same handler as the "IP Config (V5)" menu item added in AddMenuItems.
    ConnectJob(btn4, QStringLiteral("configuration IP fixe"), [this] { IPFixe1Click(); });
    connect(&tsUdpClient, &ui::TabSheet::shown, this, &NetSetupPanel::TabSheet8Show);
}

void NetSetupPanel::CreateXportForm()
{
    eAddrIPNew.setHint(QStringLiteral("Adresse du lecteur (à configurer)"));
    eAddrIPNew.setShowHint(true);
    const char *octetNames[] = {"lIP1", "lIP2", "lIP3", "lIP4"};
    for (int i = 0; i < 4; ++i)
        lIP[size_t(i)] = new ui::Label(this, QString::fromLatin1(octetNames[i]), QStringLiteral("000"));
    cClass.setItems({QStringLiteral("Class A"), QStringLiteral("Class B"), QStringLiteral("Class C")});
    // Index 2 selects "Class C"; rgIP below starts on "Auto".
    cClass.setItemIndex(2);
    rgIP.setItems({QStringLiteral("Auto"), QStringLiteral("Fixe")});
    rgIP.setItemIndex(0);
    rgIP.setColumns(2);
    cbBaudRate.setItems({QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
                         QStringLiteral("57600"), QStringLiteral("115200")});
    // Index 3 selects 57600, the speed named by the "Xport 57600" button.
    cbBaudRate.setItemIndex(3);
    // The Telnet input line and its send button start hidden, and bWTelnet starts disabled.
    eTelNet.setVisible(false);
    bSendTelNet.setVisible(false);
    bWTelnet.setEnabled(false);
    bProgXport.setHint(QStringLiteral("Programmation vitesse xport (F8)"));
    bProgXport.setShowHint(true);
    // Shown when readers found by the search did not answer the listage, and for the
    // older readers.
    bProgXport.setVisible(false);

    connect(&eAddrIPNew, &ui::Edit::textChanged, this, &NetSetupPanel::eAddrIPNewChange);
    connect(&rgIP, &ui::Control::clicked, this, &NetSetupPanel::rgIPClick);
    connect(&cClass, &ui::ListBox::itemIndexChanged, this, &NetSetupPanel::cClassChange);
    // Either box, clicked or changed by the program.
    connect(&cbNetWrk, &ui::CheckBox::checkedChanged, this, &NetSetupPanel::cbSerialClick);
    connect(&cbSerial, &ui::CheckBox::checkedChanged, this, &NetSetupPanel::cbSerialClick);
    connect(&bWTelnet, &ui::Control::clicked, this, [this] { bWTelnetClick(); });
    connect(&bSendTelNet, &ui::Control::clicked, this, &NetSetupPanel::bSendTelNetClick);
    connect(&bProgXport, &ui::Control::clicked, this, &NetSetupPanel::bProgXportClick);
    // The module's setup takes the lock itself once started, until the module is back.
    HoldWhileJobsRun({&bWTelnet, &bProgXport});
    connect(&TimerXport, &ui::Timer::timer, this, &NetSetupPanel::TimerXportTimer);
    // Single-shot, so each wait gives at most one timeout.
    promptWait_.setSingleShot(true);
    connect(&promptWait_, &QTimer::timeout, this, &NetSetupPanel::PromptWaitTimeout);

    // The client's events are handled one at a time, after the socket's own handling.
    TelnetClient &t = *telnet_;
    // The client takes the port state.telnetPort holds at this point.
    t.port = state.telnetPort;
    connect(&t, &TelnetClient::dataAvailable, this, &NetSetupPanel::IdTelnetDataAvailable,
            Qt::QueuedConnection);
    connect(&t, &TelnetClient::status, this, &NetSetupPanel::IdTelnet1Status, Qt::QueuedConnection);
    // Unlike the two queued connections above, Telnet commands are handled at once, during the
    // socket's own handling.
    connect(&t, &TelnetClient::telnetCommand, this, &NetSetupPanel::IdTelnet1TelnetCommand);
}

void NetSetupPanel::AddMenuItems(ui::PopupMenu &readerActions, ui::PopupMenu &commands)
{
    connect(&readerActions.addItem(QStringLiteral("IPFixe1"), QStringLiteral("IP Config (V5)")),
            &ui::Control::clicked, this, [this] { IPFixe1Click(); });
    // Each entry gives an object name, a caption and the handler its menu item runs.
    const std::tuple<const char *, const char *, void (NetSetupPanel::*)()> prepared[] = {
        {"Synchro2", "Synchro", &NetSetupPanel::Synchro2Click},
        {"Reboot2", "Reboot", &NetSetupPanel::Reboot2Click},
    };
    for (const auto &[name, caption, handler] : prepared)
        connect(&commands.addItem(QString::fromLatin1(name), QString::fromLatin1(caption)),
                &ui::Control::clicked, this, handler);
}

void NetSetupPanel::Alert(const QString &header, const QString &text, int ms, ui::Color color)
{
    // The alert is shown at the bottom right for `ms` milliseconds.
    dialogs().alert({header, text, color, ms, ui::AlertPosition::BottomRight});
}

} // namespace netsetup
