/*
 * Runs each test in two processes of one binary. Outside, SetUp makes a home folder and a JACK
 * dummy server, and startInsideProgram launches the binary again with the test's name in
 * QD_TEST_INSIDE_PROGRAM. There, runTestsInsideProgram registers a hook that installs a prompter
 * and queues a timer; once the main window has started, the timer runs the filtered test inside
 * the live event loop and then closes the window. The result travels back as exit code and output,
 * which insideRunPassed checks. The remaining helpers drive the main window through simulated
 * mouse and keyboard events and need the inside process.
 */
#include "ProgramTest.h"

#include "../core/AppTestSupport.h"
#include "../core/ProgramHome.h"
#include "engine/audio-io/devices/JackDummyServer.h"

#include "app/core/BrisantoGraphApp.h"
#include "app/core/MainWindow.h"
#include "app/core/StartUp.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "options/CommandIds.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "views/RangedViewBase.h"
#include "views/document/BrisantoGraphView.h"
#include "widgets/Prompter.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <sndfile.h>

#include <cmath>
#include <cstdio>

namespace ProgramTestDetail {

// What the tests run inside the program answered: -1 until they ran.
int insideResult = -1;

// Stands in for every dialog while no test has its own prompter: start-up questions and the
// question to save changes when the program closes after the tests (answered No, so the test
// documents go without being written anywhere).
class DriverPrompter final : public Prompter
{
public:
    // An empty path stands for a file dialog the user cancelled.
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
    void information(QWidget*, const QString& title, const QString& text) override { report("information", title, text); }
    void warning(QWidget*, const QString& title, const QString& text) override { report("warning", title, text); }
    void critical(QWidget*, const QString& title, const QString& text) override { report("critical", title, text); }
    bool question(QWidget*, const QString& title, const QString& text) override
    {
        report("question", title, text);
        return false;
    }
    Answer askYesNoCancel(QWidget*, const QString& title, const QString& text) override
    {
        report("question", title, text);
        return Answer::No;
    }
    Answer askOkCancel(QWidget*, const QString& title, const QString& text) override
    {
        report("question", title, text);
        return Answer::Cancel;
    }
    QStringList getOpenFileNames(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    // The dialog is not shown; 0 is QDialog::Rejected, as if it had been dismissed.
    int runDialog(QDialog&) override { return 0; }

    // What was shown before the tests ran ("<kind>: <title>: <text>").
    QStringList beforeTests;

private:
    // Writing to stderr carries the box to the outer process, which reads both channels merged, so
    // a box at start-up can explain a failed run.
    void report(const char* kind, const QString& title, const QString& text)
    {
        std::fprintf(stderr, "[program %s] %s: %s\n", kind, qPrintable(title), qPrintable(text));
        // insideResult leaves -1 only when RUN_ALL_TESTS returns, so a box shown while the window
        // closes is printed but not added to the list.
        if (insideResult < 0)
            beforeTests << QStringLiteral("%1: %2: %3").arg(QString::fromLatin1(kind), title, text);
    }
};

// One object, built on first use, serves start-up, the gaps between tests and the closing, so the
// boxes recorded at start-up are still there when boxesBeforeTests asks.
DriverPrompter& driverPrompter()
{
    static DriverPrompter prompter;
    return prompter;
}

// Null until both the application object and its main window exist, which lets the start-up timer
// call it too early without harm.
MainWindow* programWindow()
{
    CBrisantoGraphApp* app = CBrisantoGraphApp::instance();
    return app ? app->mainWindow() : nullptr;
}

// Once the main window has finished its start (documents open, commands connected), runs the
// tests of the filter inside the event loop, then closes the window as the user does.
void runTestsOnceStarted()
{
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll]() {
        MainWindow* window = programWindow();
        if (!window || !window->postStartHandled())
            return;
        // The tests process events themselves while they wait, so a timer left running would fire
        // again in the middle of a test and start the whole run a second time.
        poll->stop();
        poll->deleteLater();
        insideResult = RUN_ALL_TESTS();
        // Closing may ask about unsaved documents, so the prompter that answers No has to be in
        // force before the close is requested.
        setPrompter(&driverPrompter());
        QPointer<MainWindow> closing = window;
        // The close waits until this timer slot has returned to the event loop. The QPointer and
        // the context object both cover a window that is destroyed in the meantime.
        QTimer::singleShot(0, closing, [closing]() {
            if (closing)
                closing->close();
        });
        // A window that refuses to close must not keep the run alive.
        QTimer::singleShot(60000, QCoreApplication::instance(), []() { QCoreApplication::exit(3); });
    });
    poll->start(50);
}

