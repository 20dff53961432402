// The system check dialog over a real engine whose input is the JACK dummy server: what it
// pre-selects, the CPU run and the recording-timing run.

#include "system/check/SystemCheckDialog.h"

#include "../engine/audio-io/devices/JackDummyServer.h"
#include "../engine/control/facade/fakes/EngineRig.h"

#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/control/facade/AppEngine.h"
#include "widgets/NumericEdit.h"
#include "widgets/Prompter.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

namespace SystemCheckDialogTestDetail {

// Drives a SystemCheckDialog through its own widgets: a test ticks list items, selects a page,
// calls onClickRunTests() and reads the results text. That call returns only when the run is over,
// so the checks follow it directly. Anything that has to happen during a run, such as a click on
// Cancel, is put on a QTimer beforehand. The fixture gives each test its own temporary folder and
// engine, with HOME pointing into that folder while the test runs.
const QString kJack = QStringLiteral("JACK Audio Connection Kit: system");

// Texts come back in list order, so comparing with a one-element list proves both that this item
// is ticked and that no other is.
QStringList checkedTexts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            out << list->item(i)->text();
    return out;
}

// Sets the state of every item, so it also clears what the dialog ticked by itself. An empty list
// unticks everything. A text that matches no item is passed over silently, so a misspelt one shows
// up only as a benchmark or format that did not run.
void checkOnly(QListWidget* list, const QStringList& texts)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(texts.contains(list->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
}

// Answers the question about generating test sounds and keeps what it was asked.
class SoundsPrompter : public Prompter
{
public:
    // Registers itself for as long as it lives. The destructor registers nullptr, not whichever
    // prompter was there before, so two of these must not overlap.
    SoundsPrompter() { setPrompter(this); }
    ~SoundsPrompter() override { setPrompter(nullptr); }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
    void information(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString&, const QString&) override {}
    bool question(QWidget*, const QString&, const QString& text) override
    {
        // Noted before answering, so a declined question is counted too.
        questions << text;
        return generate;
    }
    // The answer given to every question; set it before the run starts.
    bool generate = true;
    QStringList questions;
};

// Members are destroyed in reverse order: the rig goes before dir, so the engine is gone before
// the folder holding its files is deleted. Keep dir declared first.
class SystemCheckDialogTest : public ::testing::Test
{
public:
    // Runs once after the last test of the suite, not after each one, so the JACK environment is
    // not torn down between tests.
    static void TearDownTestSuite() { JackTestEnvironment::shutdown(); }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldHome = qgetenv("HOME");
        // Set before the rig starts, so the engine and any dialog made later see the temporary
        // home from the beginning.
        qputenv("HOME", dir.path().toUtf8()); // the workbooks' Documents folder
        const std::string failure = rig.start(dir.filePath(QStringLiteral("engine")));
        // start() reports failure as a text, and an empty one means success. A fatal failure here
        // in SetUp() keeps the test body from running on a half-started engine.
        ASSERT_TRUE(failure.empty()) << failure;
    }
    void TearDown() override { qputenv("HOME", oldHome); }

    QTemporaryDir dir;
    QByteArray oldHome;
    EngineFakes::EngineRig rig;
};

TEST_F(SystemCheckDialogTest, TheEnginesDeviceAndFormatArePrecheckedAndOpeningStopsARecording)
{
    rig.engine->startRecording();
    // Without this check the expectation after the dialog is built would also hold for a recording
    // that never started.
    ASSERT_EQ(rig.engine->currentStateId(), EngineStateId::Recording) << "the recording did not start";
    // Constructing the dialog is what ends the recording; no run is started here.
    SystemCheckDialog dialog(*rig.engine, dir.filePath(QStringLiteral("samples")));
    EXPECT_NE(rig.engine->currentStateId(), EngineStateId::Recording);

    const DeviceOptionsManager& engineDevices = rig.engine->deviceOptions();
    const int engineBackend = engineDevices.backend();
    // The loop below would pass on a tree that lacks the JACK device, because each item would then
    // rightly be unticked. This flag catches that case.
    bool found = false;
    for (int backend = 0; backend < 2; ++backend)
        for (const QTreeWidgetItem* item : dialog.deviceItems(backend)) {
            // Both the back end and the name have to match, so a device of the same name under the
            // other back end is expected to be unticked.
            const bool current = backend == engineBackend && item->text(0) == kJack;
            found = found || current;
            EXPECT_EQ(item->checkState(0), current ? Qt::Checked : Qt::Unchecked)
                << item->text(0).toStdString() << " of back end " << backend;
        }
    EXPECT_TRUE(found) << "the JACK input is not in the tree";
    for (int top = 0; top < 2; ++top)
        EXPECT_TRUE(dialog.inputDevices()->topLevelItem(top)->isExpanded()) << top;
    EXPECT_EQ(checkedTexts(dialog.samplingRates()), QStringList{QStringLiteral("48000")});
    EXPECT_EQ(checkedTexts(dialog.channels()), QStringList{QStringLiteral("mono")});
    EXPECT_EQ(checkedTexts(dialog.bitDepths()), QStringList{QStringLiteral("16 Bit")});
    EXPECT_EQ(checkedTexts(dialog.cpuBenchmarks()), QStringList{QStringLiteral("FFT (single precision)")});

    // Whether Run Tests is enabled follows the current page: off on Intro, on for a test page, and
    // off on Results as long as no run has just ended there.
    EXPECT_FALSE(dialog.runTestsButton()->isEnabled()); // on the Intro page
    dialog.tabs()->setCurrentWidget(dialog.recordingTimingPage());
    EXPECT_TRUE(dialog.runTestsButton()->isEnabled());
    dialog.tabs()->setCurrentWidget(dialog.resultsPage());
    EXPECT_FALSE(dialog.runTestsButton()->isEnabled());
}

