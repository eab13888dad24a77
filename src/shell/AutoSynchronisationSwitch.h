#pragma once
// "Init" and "Fin" of the reader encoding switch the automatic synchronisation: "Resynchro
// auto" of the links and "Version auto" of the reader discovery, both at once.
#include "engine/AutoSynchronisation.h"
#include "links/LinksPanel.h"
#include "readers/ReadersPanel.h"

namespace shell {

class AutoSynchronisationSwitch : public engine::AutoSynchronisation {
public:
    AutoSynchronisationSwitch(links::LinksPanel &links, readers::ReadersPanel &readers)
        : links_(links),
          readers_(readers)
    {
    }

    void SetAutoSynchronisation(bool on) override
    {
        links_.cbSynchro.setChecked(on);
        readers_.cbVersionAuto.setChecked(on);
    }

private:
    links::LinksPanel &links_;
    readers::ReadersPanel &readers_;
};

} // namespace shell