// Called while the application object is built: the prompter is in place before start-up can
// ask anything, and the tests wait for the event loop.
void prepareInsideRun()
{
    setPrompter(&driverPrompter());
    // The hook runs during construction of the application object, when there is no main window
    // yet. A queued call is delivered only once events are processed, and from then on the timer
    // polls for the window.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &runTestsOnceStarted, Qt::QueuedConnection);
}

// Makes menu texts comparable with the plain names tests use: "&New\tCtrl+N" becomes "New" and
// "Save &as..." becomes "Save as". The part after a tab is the shortcut shown beside the entry.
QString plainText(QString text)
{
    text.remove(QLatin1Char('&'));
    if (text.endsWith(QStringLiteral("...")))
        text.chop(3);
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0)
        text.truncate(tab);
    return text.trimmed();
}

// The condition is asked before any event is processed, so one that already holds returns at once.
// After the time limit it is asked once more, so a change made by the last round of events still
// counts.
bool waitUntil(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(5);
    }
    return true;
}

} // namespace ProgramTestDetail

// The test binary's main hands over here when it is started as the program.
int runTestsInsideProgram(int argc, char** argv)
{
    // A crashed run starts its program again with "--crash"; that start is no test run.
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--crash")
            return 3;
    ::testing::GTEST_FLAG(filter) = qEnvironmentVariable("QD_TEST_INSIDE_PROGRAM").toStdString();
    // Must come before StartUp::run, because Qt calls pre-routines while the application object is
    // being constructed.
    qAddPreRoutine(&ProgramTestDetail::prepareInsideRun);
    const int exitCode = StartUp::run(argc, argv);
    // The test result outranks the program's own exit code: failed or unstarted tests give 4. With
    // passing tests the program's code is returned, so a window that refused to close still shows
    // up as 3.
    if (ProgramTestDetail::insideResult != 0) {
        std::fprintf(stderr, "[program] the tests inside %s\n",
                     ProgramTestDetail::insideResult < 0 ? "did not run" : "failed");
        return 4;
    }
    return exitCode;
}

// ---------------------------------------------------------------------------------------------

QStringList ProgramTest::boxesBeforeTests()
{
    return ProgramTestDetail::driverPrompter().beforeTests;
}

// The variable does two jobs: its presence marks the inner process, and its value is the test
// filter. startInsideProgram puts it only into the child's environment.
bool ProgramTest::insideProgram()
{
    return qEnvironmentVariableIsSet("QD_TEST_INSIDE_PROGRAM");
}

// The inner process never started a server, so it has none to shut down.
void ProgramTest::TearDownTestSuite()
{
    if (!insideProgram())
        JackTestEnvironment::shutdown();
}

void ProgramTest::SetUp()
{
    if (insideProgram()) {
        ASSERT_NE(ProgramTestDetail::programWindow(), nullptr);
        prompts = std::make_unique<AppTest::FakePrompter>();
        MainWindow& w = window();
        // pressKey sends keys to the focused widget, so the window must be active before a test
        // begins.
        w.activateWindow();
        w.raise();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 10000)) << "the main window did not get the keyboard";
        ASSERT_NE(w.glWindow(), nullptr) << "the virtual display offers OpenGL 3.3";
        // Whatever the start opened is laid out and drawn.
        settle(300);
        return;
    }
    // A skipped or failed SetUp is still followed by TearDown, which then finds no programs to
    // stop.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display (run the tests under xvfb-run)";
    home = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(home->isValid());
    QString message;
    ASSERT_TRUE(JackTestEnvironment::ensureServer(&message, synchronousServer)) << message.toStdString();
    // The user chose the dummy server's device in an earlier run.
    ASSERT_TRUE(ProgramHome::chooseJackDevice(*home, chosenOutput));
}

