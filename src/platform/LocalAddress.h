#pragma once
#include <QString>

// The workstation's own IPv4 address: the first address of an interface that is up,
// running and not the loopback. Empty when there is none.
QString LocalIPv4Address();
