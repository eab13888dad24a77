// The version display: what the last analysis found, in one line for the window.
#include "shell/TfPrincipale.h"

namespace {

const char *const kKinds[] = {"mini", "gros", "gros/aa", "antenne active", "mini autonome"};

} // namespace

void TfPrincipale::ShowVersionDisplay()
{
    const ReaderIdentity &id = readers.identity;
    const QString kind = id.kind >= 0 && id.kind < int(std::size(kKinds))
                             ? QString::fromLatin1(kKinds[id.kind])
                             : QStringLiteral("inconnu");
    lblReaderVersion.setCaption(QStringLiteral("%1 - %2 - build %3").arg(id.version, kind).arg(id.build));
}
