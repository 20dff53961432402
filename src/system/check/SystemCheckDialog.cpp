/*
 * Runs two kinds of measurement from one dialog, CPU benchmarks and the timing of audio input
 * buffers, and shows and logs their text. A click on the run button picks the kind by the current
 * tab and switches to the results page. Benchmarks run on a worker thread while a local event loop
 * keeps the window alive; timing tests stay on the window's thread, and the audio thread feeds a
 * client object that notes when each buffer arrives. Both kinds watch the flag m_running, which
 * cancelling or closing clears. Text reaches the results page through addText from either thread,
 * and endRun writes the collected text to the log.
 */
#include "system/check/SystemCheckDialog.h"

#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/RecorderFactory.h"
#include "foundation/Log.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "system/check/BenchmarkTestFiles.h"
#include "widgets/NumericEdit.h"
#include "widgets/Prompter.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <iostream>

namespace {

// The macro only marks the text for the translation tools; the lookup happens in buildForm through
// tr, so the context named here has to stay the class name.
const char* const kIntroText =
    QT_TRANSLATE_NOOP("SystemCheckDialog",
                      "<p>This panel contains various tools to measure the performance of your computer with regards "
                      "to its suitability for a real-time multimedia application.</p><p>You don't normally need to do "
                      "anything here unless we ask you to as part of our technical support.</p>");

// Works on the steady clock, so a change of the system time during a test does not disturb the
// measured spans.
double secondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count()) / 1e9;
}

} // namespace

// The two format fields are enum values stored as int by addDeviceTests and serve as indexes here,
// so the name tables must keep the order of the enums. Rate 48000 with channel index 1 and depth
// index 0 gives "48000Hz, Stereo, 16-bit"; an index outside its table gives an "unknown" text
// instead of a read past the end.
QString TimingTest::formatText() const
{
    static const char* const channelNames[] = {"Mono", "Stereo", "StereoLeft", "StereoRight", "AudioLeftEggRight",
                                               "AudioRightEggLeft"};
    static const char* const depthNames[] = {"16-bit", "24-bit", "32-bit-float"};
    const QString channel = channelFormat >= 0 && channelFormat <= 5 ? QString::fromLatin1(channelNames[channelFormat])
                                                                     : QStringLiteral("unknown channelformat");
    const QString depth = bitDepthType >= 0 && bitDepthType <= 2 ? QString::fromLatin1(depthNames[bitDepthType])
                                                                 : QStringLiteral("unknown bitdepth");
    return QStringLiteral("%1Hz, %2, %3").arg(sampleRate).arg(channel, depth);
}

// ---- BenchmarRecorderClient

BenchmarRecorderClient::BenchmarRecorderClient(DeviceOptionsManager* deviceOptions, bool echo)
    : m_options(deviceOptions), m_start(std::chrono::steady_clock::now()), m_echo(echo)
{
    // Only a starting value: audioFormat() on the next line replaces it with the settings of the
    // options object. Those must therefore be complete before the client is built, as the bytes
    // per frame are worked out just this once.
    m_format.set(0, BitDepthType::Int16, 0, ChannelFormat::Mono);
    m_bytesPerFrame = audioFormat().streamBytesPerFrame();
    // The audio thread appends here: room for hours of buffer lines without a reallocation.
    m_text.reserve(1 << 20);
    m_console.reserve(1 << 12);
    // Taken again after the reservations, so that the time they need is not counted as waiting for
    // the first buffer.
    m_start = std::chrono::steady_clock::now();
}

double BenchmarRecorderClient::secondsSinceStart() const
{
    return secondsBetween(m_start, std::chrono::steady_clock::now());
}

// Formats into a fixed array on the stack, so the audio thread needs no heap memory. A line longer
// than 255 characters is cut, and a failed format adds nothing.
void BenchmarRecorderClient::appendLine(std::string& to, const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf answers the uncut length, so the test may ask for more room than the line takes
    // but never for less. Once the reserved space is used up, further lines are dropped while the
    // frame and buffer counts go on.
    if (n > 0 && to.size() + std::size_t(n) + 1 <= to.capacity()) // never reallocate on the audio thread
        to.append(line, std::size_t(std::min<int>(n, int(sizeof line) - 1))).push_back('\n');
}

// More than a getter: each call refreshes m_format from the options, and onAudioData and summarize
// take their sampling rate from there.
AudioFormat BenchmarRecorderClient::audioFormat()
{
    m_format.set(m_options->inputSamplingRate(), m_options->inputBitDepthType(), m_options->inputChannelCount(),
                 m_options->inputChannelFormat());
    m_format.setChannelFormat(m_options->inputChannelFormat());
    return m_format;
}