void ProgramTest::TearDown()
{
    if (insideProgram()) {
        prompts.reset();
        // Done after the fake prompter is destroyed, so that whatever its destructor does, the
        // driver's prompter is the one in force until the next test.
        setPrompter(&ProgramTestDetail::driverPrompter());
        return;
    }
    // Stops programs that a test started and left running. Waiting for their end matters because
    // the temporary folder they use is removed when the fixture is destroyed.
    for (const std::unique_ptr<QProcess>& program : programs)
        if (program->state() != QProcess::NotRunning) {
            program->kill();
            program->waitForFinished(30000);
        }
}

QString ProgramTest::testFile(const QString& name) const
{
    // Inside, home is null because SetUp returns before creating it, so the folder comes from the
    // variable the outer process set. Both sides therefore name the same file.
    const QString folder = insideProgram() ? qEnvironmentVariable("QD_TEST_HOME") : home->path();
    return folder + QLatin1Char('/') + name;
}

QString ProgramTest::dataFolder() const
{
    // Outside only: home is null in the inner process. The same holds for programLog.
    return ProgramHome::dataFolder(*home);
}

QString ProgramTest::programLog() const
{
    return ProgramHome::log(*home);
}

QProcess& ProgramTest::startInsideProgram(const QStringList& arguments, const QMap<QString, QString>& values)
{
    // Non-null only while a test is running, so this method can't be called from suite-level
    // set-up or tear-down.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment env = AppTest::programEnvironment(*home);
    env.remove(QStringLiteral("QD_EXIT_AFTER_START"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (!programDisplay.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), programDisplay);
    // Written as "Suite.Test", which is gtest's filter syntax, so the child runs exactly the test
    // that is starting it.
    env.insert(QStringLiteral("QD_TEST_INSIDE_PROGRAM"),
               QStringLiteral("%1.%2").arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name())));
    env.insert(QStringLiteral("QD_TEST_HOME"), home->path());
    // The prefix keeps test values apart from other variables; value() adds the same one. A value
    // named "file" travels as QD_TEST_VALUE_file.
    for (auto it = values.begin(); it != values.end(); ++it)
        env.insert(QStringLiteral("QD_TEST_VALUE_") + it.key(), it.value());
    // The vector holds pointers, so the reference returned here stays valid when a test starts
    // further programs.
    programs.push_back(std::make_unique<QProcess>());
    QProcess& program = *programs.back();
    program.setProcessEnvironment(env);
    // Puts gtest's report and the stderr lines of the prompter into one stream, which
    // insideRunPassed searches and quotes.
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(), arguments);
    return program;
}

::testing::AssertionResult ProgramTest::insideRunPassed(QProcess& program, int timeoutMs)
{
    // One that has already ended had started (Qt's waits answer false for it).
    if (program.error() == QProcess::FailedToStart
        || (program.state() == QProcess::Starting && !program.waitForStarted(30000)))
        return ::testing::AssertionFailure() << "the program did not start";
    if (program.state() != QProcess::NotRunning && !program.waitForFinished(timeoutMs)) {
        // The program is killed and waited for before reading, so the message holds everything it
        // wrote up to its end.
        program.kill();
        program.waitForFinished(30000);
        return ::testing::AssertionFailure() << "the program did not end in time:\n"
                                             << program.readAll().toStdString() << programLog().toStdString();
    }
    const QString output = QString::fromUtf8(program.readAll());
    lastOutput = output;
    if (qEnvironmentVariableIsSet("QD_TEST_SHOW_PROGRAM_OUTPUT"))
        std::fprintf(stderr, "%s\n", qPrintable(output));
    if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
        return ::testing::AssertionFailure() << "the run inside the program failed (exit " << program.exitCode() << "):\n"
                                             << output.toStdString() << "\nthe program's log:\n"
                                             << programLog().toStdString();
    // Exit code 0 is not proof enough: gtest also returns 0 when the filter matches nothing or the
    // test is skipped, and then reports 0 passed tests.
    if (!output.contains(QStringLiteral("[  PASSED  ] 1 test")))
        return ::testing::AssertionFailure() << "the test did not run inside the program:\n" << output.toStdString();
    return ::testing::AssertionSuccess();
}

