#pragma once
// A small valid firmware package for the tests: four load records of 100 bytes, then the
// activation record naming the new version.
#include <QByteArray>

namespace testsupport {

inline QByteArray SmallFirmwarePackage(const QByteArray &version = "Reader V5.91 Mifare")
{
    QByteArray p;
    for (int i = 0; i < 4; ++i)
        p.append('L').append(char(100)).append(QByteArray(100, char(i)));
    p.append('A').append(char(version.size())).append(version).append("R\0", 2);
    return p;
}

} // namespace testsupport