// Called for each buffer that arrives. The first one sets the zero point of the clock, those
// directly after it may still shift it, and from then on each buffer is logged with its time and
// its distance from the one before.
void BenchmarRecorderClient::onAudioData(const uint8_t*, int byteCount, double streamTime)
{
    // Both guards keep an unset format from causing a division by zero; the frame count is then 0,
    // or the rate 1.
    const int frames = m_bytesPerFrame > 0 ? byteCount / m_bytesPerFrame : 0;
    const double rate = m_format.sampleRate > 0 ? double(m_format.sampleRate) : 1.0;
    m_totalFrames += unsigned(frames);
    ++m_bufferCount;
    if (m_bufferCount == 1) {
        const double t = secondsSinceStart();
        const double d = frames / rate;
        // A buffer arrives after its last frame was recorded, so the stream began one buffer
        // length earlier. With 480 frames at 48000 Hz arriving at 0.250 s, d is 0.010, the offset
        // becomes 0.240 and m_lastTime 0.010, which is just the duration of the frames received so
        // far.
        m_offset = t - d;
        m_lastTime = t - m_offset;
        m_firstStamp = streamTime;
        appendLine(m_console, "initial frame duration at %g for %d frames: %g resulting offset: %g", t, frames, d,
                   m_offset);
        return;
    }
    if (m_adjusting) {
        // Further buffers with the stamp of the first one are taken as audio that had piled up
        // before the first call, so the zero point moves back by their length: 0.240 becomes 0.230
        // after one more buffer of 480 frames. A stream time of 0 says nothing about this and ends
        // the adjustment at once.
        if (streamTime > 0 && streamTime == m_firstStamp) {
            const double d = frames / rate;
            m_offset -= d;
            appendLine(m_console, "adjusting initial offset by %d frames, %g seconds, to %g", frames, d, m_offset);
            return;
        }
        // The first buffer with a different stamp closes this phase for good, and that buffer is
        // already logged below.
        m_adjusting = false;
    }
    const double t = secondsSinceStart() - m_offset;
    // In milliseconds, from one arrival to the next. Buffers 10 ms apart give a delta of 10.00 and
    // a rate of 100.00 buffers per second.
    const double delta = (t - m_lastTime) * 1000.0;
    m_lastTime = t;
    appendLine(m_text, "onNewBuffer %5d: %4d bytes (%4d frames)  t: %5.3fs  delta: %5.2fms (%6.2ffps)", m_bufferCount,
               byteCount, frames, t, delta, 1000.0 / delta);
}

// Compares the frames received with those the clock leads one to expect up to the last buffer. At
// 48000 Hz and a last time of 10.000 s, 480000 frames are expected; if 479520 came, Diff is 480,
// the expected duration 9.990 and its diff -0.010. A positive Diff thus means that frames are
// missing or the device runs slow. Call it only after the recorder has stopped, because it changes
// the text the audio thread appends to.
void BenchmarRecorderClient::summarize()
{
    const double rate = double(m_format.sampleRate);
    const int expected = int(std::lround(rate * m_lastTime));
    const double expectedDuration = rate > 0 ? m_totalFrames / rate : 0.0;
    char line[256];
    std::snprintf(line, sizeof line,
                  "Received %d frames in %.3f seconds. Expected: %d. Diff: %d. Expected duration: %.3f (diff: %.3f)",
                  int(m_totalFrames), m_lastTime, expected, expected - int(m_totalFrames), expectedDuration,
                  expectedDuration - m_lastTime);
    m_text += line;
    if (m_echo)
        std::cout << m_console << m_text << std::endl; // after stop: the audio thread is done
}

// ---- SystemCheckDialog