void ProgramTest::runInsideProgram(const QStringList& arguments, const QMap<QString, QString>& values)
{
    // The limit is ten minutes. EXPECT lets the outer test go on after a failure, so it can still
    // examine the files and the log.
    QProcess& program = startInsideProgram(arguments, values);
    EXPECT_TRUE(insideRunPassed(program, 600000));
}

QString ProgramTest::value(const QString& name)
{
    return qEnvironmentVariable(qPrintable(QStringLiteral("QD_TEST_VALUE_") + name));
}

// Dereferences without a check; SetUp has asserted that the window exists before any test body
// runs inside.
MainWindow& ProgramTest::window() const
{
    return *ProgramTestDetail::programWindow();
}

AppEngine& ProgramTest::engine() const
{
    return *CBrisantoGraphApp::instance()->engine();
}

bool ProgramTest::recording() const
{
    return engine().currentStateId() == EngineStateId::Recording;
}

FileSession* ProgramTest::activeSession() const
{
    // The engine is asked whether a session is active before the session is fetched, so callers
    // get null instead of relying on the getter's answer without one.
    AppEngine& e = engine();
    return e.hasActiveFileSession() ? e.currentFileSession() : nullptr;
}

BrisantoGraphView* ProgramTest::activeDocument() const
{
    FileSession* session = activeSession();
    // Null also when the session's main view is of another class, so a non-null session does not
    // guarantee a document.
    return session ? dynamic_cast<BrisantoGraphView*>(session->mainView()) : nullptr;
}

bool ProgramTest::waitFor(const std::function<bool()>& condition, int ms)
{
    return ProgramTestDetail::waitUntil(condition, ms);
}

void ProgramTest::settle(int ms)
{
    // Waits the full time but keeps processing events, so painting, timers and queued calls go on.
    // Use waitFor where there is a condition to test.
    QTest::qWait(ms);
}

QAction* ProgramTest::action(const wchar_t* command) const
{
    return window().actionById(commandIndexOf(command));
}

QMenu* ProgramTest::menuBarMenu(const QString& title) const
{
    for (QAction* entry : window().menuBar()->actions())
        if (entry->menu() && ProgramTestDetail::plainText(entry->text()) == title)
            return entry->menu();
    return nullptr;
}

QAction* ProgramTest::menuEntry(QMenu* menu, const QString& text)
{
    // Accepting null lets a test pass the result of menuBarMenu straight in and check only the
    // final pointer.
    if (!menu)
        return nullptr;
    for (QAction* entry : menu->actions())
        if (!entry->isSeparator() && entry->isVisible() && ProgramTestDetail::plainText(entry->text()) == text)
            return entry;
    return nullptr;
}

