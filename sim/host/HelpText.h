#pragma once
#include <QString>

namespace sim {

// How the virtual readers behave where the tool's expectations leave a choice
// (readersim --help).
QString BehaviourHelp();
// The scenario file format (readersim --help).
QString ScenarioHelp();

} // namespace sim