SystemCheckDialog::SystemCheckDialog(AppEngine& engine, const QString& sampleFolder, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_runStart(std::chrono::steady_clock::now()), m_rngBenchmark(&m_cpuBenchmark)
{
    buildForm();
    // Queued, so that the text box is touched on the dialog's own thread even when a benchmark
    // emits the signal from the worker.
    connect(this, &SystemCheckDialog::textFromWorker, this, &SystemCheckDialog::appendText, Qt::QueuedConnection);
    connect(this, &SystemCheckDialog::benchmarksDone, m_progressBar, &QProgressBar::setValue, Qt::QueuedConnection);
    // The labels must be set before fillDeviceTree, which uses them as the top entries of the
    // tree.
    m_backendLabels[0] = QStringLiteral("Backend P");
    m_backendLabels[1] = QStringLiteral("Backend R");
    fillDeviceTree();
    fillFormatLists();
    fillBenchmarkList();
    m_duration->setRange(1, 120, 10, NumericEditUnit::Seconds, 0, 1, true);
    m_tabWidget->setCurrentWidget(m_introPage);
    // The tab signal is connected further down, so the button's state for the intro page is set
    // here by hand.
    m_runTestsButton->setEnabled(false);
    m_cancelButton->hide();
    connect(m_runTestsButton, &QPushButton::clicked, this, &SystemCheckDialog::onClickRunTests);
    connect(m_cancelButton, &QPushButton::clicked, this, &SystemCheckDialog::onClickCancel);
    connect(m_closeButton, &QPushButton::clicked, this, &SystemCheckDialog::reject);
    connect(m_tabWidget, &QTabWidget::currentChanged, this, &SystemCheckDialog::onTabChanged);
    m_engine.stopAll(false);
    // The timing test writes its lines to standard output; a closed pipe there must not end the
    // program.
    std::signal(SIGPIPE, SIG_IGN);
    m_progressBar->hide();
    m_progressBar->setRange(0, 100);
    m_cpuBenchmark.client = this;
    QString folder = sampleFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    m_cpuBenchmark.pitchTestFile = folder + QStringLiteral("P01_slowRisingPitch.wav");
    m_cpuBenchmark.fftTestFile = folder + QStringLiteral("P02_ascendingSteps.wav");
    m_cpuBenchmark.resultsSubfolder = QStringLiteral("Quorindel_Benchmark");
}

SystemCheckDialog::~SystemCheckDialog()
{
    // The flag has to be cleared before the wait, or the worker would go on with the remaining
    // checked benchmarks while the destructor blocks. m_worker is set only while runCpuTests is
    // waiting for it.
    qDebug() << "SystemCheckDialog::~SystemCheckDialog";
    m_running = false;
    if (m_worker)
        waitForWorker(); // ends within a fraction of a second once the flag is clear
}

// Needs a worker to exist; both callers make sure of that. It blocks the calling thread, so
// runCpuTests comes here only after its event loop has seen the worker finish.
void SystemCheckDialog::waitForWorker()
{
    m_worker->wait();
    // The worker's last step takes this lock, so all it did is ordered before what follows here,
    // also for thread checkers, which do not see QThread::wait.
    std::lock_guard<std::mutex> ended(m_workerEnd);
}

// Creates all widgets and stores those used later in members. Each belongs to its Qt parent, and
// the pages created without one are taken over by the tab widget in addTab, so nothing here is
// deleted by hand. It must run before the fill methods and the connections in the constructor.
void SystemCheckDialog::buildForm()
{
    setObjectName(QStringLiteral("SystemCheckDialog"));
    setWindowTitle(tr("System Check"));
    resize(919, 653);
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(6);
    outer->setContentsMargins(6, 6, 6, 6);
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("m_tabWidget"));
    outer->addWidget(m_tabWidget, 1);

    m_introPage = new QWidget;
    m_introPage->setObjectName(QStringLiteral("m_introPage"));
    auto* introLayout = new QVBoxLayout(m_introPage);
    introLayout->setContentsMargins(18, 28, 18, 0);
    auto* intro = new QLabel(tr(kIntroText), m_introPage);
    intro->setTextFormat(Qt::RichText);
    intro->setWordWrap(true);
    intro->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    introLayout->addWidget(intro);
    m_tabWidget->addTab(m_introPage, tr("Intro"));

    m_cpuBenchmarkPage = new QWidget;
    m_cpuBenchmarkPage->setObjectName(QStringLiteral("m_cpuBenchmarkPage"));
    auto* cpuLayout = new QVBoxLayout(m_cpuBenchmarkPage);
    cpuLayout->setSpacing(10);
    cpuLayout->addWidget(new QLabel(tr("Benchmarks:"), m_cpuBenchmarkPage));
    m_cpuBenchmarks = new QListWidget(m_cpuBenchmarkPage);
    m_cpuBenchmarks->setObjectName(QStringLiteral("m_cpuBenchmarks"));
    m_cpuBenchmarks->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cpuBenchmarks->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    cpuLayout->addWidget(m_cpuBenchmarks);
    cpuLayout->addStretch();
    m_tabWidget->addTab(m_cpuBenchmarkPage, tr("CPU Benchmark"));

    m_recordingTimingPage = new QWidget;
    m_recordingTimingPage->setObjectName(QStringLiteral("m_recordingTimingPage"));
    auto* timingLayout = new QHBoxLayout(m_recordingTimingPage);
    auto* deviceColumn = new QVBoxLayout;
    deviceColumn->setSpacing(10);
    deviceColumn->addWidget(new QLabel(tr("Input Devices:"), m_recordingTimingPage));
    m_inputDevices = new QTreeWidget(m_recordingTimingPage);
    m_inputDevices->setObjectName(QStringLiteral("m_inputDevices"));
    m_inputDevices->setColumnCount(1);
    m_inputDevices->setHeaderHidden(true);
    m_inputDevices->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_inputDevices->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    deviceColumn->addWidget(m_inputDevices);
    auto* durationRow = new QHBoxLayout;
    durationRow->addWidget(new QLabel(tr("Duration:"), m_recordingTimingPage));
    m_duration = new NumericEditWidget(m_recordingTimingPage);
    m_duration->setObjectName(QStringLiteral("m_duration"));
    durationRow->addWidget(m_duration);
    durationRow->addStretch();
    deviceColumn->addLayout(durationRow);
    deviceColumn->addStretch();
    timingLayout->addLayout(deviceColumn);
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    // The list is passed as a reference to the member pointer, so one helper both creates the
    // widget and stores it in the right member.
    auto addRow = [&](int row, const char* label, QListWidget*& list, const char* name) {
        auto* l = new QLabel(tr(label), m_recordingTimingPage);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(l, row, 0);
        list = new QListWidget(m_recordingTimingPage);
        list->setObjectName(QString::fromLatin1(name));
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->addWidget(list, row, 1, Qt::AlignTop);
    };
    addRow(0, "Sampling Rates:", m_samplingRates, "m_samplingRates");
    addRow(1, "Channels:", m_channels, "m_channels");
    addRow(2, "Bit Depths:", m_bitDepths, "m_bitDepths");
    // The empty row below the lists takes up the spare height, which keeps the three lists
    // together at the top.
    grid->setRowStretch(3, 1);
    timingLayout->addLayout(grid);
    timingLayout->addStretch();
    m_tabWidget->addTab(m_recordingTimingPage, tr("Recording Timing"));

    m_resultsPage = new QWidget;
    m_resultsPage->setObjectName(QStringLiteral("m_resultsPage"));
    auto* resultsLayout = new QVBoxLayout(m_resultsPage);
    m_resultsEdit = new QTextEdit(m_resultsPage);
    m_resultsEdit->setObjectName(QStringLiteral("m_resultsEdit"));
    m_resultsEdit->setReadOnly(true);
    m_resultsEdit->setAcceptRichText(false);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The family of the system font is read before setFamilies replaces it, as the argument is
    // evaluated first.
    fixed.setFamilies({QStringLiteral("Consolas"), fixed.family()}); // the system's fixed font where it is missing
    m_resultsEdit->setFont(fixed);
    resultsLayout->addWidget(m_resultsEdit);
    m_tabWidget->addTab(m_resultsPage, tr("Results"));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("m_progressBar"));
    buttons->addWidget(m_progressBar);
    buttons->addStretch();
    m_runTestsButton = new QPushButton(tr("Run Tests"), this);
    m_runTestsButton->setObjectName(QStringLiteral("m_runTestsButton"));
    m_runTestsButton->setDefault(true);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("m_cancelButton"));
    m_closeButton = new QPushButton(tr("Close"), this);
    m_closeButton->setObjectName(QStringLiteral("m_closeButton"));
    buttons->addWidget(m_runTestsButton);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_closeButton);
    outer->addLayout(buttons);
}

