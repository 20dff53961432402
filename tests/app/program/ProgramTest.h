// Tests of the program's user paths. Each test runs inside the program as its main builds it
// (application object, engine, main window, event loop): the same test, run by CTest, starts the
// test binary again as the program, on the virtual display, with a JACK dummy server as its sound
// card and per-user folders of its own, and passes when the run inside passes. Outside, a test
// prepares files and settings and starts itself inside; inside, it works the main window with
// keys, menus and the mouse as a user does and checks what the user sees or gets.
#pragma once

#include "../core/AppTestSupport.h"

#include <QMap>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class AppEngine;
class BrisantoGraphView;
class FileSession;
class MainWindow;
class QAction;
class QMenu;
class QWidget;

namespace AppTest {
class FakePrompter;
}

class ProgramTest : public ::testing::Test
{
public:
    // The JACK server goes after the last test of the suite, outside the program.
    static void TearDownTestSuite();
    // True in the run inside the program.
    static bool insideProgram();
    // Inside: the boxes the program showed while it started, before the tests ran
    // ("<kind>: <title>: <text>").
    static QStringList boxesBeforeTests();

protected:
    void SetUp() override;
    void TearDown() override;

    // ---- Outside the program

    // Runs this test inside the program started with arguments and waits for it; values reach
    // the run inside as value(name). Fails the test, with the program's output, unless the run
    // inside passed and the program ended normally.
    void runInsideProgram(const QStringList& arguments = {}, const QMap<QString, QString>& values = {});
    // Starts this test inside the program and returns at once; the caller ends the program.
    QProcess& startInsideProgram(const QStringList& arguments, const QMap<QString, QString>& values);
    // Waits for a program started by startInsideProgram to end and checks that it passed.
    ::testing::AssertionResult insideRunPassed(QProcess& program, int timeoutMs);
    // The folder made for this test, with the program's per-user folders in it.
    const QTemporaryDir& homeDir() const { return *home; }
    // The per-user data folder of the program ("Kelmar Software/Quorindel/" under its data home).
    QString dataFolder() const;
    // The program's log as text.
    QString programLog() const;
    // What the last program that insideRunPassed waited for wrote (standard output and error,
    // with the messages that stood in for its dialogs at start-up).
    const QString& lastProgramOutput() const { return lastOutput; }

    // ---- Both sides

    // A file of this test's folder (outside: the folder made for the test; inside: the same one).
    QString testFile(const QString& name) const;

    // ---- Inside the program

    // A value given to runInsideProgram; empty when none.
    static QString value(const QString& name);
    MainWindow& window() const;
    AppEngine& engine() const;
    // The engine records (a take or the tone generator's).
    bool recording() const;
    // The active document's view controller, or null.
    BrisantoGraphView* activeDocument() const;
    FileSession* activeSession() const;
    // Processes events until condition holds or ms have passed; the condition's last answer.
    static bool waitFor(const std::function<bool()>& condition, int ms = 15000);
    static void settle(int ms);
    // The action of a command.
    QAction* action(const wchar_t* command) const;
    // A menu of the menu bar by its title (without the "&").
    QMenu* menuBarMenu(const QString& title) const;
    // An entry of a menu by its text (without "&" and a trailing "..."), or null.
    static QAction* menuEntry(QMenu* menu, const QString& text);
    // Opens a menu of the menu bar with the mouse and clicks one of its entries, as a user does.
    // False when the menu did not open or the entry is not in it; a disabled entry is clicked
    // all the same (and does nothing).
    ::testing::AssertionResult chooseMenuEntry(const QString& menu, const QString& entry);
    // Opens a menu of the menu bar with the mouse and closes it again with Escape: the menu's
    // entries then show the states the user would see.
    ::testing::AssertionResult lookIntoMenu(const QString& menu);
    // Clicks the toolbar button of a command.
    ::testing::AssertionResult clickToolButton(const wchar_t* command);
    // A key press and release with modifiers, to the open menu or else the widget that has the
    // keyboard focus.
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Where the pane shows the time (seconds), in the drawing window's coordinates (device
    // independent); a null point when the pane is not shown.
    QPoint pointAtSecond(int paneId, double seconds) const;
    // The panes of the active document with their places and time mappings, for messages.
    std::string describePanes() const;
    // Mouse clicks and drags on the drawing window, as the window system delivers them.
    void clickAt(const QPoint& point, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 Qt::MouseButton button = Qt::LeftButton);
    void dragFromTo(const QPoint& from, const QPoint& to, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A picture of the drawing window as it is on the screen.
    QImage grabDocuments() const;

    // The prompter that stands in for every dialog of the run inside.
    std::unique_ptr<AppTest::FakePrompter> prompts;
    // The output device the user chose, when not the dummy server's (set before SetUp).
    QString chosenOutput;
    // The dummy server waits for every client each cycle (set before SetUp): what the program
    // sends is heard whole, however slowly the machine runs, for tests that measure it.
    bool synchronousServer = false;
    // An X display the program runs on instead of the shared one (set before it starts).
    QString programDisplay;

private:
    std::unique_ptr<QTemporaryDir> home;
    std::vector<std::unique_ptr<QProcess>> programs;
    QString lastOutput;
};

// Writes a mono 16-bit WAV of a sine at frequency Hz; with vibrato its pitch swings by extent
// cents at rate Hz. Amplitude 0.5.
bool writeToneFile(const QString& path, double seconds, int sampleRate, double frequency, double vibratoRate = 0.0,
                   double vibratoCents = 0.0);