::testing::AssertionResult ProgramTest::lookIntoMenu(const QString& title)
{
    QMenu* menu = menuBarMenu(title);
    if (!menu)
        return ::testing::AssertionFailure() << "no menu " << title.toStdString();
    QMenuBar* bar = window().menuBar();
    // Clicks the middle of the title's own rectangle in the menu bar, so the menu opens through
    // the mouse path and not through a direct call.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
    if (!waitFor([menu]() { return menu->isVisible(); }, 5000))
        return ::testing::AssertionFailure() << "the menu " << title.toStdString() << " did not open";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramTest::chooseMenuEntry(const QString& title, const QString& entryText)
{
    // On success the menu is still open, which the click on the entry further down depends on.
    const ::testing::AssertionResult opened = lookIntoMenu(title);
    if (!opened)
        return opened;
    QMenu* menu = menuBarMenu(title);
    QAction* entry = menuEntry(menu, entryText);
    if (!entry) {
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << a->text();
        // An open popup would receive the keys of later pressKey calls, so it is closed before the
        // failure is reported.
        menu->close();
        return ::testing::AssertionFailure() << "no entry " << entryText.toStdString() << " in " << title.toStdString()
                                             << ": " << texts.join(QStringLiteral(", ")).toStdString();
    }
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
    // A disabled entry leaves the menu open.
    if (menu->isVisible())
        menu->close();
    settle(50);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramTest::clickToolButton(const wchar_t* command)
{
    QAction* a = action(command);
    if (!a)
        return ::testing::AssertionFailure() << "no action";
    for (QToolBar* bar : window().findChildren<QToolBar*>()) {
        if (!bar->isVisible())
            continue;
        // An action can sit in several toolbars, or have a button that is hidden for lack of room.
        // The cast gives null where this bar has no button for it, and the search moves on to the
        // next bar.
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a)); button && button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return ::testing::AssertionSuccess();
        }
    }
    return ::testing::AssertionFailure() << "no shown toolbar button";
}

void ProgramTest::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // An open menu has the keyboard, as it does on the screen.
    QWidget* target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::focusWidget();
    QTest::keyClick(target ? target : &window(), key, modifiers);
    settle(20);
}

// Example: a pane with left 100, top 40, bottom 240 and width 801 shows frames 0 to 80000 at
// 0.0001 seconds per frame. Second 2 is frame 20000, a quarter of the way, so x is 200. With a
// device pixel ratio of 2 the point is ((100 + 200) / 2, 140 / 2), that is (150, 70), at half the
// pane's height.
QPoint ProgramTest::pointAtSecond(int paneId, double seconds) const
{
    BrisantoGraphView* view = activeDocument();
    FileSession* session = activeSession();
    auto* pane = view ? qobject_cast<RangedViewBase*>(view->pane(paneId)) : nullptr;
    if (!pane || !session)
        return QPoint();
    const GridRect rect = view->layoutTree().item(paneId).rect;
    // Below two pixels there is no span between a first and a last pixel to interpolate over.
    if (rect.width() < 2 || rect.height() < 2)
        return QPoint();
    // The pane maps its own pixels to frames; the time is found between two of them.
    const double frame = seconds / session->timeRangeModel().secondsPerFrame;
    const double first = pane->frameAtPixel(0.0);
    const double last = pane->frameAtPixel(rect.width() - 1.0);
    // Written as a negation so that a NaN is rejected along with an empty or reversed range; the
    // division below needs a positive span.
    if (!(last > first))
        return QPoint();
    const double x = (frame - first) / (last - first) * (rect.width() - 1.0);
    // A time scrolled out of the pane gives the null point too, so callers should test isNull()
    // before clicking.
    if (x < 0.0 || x > rect.width() - 1.0)
        return QPoint();
    // The layout is in device pixels while QTest expects device-independent ones, hence the
    // division by the ratio.
    const double ratio = static_cast<QWindow*>(window().glWindow())->devicePixelRatio();
    return QPoint(int(std::lround((rect.left + x) / ratio)), int(std::lround((rect.top + rect.bottom) / 2.0 / ratio)));
}