void SystemCheckDialog::fillDeviceTree()
{
    // Clearing the tree deletes its items, so the two lists of pointers to them must be emptied
    // along with it.
    m_inputDevices->clear();
    m_items[0].clear();
    m_items[1].clear();
    // The lists below are read anew from PortAudio, which the start's device scan holds until it ends.
    m_engine.completeDeviceSetUp();
    const DeviceOptionsManager& current = m_engine.deviceOptions();
    const QString currentName = current.inputDeviceName();
    const QFontMetrics metrics(m_inputDevices->font());
    int widest = 0;
    for (int backend = 0; backend < 2; ++backend) {
        // Each backend has its own options object, so the tests can switch device and format there
        // while the settings of the engine are only read.
        DeviceOptionsManager& copy = m_options[backend];
        copy.setWasapiLoopbackEnabled(backend == 0);
        if (backend == 1)
            copy.setAsioEnabled(current.asioEnabled());
        // The backend and its switches are set before the devices are enumerated, because the tree
        // is built from the list that this call leaves behind.
        copy.setBackend(backend);
        copy.enumerateDevices(false);
        auto* top = new QTreeWidgetItem(m_inputDevices, QStringList{m_backendLabels[backend]});
        qDebug() << m_backendLabels[backend] + QStringLiteral(": ") << m_inputDevices->visualItemRect(top);
        for (const auto& device : copy.inputDevices()) {
            if (!device || device->backend == AudioBackendToneGenerator)
                continue; // the tone generator is no device to time
            auto* item = new QTreeWidgetItem(top, QStringList{device->name});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // Both backends can list a device under the same name, so only the entry below the
            // backend in use is checked at first.
            item->setCheckState(0, current.backend() == backend && device->name == currentName ? Qt::Checked
                                                                                                 : Qt::Unchecked);
            m_items[backend].push_back(item);
            // Before the tree is shown its items have no place yet: two indentation steps and the
            // check box stand in for the item's left edge.
            const int left = std::max(m_inputDevices->visualItemRect(item).left(),
                                      2 * m_inputDevices->indentation()
                                          + m_inputDevices->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6);
            widest = std::max(widest, left + metrics.horizontalAdvance(device->name + QStringLiteral("WW")));
        }
        top->setExpanded(true); // once it has children: an empty item does not stay expanded
    }
    // The two extra rows are the backend entries themselves.
    const int rows = int(m_items[0].size() + m_items[1].size()) + 2;
    m_inputDevices->resizeColumnToContents(0);
    const int rowHeight = m_inputDevices->sizeHintForRow(0) > 0 ? m_inputDevices->sizeHintForRow(0)
                                                                : metrics.height() + 4;
    // Shows at most 25 rows and one row of spare space; longer lists scroll. With 30 devices there
    // are 32 rows, so a row height of 20 gives 20 * 26 + 2 = 522 pixels.
    m_inputDevices->setMinimumHeight(rowHeight * (std::min(rows, 25) + 1) + 2);
    m_inputDevices->setFixedWidth(std::max(widest + 6, 200));
}

