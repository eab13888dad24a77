#include "shell/TfPrincipale.h"

#include "links/Tdm01.h"
#include "platform/Delay.h"
#include "platform/LocalAddress.h"
#include "platform/OtherPrograms.h"

ShellServices ShellServices::system()
{
    return {SemaphoreExists, CloseOtherProgram, LocalIPv4Address};
}

TfPrincipale::TfPrincipale(Tdm01 &dm, ui::Dialogs &dialogs, const QStringList &arguments, QObject *parent)
    : QObject(parent), dm(dm), dialogs(dialogs), arguments(arguments)
{
    setObjectName(QStringLiteral("TfPrincipale"));
    // The form as designed, subsystem by subsystem.
    CreateShellForm();
    CreateLinksForm();
    CreateReadersForm();
    CreateConfigForm();
    CreateNetsetupForm();
    // Then its creation handler.
    FormCreate();
}

TfPrincipale::~TfPrincipale() = default;

bool TfPrincipale::Delay(int ms)
{
    return ::Delay(ms);
}

void TfPrincipale::CreateShellForm()
{
    MainMemo.setReadOnly(true);
    MemoDebug.setReadOnly(true);
    MemoDebug.setWordWrap(false);
    mLogTCP.setReadOnly(true);

    pmMemos.addItem(QStringLiteral("Clearmemomain1"), QStringLiteral("Clear memo main"));
    pmMemos.addItem(QStringLiteral("Clearmemodebug1"), QStringLiteral("Clear memo debug"));
    pmMemos.addItem(QStringLiteral("Clearallmemos1"), QStringLiteral("Clear all memos"));
    pmMemos.addSeparator();
    pmMemos.addItem(QStringLiteral("Savememomain1"), QStringLiteral("Save memo main"));
    pmMemos.addItem(QStringLiteral("Savememodebug1"), QStringLiteral("Save memo debug"));
    pmMemos.addItem(QStringLiteral("Saveallmemos1"), QStringLiteral("Save all memos"));
    const std::pair<const char *, void (TfPrincipale::*)()> menu[] = {
        {"Clearmemomain1", &TfPrincipale::Clearmemomain1Click},
        {"Clearmemodebug1", &TfPrincipale::Clearmemodebug1Click},
        {"Clearallmemos1", &TfPrincipale::Clearallmemos1Click},
        {"Savememomain1", &TfPrincipale::Savememomain1Click},
        {"Savememodebug1", &TfPrincipale::Savememodebug1Click},
        {"Saveallmemos1", &TfPrincipale::Saveallmemos1Click},
    };
    for (const auto &[name, handler] : menu)
        connect(pmMemos.item(QString::fromLatin1(name)), &ui::Control::clicked, this, handler);

    JvPageControl1.addPage(&tsOptionsLog);
    JvPageControl2.addPage(&tsDebug);

    cbSave.setHint(QStringLiteral("Enregistre le log dans le dossier du programme"));
    cbSave.setShowHint(true);
    connect(&cbSave, &ui::CheckBox::checkedChanged, this, [this](bool checked) {
        if (checked)
            SaveDebugLogNow();
        else
            debugLogFile_.stop();
    });

    connect(&lblAdvanced, &ui::Control::clicked, this, &TfPrincipale::lblAdvancedClick);

    JvLED6.setHint(QStringLiteral("Logiciels Orvel en fonction"));
    JvLED6.setShowHint(true);
    JvLED6.setBlinkInterval(750);
    JvLED6.setActive(false);
    JvLED6.setVisible(false);

    connect(&Timer1, &ui::Timer::timer, this, &TfPrincipale::Timer1Timer);
    connect(&TimerSRV, &ui::Timer::timer, this, &TfPrincipale::TimerSRVTimer);

    // The link boxes are unusable until the deferred initialisation has run.
    for (ui::CheckBox *box : {&cbUSB, &cbCom, &cbIP}) {
        box->setChecked(false);
        box->setEnabled(false);
    }

    // Logs: the debug log follows "Sauver log"; both are trimmed when idle.
    connect(&MemoDebug, &ui::Memo::lineAppended, this,
            [this](const QString &line) { MemoDebugChanged(true, line); });
    for (auto signal : {&ui::Memo::cleared, &ui::Memo::reset})
        connect(&MemoDebug, signal, this, [this] { MemoDebugChanged(false, {}); });
    connect(&MemoDebug, &ui::Memo::trimmed, this, [this] { MemoDebugChanged(false, {}); });
    connect(&MemoDebug, &ui::Memo::lineAppended, this, [this] {
        if (MemoDebug.lineCount() > 2500)
            ScheduleIdle();
    });
    connect(&MainMemo, &ui::Memo::lineAppended, this, [this] {
        if (MainMemo.lineCount() > 500)
            ScheduleIdle();
    });
    connect(&NestedWaits::instance(), &NestedWaits::allEnded, this, [this] {
        if (idleDeferred_) {
            idleDeferred_ = false;
            ScheduleIdle();
        }
    });
}
