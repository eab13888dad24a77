#pragma once
// The automatic synchronisation switches ("Resynchro auto" of the links, "Version auto" of
// the reader discovery), as the reader encoding turns them off around its work ("Init")
// and on again ("Fin"). The composition root implements it over the subsystems that own
// the switches.
namespace engine {

class AutoSynchronisation {
public:
    virtual ~AutoSynchronisation() = default;
    // Ticks (on) or unticks both switches.
    virtual void SetAutoSynchronisation(bool on) = 0;
};

} // namespace engine
