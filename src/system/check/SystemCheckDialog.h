#pragma once
// "System Check": measures how well the computer suits real-time audio work. Four pages: an
// introduction, a choice of CPU benchmarks, a choice of input devices and recording formats for
// the recording-timing test, and the results. The CPU benchmarks run on a worker thread while the
// window keeps answering (its text arrives queued); the timing test runs on the GUI thread, which
// keeps processing events. Either way Cancel and Close take effect at once. The engine's device
// options are never changed (devices are enumerated and selected on two private copies, one per
// back end).

#include "engine/store/audio/AudioFormat.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/playback/PlayerBase.h"
#include "system/check/CpuBenchmark.h"

#include <QDialog>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AppEngine;
class NumericEditWidget;
class QListWidget;
class QProgressBar;
class QThread;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

// One planned recording-timing test: one device in one format.
struct TimingTest {
    int backend = 0; // 0 "Backend P" (PortAudio), 1 "Backend R" (RtAudio)
    QString deviceName;
    int sampleRate = 0;
    int channelFormat = 0;
    int bitDepthType = 0;
    // "%1Hz, %2, %3": rate, channel format and bit depth by name.
    QString formatText() const;
};

// Receives the input buffers of one timing test on the recorder's thread and times their arrival.
// Lines are collected into text reserved in advance; the audio thread writes nothing itself to the
// console (the test writes the collected lines after the recorder stopped).
class BenchmarRecorderClient : public RecorderClient
{
public:
    BenchmarRecorderClient(DeviceOptionsManager* deviceOptions, bool echo);

    void onAudioData(const uint8_t* bytes, int byteCount, double streamTime) override;
    AudioFormat audioFormat() override;
    // Appends "Received %d frames in %.3f seconds. Expected: ..." (no line break).
    void summarize();

    const std::string& text() const { return m_text; }
    // The start-burst and first-buffer notes meant for standard output (written after stop).
    const std::string& consoleText() const { return m_console; }
    unsigned totalFrames() const { return m_totalFrames; }
    int bufferCount() const { return m_bufferCount; }

private:
    double secondsSinceStart() const;
    void appendLine(std::string& to, const char* format, ...) __attribute__((format(printf, 3, 4)));

    DeviceOptionsManager* m_options;
    AudioFormat m_format;
    int m_bytesPerFrame = 0;
    int m_bufferCount = 0;
    std::chrono::steady_clock::time_point m_start;
    double m_offset = 0.0;
    double m_firstStamp = 0.0;
    double m_lastTime = 0.0;
    bool m_adjusting = true;
    bool m_echo = false;
    std::string m_text;
    std::string m_console;
    unsigned m_totalFrames = 0;
};

class SystemCheckDialog : public QDialog, public CpuBenchmark::Client
{
    Q_OBJECT
public:
    // sampleFolder: where the benchmarks' test sounds are kept (used as they are when present).
    SystemCheckDialog(AppEngine& engine, const QString& sampleFolder, QWidget* parent = nullptr);
    ~SystemCheckDialog() override;

    // Any thread: text from the benchmark worker is shown once the GUI thread gets to it.
    void addText(const QString& text) override;
    bool isRunning() override { return m_running.load(); }

    int runCount() const { return m_runCount; }
    const std::vector<TimingTest>& timingTests() const { return m_timingTests; }
    CpuBenchmark& cpuBenchmark() { return m_cpuBenchmark; }
    // The device items of back end 0 ("Backend P") or 1 ("Backend R").
    const std::vector<QTreeWidgetItem*>& deviceItems(int backend) const { return m_items[backend]; }

    QTabWidget* tabs() const { return m_tabWidget; }
    QWidget* introPage() const { return m_introPage; }
    QWidget* cpuBenchmarkPage() const { return m_cpuBenchmarkPage; }
    QWidget* recordingTimingPage() const { return m_recordingTimingPage; }
    QWidget* resultsPage() const { return m_resultsPage; }
    QListWidget* cpuBenchmarks() const { return m_cpuBenchmarks; }
    QTreeWidget* inputDevices() const { return m_inputDevices; }
    QListWidget* samplingRates() const { return m_samplingRates; }
    QListWidget* channels() const { return m_channels; }
    QListWidget* bitDepths() const { return m_bitDepths; }
    NumericEditWidget* duration() const { return m_duration; }
    QTextEdit* resultsEdit() const { return m_resultsEdit; }
    QPushButton* runTestsButton() const { return m_runTestsButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* closeButton() const { return m_closeButton; }

public slots:
    void onClickRunTests();
    void onClickCancel();
    void reject() override;
    void onTabChanged();

signals:
    // From the benchmark worker, queued to the dialog's thread (Qt copies the arguments).
    void textFromWorker(const QString& text);
    void benchmarksDone(int count);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    void fillDeviceTree();
    void fillFormatLists();
    void fillBenchmarkList();
    void runCpuTests();
    void waitForWorker();
    void appendText(const QString& text);
    // When the checked benchmarks need test sounds that do not exist yet, tells their size and
    // asks whether to generate them; false when the user declines.
    bool confirmTestSounds(const std::vector<int>& rows);
    void runRecordingTimingTests();
    int collectTimingTests(int backend);
    void addDeviceTests(DeviceOptionsManager& options, int backend, const QString& deviceName);
    void runTimingTest(std::size_t index);
    void endRun();

    AppEngine& m_engine;
    int m_runCount = 0;
    QString m_backendLabels[2];
    std::vector<QTreeWidgetItem*> m_items[2];
    DeviceOptionsManager m_options[2];
    std::unique_ptr<RecorderBase> m_probeRecorder;
    std::chrono::steady_clock::time_point m_runStart;
    std::atomic<bool> m_running{false};
    std::unique_ptr<QThread> m_worker; // the CPU benchmarks' thread while they run
    std::mutex m_workerEnd;            // taken last by the worker, and by waitForWorker
    QWidget* m_lastRunPage = nullptr;
    QString m_resultsText;
    CpuBenchmark m_cpuBenchmark;
    RngBenchmark m_rngBenchmark;
    std::vector<TimingTest> m_timingTests;
    double m_testDuration = 0.0;
    double m_totalDuration = 0.0;

    QTabWidget* m_tabWidget = nullptr;
    QWidget* m_introPage = nullptr;
    QWidget* m_cpuBenchmarkPage = nullptr;
    QWidget* m_recordingTimingPage = nullptr;
    QWidget* m_resultsPage = nullptr;
    QListWidget* m_cpuBenchmarks = nullptr;
    QTreeWidget* m_inputDevices = nullptr;
    NumericEditWidget* m_duration = nullptr;
    QListWidget* m_samplingRates = nullptr;
    QListWidget* m_channels = nullptr;
    QListWidget* m_bitDepths = nullptr;
    QTextEdit* m_resultsEdit = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QPushButton* m_runTestsButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};
