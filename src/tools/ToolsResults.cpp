/*
 * Builds the French failure reason for a reader answer and gives the item names of the command
 * loop.
 */
#include "tools/ToolsResults.h"

#include "protocol/Conversions.h"
#include "protocol/Tables.h"

namespace tools {

QString AnswerFailure(const engine::Answer &answer, const QString &what)
{
    // A non-empty refusal takes precedence over both the no-answer case and the status case.
    if (!answer.refusal.isEmpty())
        return what + QStringLiteral(" non envoyé : ") + answer.refusal;
    if (Unanswered(answer)) {
        // "à le texte" is "au texte".
        QString to = QStringLiteral("à ") + what;
        // The article merges with "à": "le texte" gives "au texte", "les données" gives "aux
        // données", and "l'écriture" stays "à l'écriture".
        if (what.startsWith(QLatin1String("le ")))
            to = QStringLiteral("au ") + what.mid(3);
        else if (what.startsWith(QLatin1String("les ")))
            to = QStringLiteral("aux ") + what.mid(4);
        return QStringLiteral("pas de réponse du lecteur ") + to;
    }
    // When StatusMessage gives nothing, the third argument is empty and the reason ends at the hex
    // status.
    const QString message = StatusMessage(answer.status);
    return QStringLiteral("le lecteur a refusé %1 (statut $%2%3)")
        .arg(what, HexByte(answer.status), message.isEmpty() ? QString() : QStringLiteral(" : ") + message);
}

QStringList LoopCommandNames()
{
    // The default command of CommandLoopOptions, "Read", must stay among these names.
    return {QStringLiteral("Listage"), QStringLiteral("Bip"),  QStringLiteral("Gache"),
            QStringLiteral("Carte?"),  QStringLiteral("Read"), QStringLiteral("Write")};
}

} // namespace tools
