// Shared main of every test binary: an application object (offscreen where a GUI one is
// needed), test mode for the standard paths so no test touches a real user's files, and a
// settings store in a temporary folder of the process's own, so that test processes running at
// once never see each other's settings. A child process started by a test shares its parent's
// folder (QD_TEST_SETTINGS_DIR, inherited); tests run inside the program use the program's. A binary
// built with QD_TEST_PROGRAM_MODE can instead run as the program itself, with a test running
// inside it (runTestsInsideProgram), when its parent test asks for that.
#include <gtest/gtest.h>

#include "foundation/AddressSanitizerSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#if defined(QD_TEST_APP_WIDGETS)
#include <QApplication>
#elif defined(QD_TEST_APP_GUI)
#include <QGuiApplication>
#endif

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <execinfo.h>
#include <unistd.h>

#if defined(QD_TEST_PROGRAM_MODE)
// Builds the application as the program's main does and runs the tests of the filter once its
// main window has started; returns the exit code.
int runTestsInsideProgram(int argc, char** argv);
#endif

#if defined(__SANITIZE_THREAD__)
#include "foundation/ThreadSanitizerSettings.h"

// The libraries ThreadSanitizer cannot see into, as for the program (see the settings' header).
extern "C" const char* __tsan_default_suppressions();
extern "C" const char* __tsan_default_suppressions()
{
    return ThreadSanitizerSettings::kSuppressions;
}
#endif

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer settings of a test run (cmake/QdTargets.cmake names the suppression files): leaks
// are looked for at exit, LeakSanitizer skips what the system libraries below Qt keep, and undefined
// behaviour ends the test with its stack. Built in, as CTest's environment of a discovered test
// holds one variable only; what the environment sets still wins.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=1";
}
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_options()
{
    return QD_TEST_LSAN_OPTIONS;
}
extern "C" const char* __ubsan_default_options();
extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
#endif
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options();
extern "C" const char* __tsan_default_options()
{
    return QD_TEST_TSAN_OPTIONS;
}
#endif

namespace {

// A program a test starts (the built program, a helper) reads the same settings from its
// environment; a variable already set is left as it is.
void handSanitizerSettingsOn()
{
#if defined(__SANITIZE_ADDRESS__)
    setenv("ASAN_OPTIONS", __asan_default_options(), 0);
    setenv("LSAN_OPTIONS", __lsan_default_options(), 0);
    setenv("UBSAN_OPTIONS", __ubsan_default_options(), 0);
#endif
#if defined(__SANITIZE_THREAD__)
    setenv("TSAN_OPTIONS", __tsan_default_options(), 0);
#endif
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A test process that crashes prints the test it was running and its stack before it dies, so
// that a crash seen once, on a build machine, leaves more than its signal behind. (The sanitizers
// print their own report.)
void writeText(const char* text)
{
    const ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
    (void)written;
}

// The handled signals' names, as constants: the handler may not call strsignal, which can allocate.
const char* signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

void printCrash(int signalNumber)
{
    writeText("\n*** the test process crashed: ");
    writeText(signalName(signalNumber));
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
        writeText(" in ");
        writeText(test->test_suite_name());
        writeText(".");
        writeText(test->name());
    }
    writeText("\n");
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
    // The handler was reset on entry: the signal, raised again, ends the process as it would have.
    raise(signalNumber);
}

void printStackOnCrash()
{
    // The first backtrace loads what unwinding needs, which the handler must not do.
    void* frames[4];
    backtrace(frames, 4);
    struct sigaction action = {};
    action.sa_handler = printCrash;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(signalNumber, &action, nullptr);
}
#else
void printStackOnCrash() {}
#endif

class SettingsHome : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsSet("QD_TEST_INSIDE_PROGRAM"))
            return;
        QString folder = qEnvironmentVariable("QD_TEST_SETTINGS_DIR");
        if (folder.isEmpty()) {
            home = std::make_unique<QTemporaryDir>();
            ASSERT_TRUE(home->isValid());
            folder = home->path();
            qputenv("QD_TEST_SETTINGS_DIR", QFile::encodeName(folder));
        }
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    }
    void TearDown() override
    {
        if (home) {
            qunsetenv("QD_TEST_SETTINGS_DIR");
            home.reset();
        }
    }

    // Whether this process made the settings folder (children it starts share it).
    bool ownsHome() const { return home != nullptr; }

private:
    std::unique_ptr<QTemporaryDir> home;
};

// Every test starts from empty settings, as under CTest, where each test runs in a process of its
// own: a window placement or a recent-file list one test leaves must not shape the next one when
// the whole binary runs at once. A child process sharing its parent's folder leaves it alone.
class FreshSettingsPerTest : public ::testing::EmptyTestEventListener
{
public:
    explicit FreshSettingsPerTest(const SettingsHome& home) : home(home) {}
    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (!home.ownsHome())
            return;
        QSettings settings;
        settings.clear();
        settings.sync();
    }

private:
    const SettingsHome& home;
};

// A test process's JACK clients (any device enumeration opens some) look for a server of this
// process alone, until a device test starts one: never another test process's server, which may
// stop under them, nor a developer's own. A child started by a test inherits its parent's.
void keepJackClientsToThisProcess()
{
    setenv("JACK_NO_START_SERVER", "1", 1);
    if (std::getenv("QD_TEST_SETTINGS_DIR") && std::getenv("JACK_DEFAULT_SERVER"))
        return;
    const std::string name = "qdtest-" + std::to_string(getuid()) + "-none-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    printStackOnCrash();
    handSanitizerSettingsOn();
    keepJackClientsToThisProcess();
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
    auto* settingsHome = new SettingsHome;
    ::testing::AddGlobalTestEnvironment(settingsHome);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSettingsPerTest(*settingsHome));
    return RUN_ALL_TESTS();
}