void SystemCheckDialog::fillFormatLists()
{
    const DeviceOptionsManager& current = m_engine.deviceOptions();
    for (int rate : DeviceOptionsManager::standardSamplingRates()) {
        auto* item = new QListWidgetItem(QStringLiteral("%1").arg(rate), m_samplingRates);
        // The rate is kept as a number beside the text, and addDeviceTests reads it from there.
        item->setData(Qt::UserRole, rate);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(rate == current.inputSamplingRate() ? Qt::Checked : Qt::Unchecked);
    }
    const QString channelNames[] = {tr("mono"), tr("stereo")};
    // Row 0 stands for one channel and row 1 for two. addDeviceTests relies on this order when it
    // turns rows into channel formats.
    for (int i = 0; i < 2; ++i) {
        auto* item = new QListWidgetItem(channelNames[i], m_channels);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(current.inputChannelCount() == i + 1 ? Qt::Checked : Qt::Unchecked);
    }
    const QString depthNames[] = {tr("16 Bit"), tr("24 Bit"), tr("32 Bit Float")};
    int widest = 0;
    const QFontMetrics metrics(m_inputDevices->font());
    // The row number doubles as the BitDepthType value: addDeviceTests casts it directly, so these
    // entries must stay in the order of the enum.
    for (int i = 0; i < 3; ++i) {
        auto* item = new QListWidgetItem(depthNames[i], m_bitDepths);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(i == current.bitDepthIndex() ? Qt::Checked : Qt::Unchecked);
        widest = std::max(widest, metrics.horizontalAdvance(depthNames[i] + QStringLiteral("WWW")));
    }
    for (QListWidget* list : {m_samplingRates, m_channels, m_bitDepths}) {
        const int rowHeight = list->sizeHintForRow(0) > 0 ? list->sizeHintForRow(0) : metrics.height() + 4;
        // The scroll bars of these lists are switched off, so the height must hold every row:
        // three rows of 18 pixels give 19 * 3 + 2 = 59. All three share the width measured from
        // the depth names, which lines them up.
        list->setFixedHeight((rowHeight + 1) * list->count() + 2);
        list->setFixedWidth(widest);
    }
}

void SystemCheckDialog::fillBenchmarkList()
{
    const char* const names[] = {"FFT (single precision)", "FFT (double precision)", "Recalculate pitch track",
                                 "VecOps", "Random number generator"};
    // The row number identifies the benchmark in the switch of runCpuTests and in
    // confirmTestSounds, so a new or moved entry needs a change in both places.
    for (int i = 0; i < 5; ++i) {
        auto* item = new QListWidgetItem(tr(names[i]), m_cpuBenchmarks);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(i == 0 ? Qt::Checked : Qt::Unchecked);
    }
}

void SystemCheckDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // As small as the pages allow, each shown whole.
    resize(sizeHint().expandedTo(minimumSizeHint()));
}

void SystemCheckDialog::onTabChanged()
{
    // A run switches to the results page itself and has already disabled the button; endRun
    // enables it again.
    if (m_running)
        return;
    QWidget* page = m_tabWidget->currentWidget();
    m_runTestsButton->setEnabled(page == m_cpuBenchmarkPage || page == m_recordingTimingPage);
}

// May be called from the worker or from the window's thread. On the latter it also handles pending
// events so the text appears at once, which means that a click on Cancel can take effect inside
// this call and m_running may have changed when it returns.
void SystemCheckDialog::addText(const QString& text)
{
    if (QThread::currentThread() != thread()) {
        emit textFromWorker(text);
        return;
    }
    appendText(text);
    QCoreApplication::processEvents();
}

void SystemCheckDialog::appendText(const QString& text)
{
    QTextCursor cursor = m_resultsEdit->textCursor();
    // Moving the cursor to the end also drops a selection the user may have made, which insertText
    // would otherwise replace.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    m_resultsEdit->setTextCursor(cursor);
    m_resultsEdit->verticalScrollBar()->setValue(m_resultsEdit->verticalScrollBar()->maximum());
    // A plain copy of the text is collected for the log, where endRun writes it in one piece.
    m_resultsText += text;
}

