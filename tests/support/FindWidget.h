#pragma once
// A named child widget of `in`, or a test failure that names it.
#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

namespace testsupport {

template <typename W> W *FindWidget(const QWidget *in, const QString &name)
{
    W *w = in->findChild<W *>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

} // namespace testsupport
