// Shared main of every test binary: an application object (offscreen where a GUI one is
// needed), test mode for the standard paths so no test touches a real user's files. A binary
// built with QD_TEST_PROGRAM_MODE can instead run as the program itself, with a test running
// inside it (runTestsInsideProgram), when its parent test asks for that.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStandardPaths>
#if defined(QD_TEST_APP_WIDGETS)
#include <QApplication>
#elif defined(QD_TEST_APP_GUI)
#include <QGuiApplication>
#endif

#include <cstdlib>
#include <memory>

#if defined(QD_TEST_PROGRAM_MODE)
// Builds the application as the program's main does and runs the tests of the filter once its
// main window has started; returns the exit code.
int runTestsInsideProgram(int argc, char** argv);
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#if defined(QD_TEST_PROGRAM_MODE)
    if (std::getenv("QD_TEST_INSIDE_PROGRAM"))
        return runTestsInsideProgram(argc, argv);
#endif
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelmar Software"));
    QCoreApplication::setApplicationName(QStringLiteral("QuorindelTest"));
    QStandardPaths::setTestModeEnabled(true);
#if defined(QD_TEST_APP_WIDGETS)
    QApplication app(argc, argv);
#elif defined(QD_TEST_APP_GUI)
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
