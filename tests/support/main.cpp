// Test entry point: every test program runs inside a Qt application object so that
// timers, sockets and nested event loops behave as in the programs.
#include <gtest/gtest.h>
#ifdef READERDESK_GUI_TESTS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#ifdef READERDESK_GUI_TESTS
    // Window tests never need a display (the test list is also read outside ctest).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