void SystemCheckDialog::onClickRunTests()
{
    // Set before the tab is switched, because onTabChanged looks at it, and before the tests
    // start, because their loops end when it is false.
    m_running = true;
    m_resultsEdit->clear();
    m_runTestsButton->setEnabled(false);
    m_progressBar->reset();
    m_progressBar->setTextVisible(true);
    m_progressBar->show();
    m_closeButton->hide();
    m_cancelButton->show();
    ++m_runCount;
    addText(QStringLiteral("Test Run %1:\n").arg(m_runCount));
    // The heading just shown is taken out of the collected text, as the log gets its own starting
    // line for this run.
    m_resultsText.clear();
    logMessage(QStringLiteral("Starting Test Run %1:").arg(m_runCount));
    QWidget* page = m_tabWidget->currentWidget();
    // The button stays usable on the results page after a run, and a click there repeats the kind
    // of test that ran last.
    if (page == m_resultsPage)
        page = m_lastRunPage;
    m_tabWidget->setCurrentWidget(m_resultsPage);
    if (page == m_recordingTimingPage)
        runRecordingTimingTests();
    else if (page == m_cpuBenchmarkPage)
        runCpuTests();
    m_running = false;
    m_cancelButton->hide();
    m_closeButton->show();
}

// Every way out of a run passes through here, also a refused generation of test sounds, so the
// button does not stay disabled.
void SystemCheckDialog::endRun()
{
    logMessage(m_resultsText);
    m_progressBar->hide();
    m_runTestsButton->setEnabled(true);
}