TEST_F(SystemCheckDialogTest, ARecordingTimingRunTimesEveryFormatOnTheDummyServerAndLeavesTheEngineAlone)
{
    SystemCheckDialog dialog(*rig.engine, dir.filePath(QStringLiteral("samples")));
    // Clears whatever was pre-ticked and leaves one device, so the number of tests depends only on
    // the formats chosen below.
    for (int backend = 0; backend < 2; ++backend)
        for (QTreeWidgetItem* item : dialog.deviceItems(backend))
            item->setCheckState(0, backend == 0 && item->text(0) == kJack ? Qt::Checked : Qt::Unchecked);
    // Two rates, two channel formats and two depths make 8 combinations. The 4 at 11025 Hz fall
    // away, which leaves the 4 tests expected below.
    checkOnly(dialog.samplingRates(), {QStringLiteral("48000"), QStringLiteral("11025")});
    checkOnly(dialog.channels(), {QStringLiteral("mono"), QStringLiteral("stereo")});
    checkOnly(dialog.bitDepths(), {QStringLiteral("16 Bit"), QStringLiteral("32 Bit Float")});
    // One second per test, hence "4 tests for total of 4 seconds" in the results.
    dialog.duration()->setValueQuietly(1);
    dialog.tabs()->setCurrentWidget(dialog.recordingTimingPage());
    dialog.onClickRunTests();

    const QString text = dialog.resultsEdit()->toPlainText();
    // 11025 Hz is not the server's rate: dropped for this device. Order: rate, channels, depth.
    ASSERT_EQ(dialog.timingTests().size(), 4u) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Running 4 tests for total of 4 seconds.\n")));
    const QStringList formats = {QStringLiteral("48000Hz, Mono, 16-bit"), QStringLiteral("48000Hz, Mono, 32-bit-float"),
                                 QStringLiteral("48000Hz, Stereo, 16-bit"),
                                 QStringLiteral("48000Hz, Stereo, 32-bit-float")};
    int from = 0;
    for (const QString& format : formats) {
        // Each search starts just past the previous hit, so a format that is listed too early is
        // not found and the order is checked along with the presence.
        const int at = text.indexOf(QStringLiteral("Testing 'Backend P' : '%1' with Format '%2'\n").arg(kJack, format), from);
        ASSERT_GE(at, 0) << format.toStdString() << "\n" << text.toStdString();
        from = at + 1;
    }
    // Every test delivered about a second of frames (the dummy server runs in real time).
    const QRegularExpression summary(QStringLiteral("Received (\\d+) frames in ([0-9.]+) seconds\\. Expected: (\\d+)\\."));
    int summaries = 0;
    for (auto it = summary.globalMatch(text); it.hasNext(); ++summaries) {
        const auto m = it.next();
        // Half a second at 48000 Hz is 24000 frames. This bound does not rely on the dialog's own
        // expected figure, so 0 received against 0 expected still fails. With 48000 expected, the
        // next check narrows the range to 36000 to 60000.
        EXPECT_GT(m.captured(1).toInt(), 24000) << m.captured(0).toStdString();
        EXPECT_NEAR(m.captured(1).toDouble(), m.captured(3).toDouble(), 12000.0) << m.captured(0).toStdString();
    }
    // With no summary in the text the loop above checks nothing, so the count has to be tested as
    // well.
    EXPECT_EQ(summaries, 4);
    EXPECT_TRUE(text.contains(QStringLiteral("onNewBuffer ")));
    EXPECT_EQ(dialog.runCount(), 1);
    // This dialog is never shown, so isVisible() would be false for both buttons. isVisibleTo()
    // tells whether a button would appear if the dialog were shown.
    EXPECT_TRUE(dialog.closeButton()->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.cancelButton()->isVisibleTo(&dialog));

    // The engine's own choice is untouched.
    const DeviceOptionsManager& engineDevices = rig.engine->deviceOptions();
    EXPECT_EQ(engineDevices.inputSamplingRate(), 48000);
    EXPECT_EQ(engineDevices.inputChannelFormat(), ChannelFormat::Mono);
    EXPECT_EQ(engineDevices.inputBitDepthType(), BitDepthType::Int16);
    EXPECT_EQ(engineDevices.inputDeviceName(), kJack);

    // Cancelled early: the test under way ends after its slice and the rest still run briefly.
    dialog.tabs()->setCurrentWidget(dialog.recordingTimingPage());
    dialog.duration()->setValueQuietly(30);
    // Queued before the blocking call and delivered while the run is under way. Four full tests of
    // 30 seconds would take 120 seconds, so staying under 15 shows that Cancel cut them short.
    QTimer::singleShot(300, &dialog, [&] { dialog.cancelButton()->click(); });
    QElapsedTimer clock;
    clock.start();
    dialog.onClickRunTests();
    EXPECT_LT(clock.elapsed(), 15000);
    // The first run also wrote four such lines; finding 4 and not 8 shows that each run starts the
    // results text afresh.
    EXPECT_EQ(dialog.resultsEdit()->toPlainText().count(QStringLiteral("Received ")), 4);
    EXPECT_EQ(dialog.runCount(), 2);
}

