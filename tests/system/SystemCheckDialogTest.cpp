// The system check dialog over a real engine whose input is the JACK dummy server: what it
// pre-selects, the CPU run and the recording-timing run.

#include "system/check/SystemCheckDialog.h"

#include "../Engine/devices/JackDummyServer.h"
#include "../Engine/engine/fakes/EngineRig.h"

#include "Engine/devices/DeviceInfo.h"
#include "Engine/engine/AppEngine.h"
#include "Engine/engine/AppEngineImplementation.h"
#include "widgets/NumericEdit.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

namespace SystemCheckDialogTestDetail {

const QString kJack = QStringLiteral("JACK Audio Connection Kit: system");

QStringList checkedTexts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            out << list->item(i)->text();
    return out;
}

void checkOnly(QListWidget* list, const QStringList& texts)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(texts.contains(list->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
}

class SystemCheckDialogTest : public ::testing::Test
{
public:
    static void TearDownTestSuite() { JackTestEnvironment::shutdown(); }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldHome = qgetenv("HOME");
        qputenv("HOME", dir.path().toUtf8()); // the workbooks' Documents folder
        const std::string failure = rig.start(dir.filePath(QStringLiteral("engine")));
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
    ASSERT_EQ(rig.engine->implementation()->currentStateIndex(), 1) << "the recording did not start";
    SystemCheckDialog dialog(*rig.engine, dir.filePath(QStringLiteral("samples")));
    EXPECT_NE(rig.engine->implementation()->currentStateIndex(), 1);

    const DeviceOptionsManager& engineDevices = rig.engine->deviceOptions();
    const int engineBackend = engineDevices.backend();
    bool found = false;
    for (int backend = 0; backend < 2; ++backend)
        for (const QTreeWidgetItem* item : dialog.deviceItems(backend)) {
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

    EXPECT_FALSE(dialog.runTestsButton()->isEnabled()); // on the Intro page
    dialog.tabs()->setCurrentWidget(dialog.recordingTimingPage());
    EXPECT_TRUE(dialog.runTestsButton()->isEnabled());
    dialog.tabs()->setCurrentWidget(dialog.resultsPage());
    EXPECT_FALSE(dialog.runTestsButton()->isEnabled());
}

TEST_F(SystemCheckDialogTest, ARecordingTimingRunTimesEveryFormatOnTheDummyServerAndLeavesTheEngineAlone)
{
    SystemCheckDialog dialog(*rig.engine, dir.filePath(QStringLiteral("samples")));
    for (int backend = 0; backend < 2; ++backend)
        for (QTreeWidgetItem* item : dialog.deviceItems(backend))
            item->setCheckState(0, backend == 0 && item->text(0) == kJack ? Qt::Checked : Qt::Unchecked);
    checkOnly(dialog.samplingRates(), {QStringLiteral("48000"), QStringLiteral("11025")});
    checkOnly(dialog.channels(), {QStringLiteral("mono"), QStringLiteral("stereo")});
    checkOnly(dialog.bitDepths(), {QStringLiteral("16 Bit"), QStringLiteral("32 Bit Float")});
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
        const int at = text.indexOf(QStringLiteral("Testing 'Backend P' : '%1' with Format '%2'\n").arg(kJack, format), from);
        ASSERT_GE(at, 0) << format.toStdString() << "\n" << text.toStdString();
        from = at + 1;
    }
    // Every test delivered about a second of frames (the dummy server runs in real time).
    const QRegularExpression summary(QStringLiteral("Received (\\d+) frames in ([0-9.]+) seconds\\. Expected: (\\d+)\\."));
    int summaries = 0;
    for (auto it = summary.globalMatch(text); it.hasNext(); ++summaries) {
        const auto m = it.next();
        EXPECT_GT(m.captured(1).toInt(), 24000) << m.captured(0).toStdString();
        EXPECT_NEAR(m.captured(1).toDouble(), m.captured(3).toDouble(), 12000.0) << m.captured(0).toStdString();
    }
    EXPECT_EQ(summaries, 4);
    EXPECT_TRUE(text.contains(QStringLiteral("onNewBuffer ")));
    EXPECT_EQ(dialog.runCount(), 1);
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
    QTimer::singleShot(300, &dialog, [&] { dialog.cancelButton()->click(); });
    QElapsedTimer clock;
    clock.start();
    dialog.onClickRunTests();
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_EQ(dialog.resultsEdit()->toPlainText().count(QStringLiteral("Received ")), 4);
    EXPECT_EQ(dialog.runCount(), 2);
}

TEST_F(SystemCheckDialogTest, ACpuRunRunsTheCheckedBenchmarksAndRunTestsOnTheResultsRepeatsIt)
{
    SystemCheckDialog dialog(*rig.engine, dir.filePath(QStringLiteral("samples")));
    dialog.cpuBenchmark().vecOpsRepetitions = 1;
    checkOnly(dialog.cpuBenchmarks(), {QStringLiteral("VecOps")});
    dialog.tabs()->setCurrentWidget(dialog.cpuBenchmarkPage());
    dialog.onClickRunTests();
    QString text = dialog.resultsEdit()->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Test Run 1:\nRunning CPU tests. This might take several minutes.\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Running double tests for length 512:")));
    EXPECT_TRUE(text.contains(QStringLiteral("Saved results to '")));
    EXPECT_EQ(dialog.tabs()->currentWidget(), dialog.resultsPage());
    EXPECT_TRUE(dialog.runTestsButton()->isEnabled());

    // Intro and back: Run Tests stays off on the Results page; right after a run it repeats it.
    dialog.tabs()->setCurrentWidget(dialog.introPage());
    dialog.tabs()->setCurrentWidget(dialog.resultsPage());
    EXPECT_FALSE(dialog.runTestsButton()->isEnabled());
    checkOnly(dialog.cpuBenchmarks(), {});
    dialog.onClickRunTests();
    text = dialog.resultsEdit()->toPlainText();
    EXPECT_EQ(text, QStringLiteral("Test Run 2:\nRunning CPU tests. This might take several minutes.\n"));
    EXPECT_EQ(dialog.runCount(), 2);
}

} // namespace SystemCheckDialogTestDetail