void SystemCheckDialog::runCpuTests()
{
    m_lastRunPage = m_cpuBenchmarkPage;
    addText(tr("Running CPU tests. This might take several minutes.\n"));
    m_cpuBenchmark.clearLastSavedFile();
    // The checked rows are gathered here on the window's thread and copied into the worker, which
    // so never touches the list widget.
    std::vector<int> rows;
    for (int row = 0; row < std::min(m_cpuBenchmarks->count(), 5); ++row)
        if (m_cpuBenchmarks->item(row)->checkState() == Qt::Checked)
            rows.push_back(row);
    if (!confirmTestSounds(rows)) {
        addText(tr("Cancelled: the test sounds were not generated.\n"));
        endRun();
        return;
    }
    // A range from 0 to 0 would turn the bar into a busy indicator, so the maximum is at least 1
    // even when nothing is checked.
    m_progressBar->setRange(0, std::max(int(rows.size()), 1));
    m_progressBar->setValue(0);
    m_progressBar->setFormat(tr("%v of %m"));

    // The benchmarks run for minutes: on a worker, while this thread keeps the window answering
    // in a local event loop until the worker ends (by itself or within a moment of a cancel).
    QEventLoop loop;
    m_worker.reset(QThread::create([this, rows] {
        // The flag is tested before each benchmark, so after a cancel no further one begins.
        for (std::size_t i = 0; i < rows.size() && m_running; ++i) {
            switch (rows[i]) {
            case 0: m_cpuBenchmark.runFftBenchmark(); break;
            case 1: m_cpuBenchmark.runFftBenchmarkDouble(); break;
            case 2: m_cpuBenchmark.runPitchCacheBenchmark(); break;
            case 3: m_cpuBenchmark.runVecOpsBenchmark(); break;
            default: m_rngBenchmark.run(); break;
            }
            // Counts finished benchmarks, not rows: with rows 0, 2 and 4 checked, the end of the
            // second one shows "2 of 3".
            const int done = int(i) + 1;
            emit benchmarksDone(done);
        }
        std::lock_guard<std::mutex> ending(m_workerEnd);
    }));
    // Queued after every text the worker sent, so all of it is shown when the loop ends.
    connect(m_worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    m_worker->start();
    loop.exec();
    waitForWorker();
    m_worker.reset();
    // The flag is still true after a complete run and is cleared by the caller only later, so
    // false here means that the user cancelled or closed the dialog.
    if (!m_running)
        addText(tr("Cancelled.\n"));
    // The text format set above belongs to this kind of run; the timing tests use the default
    // percentage.
    m_progressBar->resetFormat();
    endRun();
    m_cpuBenchmark.showLastSavedFile();
}

// Asks before test sounds are generated, and only for files that a checked benchmark needs and
// that do not exist yet. Without such files it answers true and shows nothing, so false means that
// the user declined.
bool SystemCheckDialog::confirmTestSounds(const std::vector<int>& rows)
{
    struct Sound {
        const QString* path;
        double seconds;
        bool needed;
    };
    const auto wanted = [&rows](int row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
    const Sound sounds[] = {
        {&m_cpuBenchmark.fftTestFile, m_cpuBenchmark.fftTestSeconds, wanted(0) || wanted(1)},
        {&m_cpuBenchmark.pitchTestFile, m_cpuBenchmark.pitchTestSeconds, wanted(2)},
    };
    QStringList lines;
    qint64 total = 0;
    QString folder;
    for (const Sound& sound : sounds) {
        if (!sound.needed || sound.path->isEmpty() || QFileInfo::exists(*sound.path))
            continue;
        const qint64 bytes = testSoundFileBytes(sound.seconds, m_cpuBenchmark.sampleRate);
        total += bytes;
        // SI units count in steps of 1000, so 5292000 bytes read as about 5.3 MB.
        lines << QStringLiteral("%1 (%2)").arg(QFileInfo(*sound.path).fileName(), locale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat));
        // The constructor puts both files into the same folder, so the last one found speaks for
        // all.
        folder = QFileInfo(*sound.path).absolutePath();
    }
    if (lines.isEmpty())
        return true;
    return prompter().question(
        this, tr("System Check"),
        tr("The checked benchmarks need test sounds that do not exist yet:\n\n%1\n\n"
           "They take %2 on disk in the folder '%3' and are generated once now, which takes a while; "
           "later runs use them as they are.\n\nGenerate them?")
            .arg(lines.join(QLatin1Char('\n')), locale().formattedDataSize(total, 1, QLocale::DataSizeSIFormat), QDir::toNativeSeparators(folder)));
}

void SystemCheckDialog::onClickCancel()
{
    qDebug() << "SystemCheckDialog::onClickCancel";
    // Only asks for the end: the worker or the timing loop notices the cleared flag and finishes
    // by itself, and the buttons change back when the run has returned.
    m_running.exchange(false);
}

// Also reached by the Escape key, even while the Close button is hidden during a run, so the flag
// is cleared here as well.
void SystemCheckDialog::reject()
{
    m_running.exchange(false);
    qDebug() << "SystemCheckDialog::reject";
    QDialog::reject();
}

// ---- The recording-timing test

void SystemCheckDialog::runRecordingTimingTests()
{
    m_lastRunPage = m_recordingTimingPage;
    m_timingTests.clear();
    collectTimingTests(0);
    collectTimingTests(1);
    // Read once for the whole run, because the form keeps handling events during the tests and the
    // value could change between them.
    m_testDuration = m_duration->value();
    // Two devices at two rates, with one channel format and one depth, make 4 tests; at 10 seconds
    // each the total is 40 seconds, the full length of the progress bar.
    m_totalDuration = double(m_timingTests.size()) * m_testDuration;
    addText(QStringLiteral("Running %1 tests for total of %2 seconds.\n")
                .arg(unsigned(m_timingTests.size()))
                .arg(m_totalDuration, 0, 'g', 6));
    m_runStart = std::chrono::steady_clock::now();
    const std::size_t planned = m_timingTests.size();
    for (std::size_t i = 0; i < planned; ++i)
        runTimingTest(i);
    addText(QStringLiteral("\n\n"));
    endRun();
}

int SystemCheckDialog::collectTimingTests(int backend)
{
    DeviceOptionsManager& copy = m_options[backend];
    Options::BrisantoGraphOptions options;
    // addDeviceTests asks this recorder which formats work, so it must be made for the backend
    // before the loop over its devices.
    m_probeRecorder = createRecorder(copy, options, false);
    int count = 0;
    for (QTreeWidgetItem* item : m_items[backend]) {
        if (item->checkState(0) != Qt::Checked)
            continue;
        addDeviceTests(copy, backend, item->text(0));
        ++count;
    }
    // The number of checked devices, not of tests: a device can add several tests or none.
    return count;
}

// Turns one device into a test for each combination of checked rate, channel format and bit depth
// that the recorder accepts. The device must be selected and probed first, since the supported
// formats queried below are those of the current selection.
void SystemCheckDialog::addDeviceTests(DeviceOptionsManager& options, int backend, const QString& deviceName)
{
    if (!options.selectInputDeviceByName(deviceName)) {
        addText(QStringLiteral("Error: Device %1 could not be set.\n").arg(deviceName));
        return;
    }
    if (m_probeRecorder)
        options.probeInputFormats(*m_probeRecorder);
    // Besides informing the user, this check makes the calls to front() further down valid, as
    // they need lists that are not empty.
    if (options.supportedSamplingRates().empty() || options.supportedChannelFormats().empty()) {
        addText(QStringLiteral("Device %1 does not support any valid sampling rate or channel types.").arg(deviceName));
        return;
    }
    std::vector<int> rates;
    for (int i = 0; i < m_samplingRates->count(); ++i) {
        const QListWidgetItem* item = m_samplingRates->item(i);
        const int rate = item->data(Qt::UserRole).toInt();
        if (item->checkState() == Qt::Checked && options.isSampleRateSupported(rate))
            rates.push_back(rate);
    }
    // If no checked rate is supported, the device is still tested with its first supported one.
    // With 44100 and 96000 checked on a device offering 44100 and 48000, only 44100 is tested;
    // with 96000 alone, the first supported rate steps in. The channel formats follow the same
    // rule.
    if (rates.empty())
        rates.push_back(options.supportedSamplingRates().front());
    std::vector<ChannelFormat> channelFormats;
    for (int i = 0; i < m_channels->count() && i < 2; ++i) {
        const ChannelFormat format = i == 0 ? ChannelFormat::Mono : ChannelFormat::Stereo;
        if (m_channels->item(i)->checkState() == Qt::Checked && options.isChannelFormatSupported(format))
            channelFormats.push_back(format);
    }
    if (channelFormats.empty())
        channelFormats.push_back(options.supportedChannelFormats().front());
    std::vector<BitDepthType> depths;
    for (int i = 0; i < m_bitDepths->count() && i < 3; ++i)
        if (m_bitDepths->item(i)->checkState() == Qt::Checked)
            depths.push_back(static_cast<BitDepthType>(i));
    // Depths are not compared with the device at this point; the combination check below drops
    // those it cannot record.
    if (depths.empty())
        depths.push_back(BitDepthType::Int16);
    for (int rate : rates)
        for (ChannelFormat channel : channelFormats)
            for (BitDepthType depth : depths) {
                // A rate, a channel format and a depth may each be supported without working
                // together, so each combination is asked for on its own. Without a probe recorder
                // no test is added.
                if (!m_probeRecorder || !m_probeRecorder->isFormatSupported(RecordingFormat{rate, channel, depth}))
                    continue;
                m_timingTests.push_back(TimingTest{backend, deviceName, rate, int(channel), int(depth)});
            }
}

// Records from one device in one format for the set duration and reports how evenly its buffers
// arrived. A device or format that fails is reported and skipped, and the run goes on with the
// next test.
void SystemCheckDialog::runTimingTest(std::size_t index)
{
    const TimingTest test = m_timingTests[index];
    DeviceOptionsManager& copy = m_options[test.backend];
    if (!copy.selectInputDeviceByName(test.deviceName)) {
        addText(QStringLiteral("Error: Device %1 could not be set.\n").arg(test.deviceName));
        return;
    }
    addText(QStringLiteral("Testing '%1' : '%2' with Format '%3'\n")
                .arg(m_backendLabels[test.backend], test.deviceName, test.formatText()));
    // The format goes into the options before the client and the recorder are created, because
    // both are built from them.
    copy.setInputSamplingRate(test.sampleRate);
    copy.setInputChannelFormat(static_cast<ChannelFormat>(test.channelFormat));
    copy.setInputBitDepthType(static_cast<BitDepthType>(test.bitDepthType));
    Options::BrisantoGraphOptions options;
    // Declared before the recorder and so destroyed after it, which keeps the pointer given to
    // setClient valid for as long as the recorder exists.
    BenchmarRecorderClient client(&copy, true);
    std::unique_ptr<RecorderBase> recorder = createRecorder(copy, options, true);
    if (!recorder) {
        addText(QStringLiteral("Error: Format %1 not supported by device.\n").arg(test.formatText()));
        return;
    }
    // Set before the start, so that the very first buffer, which fixes the client's zero point, is
    // not missed.
    recorder->setClient(&client);
    const auto testStart = std::chrono::steady_clock::now();
    if (!recorder->start()) {
        addText(QStringLiteral("Error: Format %1 not supported by device.\n").arg(test.formatText()));
        return;
    }
    // Elapsed time counts from the start of the whole run so that the bar covers all tests, and
    // this offset takes out the part before the present one. In the third of four 10-second tests,
    // with an offset of 20.3, an elapsed time of 25.3 gives 25.3 / 40, a bar value of 63, and the
    // loop ends at about 30.3.
    const double startOffset = secondsBetween(m_runStart, testStart);
    double elapsed = 0.0;
    do {
        // The pause sets how fast a cancel is noticed and how far a test can run past its
        // duration, about a tenth of a second plus the event handling.
        QThread::msleep(100);
        elapsed = secondsBetween(m_runStart, std::chrono::steady_clock::now());
        if (m_totalDuration > 0)
            m_progressBar->setValue(int(std::lround(elapsed / m_totalDuration * 100.0)));
        QCoreApplication::processEvents();
    } while (elapsed - startOffset < m_testDuration && m_running);
    // The order matters: the recorder must have stopped before the summary is added and the text
    // is read, as the client's strings have no lock against the audio thread.
    recorder->stop(false);
    client.summarize();
    addText(QString::fromStdString(client.text()) + QStringLiteral("\n\n"));
    m_resultsEdit->verticalScrollBar()->setValue(m_resultsEdit->verticalScrollBar()->maximum());
}
