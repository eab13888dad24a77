#pragma once
// The version of the programs: the project's version, and the checkout it was built from
// ("0.1 (a1b2c3d)").
#include <QString>

QString ToolVersion();