TEST_F(SystemCheckDialogTest, ACpuRunRunsTheCheckedBenchmarksAndRunTestsOnTheResultsRepeatsIt)
{
    SystemCheckDialog dialog(*rig.engine, dir.filePath(QStringLiteral("samples")));
    // A single repetition keeps the vector benchmark short enough for a test.
    dialog.cpuBenchmark().vecOpsRepetitions = 1;
    checkOnly(dialog.cpuBenchmarks(), {QStringLiteral("VecOps")});
    dialog.tabs()->setCurrentWidget(dialog.cpuBenchmarkPage());
    dialog.onClickRunTests();
    QString text = dialog.resultsEdit()->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Test Run 1:\nRunning CPU tests. This might take several minutes.\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Running double tests for length 512:")));
    EXPECT_TRUE(text.contains(QStringLiteral("Saved results to '")));
    // The test selected the CPU page, so the run itself has moved to Results. Run Tests is enabled
    // there now, unlike on a visit without a run.
    EXPECT_EQ(dialog.tabs()->currentWidget(), dialog.resultsPage());
    EXPECT_TRUE(dialog.runTestsButton()->isEnabled());

    // Intro and back: Run Tests stays off on the Results page; right after a run it repeats it.
    dialog.tabs()->setCurrentWidget(dialog.introPage());
    dialog.tabs()->setCurrentWidget(dialog.resultsPage());
    EXPECT_FALSE(dialog.runTestsButton()->isEnabled());
    // With nothing ticked, the repeated run writes only its two heading lines. This shows that the
    // ticks are read again for each run and that the text of run 1 is gone.
    checkOnly(dialog.cpuBenchmarks(), {});
    // Called directly, because the button is disabled at this point. The run is again a CPU run
    // although the Results page is current.
    dialog.onClickRunTests();
    text = dialog.resultsEdit()->toPlainText();
    EXPECT_EQ(text, QStringLiteral("Test Run 2:\nRunning CPU tests. This might take several minutes.\n"));
    EXPECT_EQ(dialog.runCount(), 2);
}

