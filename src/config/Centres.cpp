// The authorised centres list (page 4): writing it from mCentres, clearing it.
#include "config/ConfigData.h"
#include "config/ConfigPanel.h"
#include "protocol/ConfigPages.h"
#include "protocol/Conversions.h"

namespace config {

namespace {

const QString kCentresStep = QStringLiteral("page 4 (centres)");

} // namespace

CentresWrite ConfigPanel::WriteCentresList(const CentresList &list)
{
    CentresWrite result;
    // Logs the line to both logs, fails the result with the step name in front of the reason, and
    // returns a copy. Each refusal therefore ends the write before anything is sent.
    const auto refuse = [&](const QString &line, const QString &reason) {
        LogMain(line);
        LogDebug(line);
        result.fail(kCentresStep + QStringLiteral(" : ") + reason);
        return result;
    };
    QByteArray data;
    bool clear = false;
    switch (list.kind) {
    case CentresList::Kind::Clear:
        clear = true;
        break;
    case CentresList::Kind::BadCount:
        return refuse(QStringLiteral("Erreur : liste de centres\n\r%1 car.").arg(list.characters),
                      QStringLiteral("liste de %1 caractères, pas un multiple de 4, rien n'est écrit")
                          .arg(list.characters));
    case CentresList::Kind::TooMany:
        return refuse(
            QStringLiteral("Erreur : liste de centres, %1 centres (%2 au plus)")
                .arg(list.centres)
                .arg(kMaxCentres),
            QStringLiteral("%1 centres, %2 au plus, rien n'est écrit").arg(list.centres).arg(kMaxCentres));
    case CentresList::Kind::Write:
    case CentresList::Kind::Empty:
        // A list of kind Empty has no data, so it falls through with nothing to send and succeeds
        // below.
        data = list.data;
        if (!data.isEmpty())
            LogDebug(QStringLiteral("-write centers:\"") + BytesToColonHex(data) + QLatin1Char('"'));
        break;
    }

    // Nothing to write fails nothing.
    engine::Answer answer;
    if (!data.isEmpty()) {
        LogMain(QStringLiteral("Ecriture de la configuration des centres autorisés"));
        writeProgress().stepIt();
        // The centres go to the written page number of kCentres with P2 0.
        answer = SendToReader(ConfigPages::kWriteIns, ConfigPages::kCentres.written, 0, data);
        result.sent = true;
        result.centres = list.centres;
    }
    if (clear) {
        writeProgress().stepIt();
        LogMain(QStringLiteral("Ecriture de la configuration - effacement  des centres autorisés"));
        // A clear is the same write command with no data bytes.
        answer = SendToReader(ConfigPages::kWriteIns, ConfigPages::kCentres.written, 0);
        result.sent = true;
        result.cleared = true;
    }
    // Nothing was sent, for example an empty memo, so the write succeeds without touching the
    // reader.
    if (!result.sent) {
        result.succeed();
        return result;
    }
    // StepVerdict turns the reader's answer into ok or a reason tagged with the page 4 step.
    const engine::Verdict v = StepVerdict(answer, kCentresStep);
    if (!v.ok) {
        LogMain(QStringLiteral("Erreur"));
        result.fail(v.reason);
    } else {
        result.succeed();
    }
    return result;
}

bool ConfigPanel::WriteCentres(bool clear)
{
    // Without a prepared reader link nothing is parsed, cleared or written, and the memo stays as
    // typed.
    if (!selection().PrepareReaderLink())
        return false;
    if (clear) {
        mCentres.clear();
        CentresList list;
        list.kind = CentresList::Kind::Clear;
        // Only the ok flag of the result reaches the caller. The logs carry the reason.
        return WriteCentresList(list).ok;
    }
    const CentresList list = ParseCentres(mCentres.text());
    // The memo is rewritten with the trimmed text, so the technician sees what was parsed.
    mCentres.setText(list.trimmed);
    // A text starting with "FFFF" empties the memo and then clears the reader's list.
    if (list.kind == CentresList::Kind::Clear)
        mCentres.clear();
    return WriteCentresList(list).ok;
}

void ConfigPanel::bWriteCfg3Click()
{
    {
        // The inner braces end the job scope before bVersionClick runs. The version readout
        // therefore starts after this job. If the job is refused, the handler returns and no
        // readout follows.
        const engine::JobScope job(jobs(), QStringLiteral("écriture des centres autorisés"));
        if (JobRefused(job))
            return;
        WriteCentres(false);
    }
    // The readout follows whether the write succeeded or failed.
    selection().bVersionClick();
}

void ConfigPanel::bRazCentresClick()
{
    {
        const engine::JobScope job(jobs(), QStringLiteral("effacement des centres autorisés"));
        if (JobRefused(job))
            return;
        LogDebug(QStringLiteral("-init centers"));
        WriteCentres(true);
    }
    selection().bVersionClick();
}

void ConfigPanel::RazCentres1Click()
{
    // Goes through the button, so the menu item takes the same job and readout path as
    // bRazCentres.
    bRazCentres.click();
}

} // namespace config
