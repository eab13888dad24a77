// The version display: what the last analysis found, in one line for the window.
#include "readers/ReadersPanel.h"

namespace readers {

void ReadersPanel::ShowVersionDisplay()
{
    const ReaderIdentity &id = state.identity;
    lblReaderVersion.setCaption(
        QStringLiteral("%1 - %2 - build %3").arg(id.version, KindName(id.kind)).arg(id.build));
}

} // namespace readers