std::string ProgramTest::describePanes() const
{
    BrisantoGraphView* view = activeDocument();
    if (!view)
        return "no document";
    QString text;
    for (int id = 0; id < 80; ++id) {
        OpenGLChildWindow* pane = view->pane(id);
        if (!pane)
            continue;
        // These are raw layout pixels, not divided by the device pixel ratio as in pointAtSecond,
        // so the two differ on a scaled display.
        const GridRect rect = view->layoutTree().item(id).rect;
        text += QStringLiteral("pane %1 at %2,%3 %4x%5").arg(id).arg(rect.left).arg(rect.top).arg(rect.width()).arg(rect.height());
        if (auto* ranged = qobject_cast<RangedViewBase*>(pane))
            text += QStringLiteral(" frames %1..%2").arg(ranged->frameAtPixel(0.0)).arg(ranged->frameAtPixel(rect.width() - 1.0));
        text += QLatin1Char('\n');
    }
    return text.toStdString();
}

void ProgramTest::clickAt(const QPoint& point, Qt::KeyboardModifiers modifiers, Qt::MouseButton button)
{
    QWindow* drawing = window().glWindow();
    // The pointer arrives before the press, so hover handling at that place has already run.
    QTest::mouseMove(drawing, point);
    QTest::mouseClick(drawing, button, modifiers, point);
    settle(50);
}

void ProgramTest::dragFromTo(const QPoint& from, const QPoint& to, Qt::KeyboardModifiers modifiers)
{
    QWindow* drawing = window().glWindow();
    QTest::mouseMove(drawing, from);
    QTest::mousePress(drawing, Qt::LeftButton, modifiers, from);
    // Multiplying before dividing makes the eighth step land exactly on the end point: from x 10
    // to 90 the moves go to 20, 30 and so on up to 90. The pause after each lets the view react to
    // the drag as it proceeds.
    for (int step = 1; step <= 8; ++step) {
        // The keys held for the press are held all the way, as a hand holds them.
        QTest::mouseEvent(QTest::MouseMove, drawing, Qt::NoButton, modifiers, from + (to - from) * step / 8);
        settle(20);
    }
    QTest::mouseRelease(drawing, Qt::LeftButton, modifiers, to);
    settle(50);
}

QImage ProgramTest::grabDocuments() const
{
    MultiOpenGLMdiParentWindow* drawing = window().glWindow();
    QImage frame;
    // The drawing window gets a pointer to a local image, so it must be cleared again before this
    // function returns.
    drawing->grabTarget = &frame;
    drawing->update();
    QEvent request(QEvent::UpdateRequest);
    // sendEvent delivers the request within this call, without waiting for the event loop, so the
    // picture is taken before the next line clears the target.
    QCoreApplication::sendEvent(drawing, &request);
    drawing->grabTarget = nullptr;
    return frame.convertToFormat(QImage::Format_RGB32);
}

bool writeToneFile(const QString& path, double seconds, int sampleRate, double frequency, double vibratoRate,
                   double vibratoCents)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Rounded to whole frames: 0.5 seconds at 44100 Hz gives 22050.
    const auto frames = static_cast<sf_count_t>(std::llround(seconds * sampleRate));
    std::vector<short> samples(static_cast<size_t>(frames));
    // The phase is summed sample by sample instead of computed as frequency times time, so the
    // wave stays continuous while vibrato changes the frequency.
    double phase = 0.0;
    for (sf_count_t i = 0; i < frames; ++i) {
        const double t = double(i) / sampleRate;
        // 1200 cents are an octave. At 440 Hz with 50 cents the pitch swings between about 427.5
        // and 452.9 Hz; with 0 cents the factor is 1 and the tone is steady.
        const double f = frequency * std::exp2(vibratoCents / 1200.0 * std::sin(2.0 * M_PI * vibratoRate * t));
        // The peak of 16000 is about 0.49 of full scale and stays well inside the range of a
        // short.
        samples[size_t(i)] = short(std::lround(16000.0 * std::sin(phase)));
        // Wrapping at a full turn keeps the phase small, so precision does not fade over a long
        // file.
        phase = std::fmod(phase + 2.0 * M_PI * f / sampleRate, 2.0 * M_PI);
    }
    const sf_count_t written = sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    // A short write, such as on a full disk, returns false but leaves the partial file in place.
    return written == frames;
}