// The benchmarks run on a worker: while they run the window keeps answering (a timer of its
// thread keeps firing, its tabs change), and Cancel ends the run promptly, also in the middle of
// generating a test sound (which then leaves no file) or of the vector benchmark's long loops.
TEST_F(SystemCheckDialogTest, TheWindowAnswersWhileBenchmarksRunAndCancelEndsThem)
{
    const struct {
        const char* what;
        QStringList benchmarks;
    } cases[] = {
        {"every benchmark, cancelled while the FFT test sound is generated",
         {QStringLiteral("FFT (single precision)"), QStringLiteral("FFT (double precision)"),
          QStringLiteral("Recalculate pitch track"), QStringLiteral("VecOps"), QStringLiteral("Random number generator")}},
        {"the vector benchmark, cancelled in its loops", {QStringLiteral("VecOps")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the dialog so that it outlives it. A new one for each case also starts
        // with no questions, which the counts below rely on.
        SoundsPrompter prompter;
        SystemCheckDialog dialog(*rig.engine, dir.filePath(QStringLiteral("samples")));
        // Shown for real here, so the isVisible() checks on the buttons mean something.
        dialog.show();
        checkOnly(dialog.cpuBenchmarks(), c.benchmarks);
        dialog.tabs()->setCurrentWidget(dialog.cpuBenchmarkPage());

        int ticks = 0;
        bool tabsAnswered = false;
        QElapsedTimer sinceCancel;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, &dialog, [&] {
            // Ticks come every 100 ms, so this happens about half a second into the run. Testing
            // for exactly 5 makes the click happen once, while later ticks still count.
            if (++ticks == 5) {
                dialog.tabs()->setCurrentWidget(dialog.introPage());
                tabsAnswered = dialog.tabs()->currentWidget() == dialog.introPage();
                dialog.tabs()->setCurrentWidget(dialog.resultsPage());
                EXPECT_TRUE(dialog.cancelButton()->isVisible());
                // Started before the click, so the time measured includes the handling of the
                // click itself.
                sinceCancel.start();
                dialog.cancelButton()->click();
            }
        });
        ticker.start(100);
        dialog.onClickRunTests();
        ticker.stop();

        EXPECT_GE(ticks, 5) << "the window stopped answering while the benchmarks ran";
        EXPECT_TRUE(tabsAnswered);
        // The timer is valid only if the fifth tick came. Without that, elapsed() has no defined
        // value to compare.
        ASSERT_TRUE(sinceCancel.isValid());
        EXPECT_LT(sinceCancel.elapsed(), 3000) << "Cancel took effect only after the run";
        const QString text = dialog.resultsEdit()->toPlainText();
        EXPECT_TRUE(text.endsWith(QStringLiteral("Cancelled.\n"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Saved results to")));
        EXPECT_TRUE(dialog.closeButton()->isVisible());
        EXPECT_FALSE(dialog.cancelButton()->isVisible());
        // Only the first case has more than one benchmark, and it is the one that needs test
        // sounds.
        if (c.benchmarks.size() > 1) {
            // The sizes were told before anything was generated; the cancelled sound left no file.
            ASSERT_EQ(prompter.questions.size(), 1);
            EXPECT_TRUE(prompter.questions[0].contains(QStringLiteral("P02_ascendingSteps.wav")));
            EXPECT_TRUE(prompter.questions[0].contains(QStringLiteral("P01_slowRisingPitch.wav")));
            EXPECT_TRUE(prompter.questions[0].contains(QStringLiteral("MB"))) << prompter.questions[0].toStdString();
            EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("samples/P02_ascendingSteps.wav"))));
        } else {
            EXPECT_TRUE(prompter.questions.isEmpty()); // no test sound needed
        }
    }
}

// Declining to generate the test sounds runs nothing.
TEST_F(SystemCheckDialogTest, DecliningTheTestSoundsRunsNoBenchmark)
{
    SoundsPrompter prompter;
    prompter.generate = false;
    SystemCheckDialog dialog(*rig.engine, dir.filePath(QStringLiteral("samples")));
    // This benchmark needs only one of the two sounds, so the question must name P01 and leave out
    // P02.
    checkOnly(dialog.cpuBenchmarks(), {QStringLiteral("Recalculate pitch track")});
    dialog.tabs()->setCurrentWidget(dialog.cpuBenchmarkPage());
    dialog.onClickRunTests();
    ASSERT_EQ(prompter.questions.size(), 1);
    EXPECT_TRUE(prompter.questions[0].contains(QStringLiteral("P01_slowRisingPitch.wav")));
    EXPECT_FALSE(prompter.questions[0].contains(QStringLiteral("P02_ascendingSteps.wav")));
    EXPECT_TRUE(dialog.resultsEdit()->toPlainText().contains(QStringLiteral("the test sounds were not generated")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("samples/P01_slowRisingPitch.wav"))));
    // Declining is no dead end: a run can be started again straight away.
    EXPECT_TRUE(dialog.runTestsButton()->isEnabled());
}

} // namespace SystemCheckDialogTestDetail
