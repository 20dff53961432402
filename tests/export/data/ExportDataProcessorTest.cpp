// The data export on a real recording in an engine session: the markers sheet, the names of the
// written files, the exported sound beside the workbook, and the failures it reports.
#include "../xlsx/WorkbookReader.h"
#include "common/SungVoice.h"
#include "engine/control/facade/fakes/EngineFixture.h"
#include "engine/control/readouts/fakes/ReadoutFakes.h"

#include "engine/store/audio/AudioFormat.h"
#include "engine/control/commands/SessionEditor.h"
#include "engine/store/database/FileMarker.h"
#include "engine/signal/dsp/BinToRowMap.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/signal/ltas/LTASManager.h"
#include "engine/signal/pitch/PitchCache.h"
#include "engine/control/readouts/AnalysisViewAdapter.h"
#include "engine/control/readouts/AnalysisViewData.h"
#include "engine/control/readouts/AnalysisViewHost.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/viewmodel/ShortTermWaveViewModel.h"
#include "export/data/ExportDataProcessor.h"
#include "foundation/FrameNumberFormatter.h"
#include "foundation/StringTable.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ExportOptions.h"
#include "options/LinLogConverter.h"

#include <sndfile.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace ExportDataProcessorTestDetail {

// The standard recording lasts two seconds: 2 x 8000 = 16000 frames. A cursor at frame kRate
// therefore stands at 1 s, which is where the "-1.000" in the expected file names comes from.
constexpr int kRate = 8000;
constexpr int kFrames = 2 * kRate;

// A float WAV of `channels` channels whose frame i holds sample(i, channel).
bool writeFloatWav(const QString& path, int rate, int frames, int channels,
                   const std::function<double(int, int)>& sample)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Both factors are widened to size_t first, so the product is not computed in int.
    std::vector<float> samples(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[size_t(i) * size_t(channels) + size_t(c)] = float(sample(i, c));
    // A short write counts as a failure, so a test stops at its ASSERT_TRUE instead of analysing a
    // truncated recording.
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return written == frames;
}

// Runs python3-openpyxl on a workbook: the script gets the path as sys.argv[1]; answers its output.
QString openpyxl(const QString& path, const QString& script)
{
    QProcess python;
    // The Debian interpreter, which python3-openpyxl belongs to.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    // A timeout after 60 s, an interpreter that does not start and a script that exits with an
    // error all come back as text starting with "failed: ". The caller's comparison then fails and
    // shows Python's own message.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(python.readAllStandardError());
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

// Waits until the session's pitch track is complete.
bool pitchTrackDone(FileSession* session)
{
    PitchCache* cache = session->pitchCache();
    QElapsedTimer timer;
    timer.start();
    // All three conditions are needed. An empty queue with no update running is also the state
    // before any work has begun, so at least one slice must exist as well.
    while (!(cache->pendingJobCount() == 0 && !cache->isUpdateRunning() && cache->sliceCount() > 0)) {
        if (timer.elapsed() > 60000)
            return false;
        // Pumping events lets queued calls to objects of this thread run while the loop waits;
        // sleeping alone would hold them back and the wait could end in the timeout.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    // Runs what was queued between the last pass and the moment the track was seen to be complete.
    QCoreApplication::processEvents();
    return true;
}

// Gives each test a fresh two-second 220 Hz take, opened in a session of a real engine with the
// cursor at 1 s, and options that export the marker list alone. The base set-up must run first,
// because the folder and the engine used here come from it. Tests change the options before they
// create a processor.
class ExportDataProcessorTest : public EngineFakes::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("rec"))));
        recording = dir.filePath(QStringLiteral("rec/take1.wav"));
        ASSERT_TRUE(EngineFakes::writeSineWav(recording, kRate, kFrames, 220.0, 8000.0));
        engine->initialize();
        session = engine->createFileSession(true, nullptr, nullptr);
        ASSERT_TRUE(session->openFile(recording.toStdWString(), nullptr));
        session->setCursor(kRate); // 1 s
        options.useLongTermContent = false;
        options.shortTermContent = Options::ExportDataOptions::ShortTermMarkerList;
    }

    QString run()
    {
        ExportDataProcessor processor(options, session);
        processor.run();
        QString sheet, audio;
        options.outputFileNames(ExportDataProcessor::contextFor(options, session), sheet, audio);
        return sheet;
    }

    QString recording;
    // Handed out by the engine's createFileSession(); the tests use it but never delete it.
    FileSession* session = nullptr;
    Options::ExportDataOptions options;
};

// One marker text holds quotes and a comma, the other looks like a formula, so both would change
// if the text were interpreted on its way into the sheet. The two flags prove that these texts
// were really met: comparing cells with the marker list alone would also pass if the list held
// altered texts.
TEST_F(ExportDataProcessorTest, MarkersSheetListsEveryMarkerWithItsTextAsTyped)
{
    FileMarkerData& markers = session->fileMarkers();
    // The length of one frame in seconds, 1 / 8000 = 0.000125. The marker's limits are given in
    // seconds too: 0.25 s is frame 2000 at this rate.
    const double frame = 1.0 / kRate;
    markers.addMarker(0.25, 0.5, frame, L"Vokal \"a\", laut", -1, session->fileId());
    markers.addMarker(1.0, 1.75, frame, L"=SUM(A1:A2)", -1, session->fileId());

    ExportDataProcessor processor(options, session);
    processor.run();
    const QString path = dir.filePath(QStringLiteral("rec/take1.wav-1.000.xlsx"));
    ASSERT_TRUE(QFile::exists(path));

    WorkbookReading::Workbook book(path);
    ASSERT_EQ(book.sheetNames(), QStringList{"Markers"});
    const auto& cells = book.cells("Markers");
    // Row 1 holds the headers, so the first marker is in row 2. The rows must follow the order of
    // the marker list, since both are walked together.
    int row = 2;
    bool sawQuote = false;
    bool sawFormulaText = false;
    for (const FileMarker& marker : markers.markers) {
        const QString ref = QStringLiteral("D%1").arg(row);
        const WorkbookReading::Cell description = book.cell("Markers", ref);
        EXPECT_EQ(description.text, QString::fromStdWString(marker.text));
        EXPECT_TRUE(description.formula.isEmpty()) << "user text never becomes a formula";
        sawQuote = sawQuote || description.text == QStringLiteral("Vokal \"a\", laut");
        sawFormulaText = sawFormulaText || description.text == QStringLiteral("=SUM(A1:A2)");
        ++row;
    }
    EXPECT_TRUE(sawQuote);
    EXPECT_TRUE(sawFormulaText);
    // After the loop, row is the one below the last marker. It must have no cell at all, which
    // shows that no surplus rows were written.
    EXPECT_EQ(cells.count(QStringLiteral("A%1").arg(row)), 0u);
}

// Marker times are numbers in the session's display style under headers that name the unit; the
// user's locale changes neither them nor the process's own.
TEST_F(ExportDataProcessorTest, MarkerTimesAreNumbersInTheDisplayStyleWithTheUnitInTheHeader)
{
    FileMarkerData& markers = session->fileMarkers();
    markers.addMarker(0.25, 0.5, 1.0 / kRate, L"m", -1, session->fileId());
    markers.addMarker(1.0, 1.75, 1.0 / kRate, L"n", -1, session->fileId());
    struct Case
    {
        int displayType;
        const char* unit;
        const char* format;
        double scale; // cell value per second
    };
    const char* previous = std::getenv("LC_ALL");
    // The value is copied before setenv() is called, because the pointer from getenv() may no
    // longer be valid once the variable changes.
    const std::string saved = previous ? previous : "";
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    const int savedFormat = session->timeFormat().typeIndex();
    // The two clock styles store a time as a fraction of a day, as spreadsheets do: 1 s becomes 1
    // / 86400, about 0.0000116, and the number format alone turns it back into minutes and
    // seconds.
    for (const Case& c : {Case{0, "s", "0.000", 1.0}, Case{1, "m:s", "[MM]:SS.000", 1.0 / 86400.0},
                          Case{2, "h:m:s", "[HH]:MM:SS.000", 1.0 / 86400.0}}) {
        SCOPED_TRACE(c.unit);
        session->timeFormat().setType(c.displayType);
        const QString path = dir.filePath(QStringLiteral("rec/take1.wav-1.000.xlsx"));
        // Without this the next export would find the name taken and add a counter, and the test
        // would read the workbook of the previous style again.
        QFile::remove(path);
        ExportDataProcessor(options, session).run();
        WorkbookReading::Workbook book(path);
        ASSERT_EQ(book.sheetNames(), QStringList{"Markers"});
        const QStringList headers = {QStringLiteral("Start (%1)").arg(QLatin1String(c.unit)),
                                     QStringLiteral("End (%1)").arg(QLatin1String(c.unit)),
                                     QStringLiteral("Duration (%1)").arg(QLatin1String(c.unit)), "Description"};
        for (int column = 0; column < headers.size(); ++column)
            EXPECT_EQ(book.cell("Markers", WorkbookReading::reference(0, column)).text, headers[column]);
        int r = 1;
        int timed = 0;
        for (const FileMarker& marker : markers.markers) {
            const double start = double(marker.range.start) / kRate;
            const double end = double(marker.range.end) / kRate;
            // Counts the markers that have a length. The check after the loop asks for at least
            // two, the ones added above, so that the duration column is not compared with zeros
            // alone.
            timed += end > start ? 1 : 0;
            const double expected[3] = {start, end, end - start};
            for (int column = 0; column < 3; ++column) {
                const WorkbookReading::Cell cell = book.cell("Markers", WorkbookReading::reference(r, column));
                // Type "s" marks a shared string in a workbook. A time written as text could look
                // right to the user but could not be calculated with.
                EXPECT_NE(cell.type, QStringLiteral("s")) << r << column;
                EXPECT_NEAR(cell.number(), expected[column] * c.scale, 1e-9) << r << column;
                EXPECT_EQ(book.numberFormatOfStyle(cell.style), QLatin1String(c.format)) << r << column;
            }
            ++r;
        }
        EXPECT_GE(timed, 2);
    }
    session->timeFormat().setType(savedFormat);
    if (previous)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
    // The variable asked for German, whose decimal separator is a comma. A point here shows that
    // the export did not switch the C locale of the whole process, on which functions such as
    // printf and strtod depend.
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}

// What is chosen but cannot be written is named to the user once the workbook is closed: sound
// at one time position, short-term items without data.
TEST_F(ExportDataProcessorTest, ChosenItemsThatCannotBeWrittenAreNamedInANoticeAfterTheWorkbookIsWritten)
{
    using O = Options::ExportDataOptions;
    struct Case
    {
        const char* what;
        int32_t content;
        bool audio;
        QStringList named;
    };
    // Each row names the parts that the notice must contain. An empty list means that there must
    // be no notice at all, which the last row checks with two items that can both be written.
    const Case cases[] = {
        {"audio at the cursor", O::ShortTermMarkerList, true, {"Audio: short-term content"}},
        {"statistics without a panel", O::ShortTermMarkerList | O::ShortTermStatistics, false,
         {"Statistics Result: The Statistics panel shows no results"}},
        {"both", O::ShortTermMarkerList | O::ShortTermSmoothedSpectra, true,
         {"Smoothed Spectra: The Short-term view shows no smoothed curve.", "Audio: short-term content"}},
        {"everything writable", O::ShortTermMarkerList | O::ShortTermSpectrum, false, {}},
    };
    const QString path = dir.filePath(QStringLiteral("rec/take1.wav-1.000.xlsx"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        options.shortTermContent = c.content;
        options.saveAudio = c.audio;
        QString message;
        // The error is caught inside the loop, so a row that wrongly throws is recorded as a
        // failure and the remaining rows still run.
        try {
            message = ExportDataProcessor(options, session).run();
        } catch (const HXException& error) {
            ADD_FAILURE() << "a workbook that was written is no failure: " << error.message().toStdString();
        }
        ASSERT_TRUE(QFile::exists(path)) << "the workbook is written first";
        EXPECT_TRUE(WorkbookReading::Workbook(path).sheetNames().contains(QStringLiteral("Markers")));
        // The cursor marks a position without length, so there is no stretch of sound to save and
        // no file may appear, even in the rows that ask for audio.
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("rec/take1.wav-1.000.wav"))));
        EXPECT_EQ(message.isEmpty(), c.named.isEmpty()) << message.toStdString();
        for (const QString& part : c.named)
            EXPECT_TRUE(message.contains(part)) << message.toStdString();
    }
}

// With the whole recording chosen, the names carry no time position: take1.wav gives
// take1.wav.xlsx and take1.wav.wav. The sound is compared with the source sample by sample as
// 16-bit values, so a change of level, an offset or dithering would show.
TEST_F(ExportDataProcessorTest, EntireRecordingWritesTheSoundBesideTheWorkbook)
{
    options.useLongTermContent = true;
    options.longTermContent = Options::ExportDataOptions::LongTermPitch;
    options.longTermRange = 2;
    options.saveAudio = true;
    ExportDataProcessor processor(options, session);
    processor.run();
    const QString wav = dir.filePath(QStringLiteral("rec/take1.wav.wav"));
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("rec/take1.wav.xlsx"))));
    SF_INFO info{};
    SNDFILE* file = sf_open(wav.toUtf8().constData(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.frames, kFrames);
    EXPECT_EQ(info.samplerate, kRate);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
    std::vector<short> exported(static_cast<size_t>(kFrames));
    EXPECT_EQ(sf_readf_short(file, exported.data(), kFrames), kFrames);
    sf_close(file);
    SF_INFO originalInfo{};
    SNDFILE* original = sf_open(recording.toUtf8().constData(), SFM_READ, &originalInfo);
    ASSERT_NE(original, nullptr);
    std::vector<short> samples(static_cast<size_t>(kFrames));
    sf_readf_short(original, samples.data(), kFrames);
    sf_close(original);
    EXPECT_EQ(exported, samples);

    // A second export does not overwrite: the new workbook gets a counter.
    ExportDataProcessor again(options, session);
    // Workbook and sound must get the same counter, so that the two files of one export can still
    // be matched by name.
    again.run();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("rec/take1.wav_1.xlsx"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("rec/take1.wav_1.wav"))));
}

// The parent of the wanted folder is an ordinary file, so creating the folder fails whatever
// rights the user has; a write-protected folder would not stop a test that runs as root. The
// message must name the complete path of the workbook, not just the folder.
TEST_F(ExportDataProcessorTest, AFolderThatCannotBeMadeIsReportedAndNothingIsWritten)
{
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    options.useRecordingFolder = false;
    options.exportPath = dir.filePath(QStringLiteral("blocker/out"));
    ExportDataProcessor processor(options, session);
    try {
        processor.run();
        FAIL() << "no error reported";
    } catch (const HXException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The target file '%1' could not be created.")
                                       .arg(dir.filePath(QStringLiteral("blocker/out/take1.wav-1.000.xlsx"))));
    }
}

// The export runs in a forked child under a limit on file size, because such a limit applies to a
// whole process and would otherwise also affect the tests that follow. The child passes its
// finding back as an exit code, as its own test assertions would not reach the parent.
TEST_F(ExportDataProcessorTest, ASoundFileThatDoesNotFitIsReportedAndRemoved)
{
    // Let the pitch workers finish first: the child process has only this thread.
    PitchCache* cache = session->pitchCache();
    QElapsedTimer timer;
    timer.start();
    while (!(cache->pendingJobCount() == 0 && !cache->isUpdateRunning() && cache->sliceCount() > 0)) {
        ASSERT_LT(timer.elapsed(), 60000);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    options.useLongTermContent = true;
    options.longTermContent = 0;
    options.longTermRange = 2;
    options.saveAudio = true;
    const QString wav = dir.filePath(QStringLiteral("rec/take1.wav.wav"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A full disk, as the kernel reports it to a process over its file-size limit.
        alarm(30);
        // By default this signal ends the process when a file grows past the limit. When it is
        // ignored, the write fails with an error instead, and that is the path under test.
        std::signal(SIGXFSZ, SIG_IGN);
        // The sound needs 16000 frames x 2 bytes = 32000 bytes for its samples alone, so it runs
        // into the limit of 12000 part of the way through.
        rlimit limit{12000, 12000};
        setrlimit(RLIMIT_FSIZE, &limit);
        int code = 3;
        try {
            ExportDataProcessor processor(options, session);
            processor.run();
            code = 1;
        } catch (const HXException& error) {
            code = error.message() == QStringLiteral("The audio file '%1' could not be written.").arg(wav) ? 0 : 2;
        } catch (...) {
            code = 4;
        }
        // Checked after the processor has gone out of scope, so its destructor has run by then
        // too. This result replaces an earlier code, even 0: the right message does not make up
        // for a file left behind.
        if (QFile::exists(wav))
            code = 5;
        // _exit() skips destructors and exit handlers. A normal return would let the child carry
        // on as a second test run and remove the temporary folder that the parent still uses.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // False when a signal ended the child, for instance the alarm after 30 s, in which case there
    // is no exit code to read.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 no error, 2 wrong text, 4 other error, 5 half file left";
    EXPECT_FALSE(QFile::exists(wav));
}

// The engine does not export by itself but calls a runner installed from outside. The test first
// installs one that does the real work, then two that throw, and checks that exportData() lets
// neither exception out.
TEST_F(ExportDataProcessorTest, TheEngineExportsTheCurrentSessionAndReportsFailures)
{
    Options::ExportDataOptions& stored = engine->exportDataOptions();
    stored.useLongTermContent = false;
    stored.shortTermContent = Options::ExportDataOptions::ShortTermMarkerList;
    int runs = 0;
    AppEngine::setDataExportRunner([&](const Options::ExportDataOptions& o, FileSession& s) {
        ++runs;
        // Addresses are compared, not contents: the runner must get the engine's stored options
        // and the current session themselves, not copies.
        EXPECT_EQ(&o, &stored);
        EXPECT_EQ(&s, session);
        ExportDataProcessor(o, &s).run();
    });
    engine->exportData();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("rec/take1.wav-1.000.xlsx"))));

    AppEngine::setDataExportRunner([](const Options::ExportDataOptions&, FileSession&) {
        throw HXException(QStringLiteral("The target file 'x' could not be created."));
    });
    EXPECT_NO_THROW(engine->exportData());
    // An int has no base class in common with the other exceptions, so only a catch-all handler
    // can stop it.
    AppEngine::setDataExportRunner([](const Options::ExportDataOptions&, FileSession&) { throw 7; });
    EXPECT_NO_THROW(engine->exportData());
    // The runner is static and would outlive this test. The first lambda holds references to local
    // variables, so no runner from here may stay installed for later tests.
    AppEngine::setDataExportRunner(nullptr);
}

// The statistics come from fakes with chosen results, while the file name still comes from the
// fixture's real session. This is why the workbook is called take1.wav-1.000.xlsx although no
// value on the sheet was measured from that recording.
TEST_F(ExportDataProcessorTest, AnalysisSheetListsEachRangeWithTheStatisticsRowsInTheirFormats)
{
    // The statistics panel's read-outs over sources whose results are known.
    StringTableQt strings;
    ReadoutFakes::FakeEngine sources;
    ReadoutFakes::FakeSession shown;
    ReadoutFakes::FakeView view;
    sources.current = &shown;
    AnalysisViewHost host(&sources);
    AnalysisViewAdapter* adapter = host.analysisViewAdapter();
    adapter->view = &view;
    host.analysisViewData().activeTypes = AnalysisViewData::PitchBit | AnalysisViewData::VibratoBit;
    host.initializeAnalyzers();
    shown.cursor = 16000; // 1 s at the fakes' 16 kHz
    shown.pitchTrack.pitch = 200.0;
    shown.pitchTrack.mean = 198.0;
    shown.pitchTrack.rangeMean = 201.5;
    shown.pitchTrack.statistics = {5.5, 50.0, 2.0, 3.0};
    // The marker covers frames 0 to 8000, which is 0.5 s at the fakes' 16 kHz and gives the
    // "0.000s - 0.500s" in its title.
    sources.addEntry(1, true, L"a", FrameRange{0, 8000});
    // The fakes must be filled before this refresh: the sheet shows the results that the panel
    // holds when the export runs.
    adapter->context().dirty = true;
    adapter->context().refresh();

    options.shortTermContent = Options::ExportDataOptions::ShortTermStatistics;
    ExportDataProcessor processor(options, session);
    processor.setAnalysis(adapter, &host.analysisViewData());
    processor.run();

    const QString path = dir.filePath(QStringLiteral("rec/take1.wav-1.000.xlsx"));
    WorkbookReading::Workbook book(path);
    ASSERT_TRUE(book.isValid());
    ASSERT_EQ(book.sheetNames(), QStringList{"Analysis"});
    EXPECT_EQ(book.cell("Analysis", "A1").text, QStringLiteral("Analysis"));
    EXPECT_EQ(book.cell("Analysis", "A2").text, QStringLiteral("Recording:"));
    EXPECT_EQ(book.cell("Analysis", "A3").text, QStringLiteral("Time ranges:"));
    EXPECT_EQ(book.cell("Analysis", "A5").text.trimmed(), QStringLiteral("1.000s"));
    EXPECT_EQ(book.cell("Analysis", "D5").text, QStringLiteral("Time Position: 1.000s"));
    EXPECT_EQ(book.cell("Analysis", "B6").text.trimmed(), QStringLiteral("0.500s"));
    EXPECT_EQ(book.cell("Analysis", "D6").text, QStringLiteral("Marker a (0.000s - 0.500s)"));

    // Each range: its title in bold, then its rows; a value of 0 reads "n/a".
    const auto& cells = book.cells("Analysis");
    // Finds the row of a label in column A, counted from 1, or gives -1. The starting row matters
    // because the same labels can occur in several blocks: searching from a block's title finds
    // the row that belongs to that block. The searches for titles start at 8, below the list of
    // ranges.
    auto rowOf = [&](const QString& label, int from) {
        for (int row = from; row < 60; ++row) {
            auto found = cells.find(QStringLiteral("A%1").arg(row));
            if (found != cells.end() && found->second.text == label)
                return row;
        }
        return -1;
    };
    const int markerTitle = rowOf(QStringLiteral("Marker a (0.000s - 0.500s)"), 8);
    ASSERT_GT(markerTitle, 0);
    const int meanPitch = rowOf(QStringLiteral("Mean Pitch:"), markerTitle);
    ASSERT_EQ(meanPitch, markerTitle + 1);
    const WorkbookReading::Cell pitch = book.cell("Analysis", QStringLiteral("B%1").arg(meanPitch));
    // The fake offers three different pitches: 200 at the cursor, a mean of 198 and a range mean
    // of 201.5. Finding 201.5 here shows that the marker's row uses the mean over its own range.
    EXPECT_DOUBLE_EQ(pitch.number(), 201.5);
    EXPECT_EQ(book.numberFormatOfStyle(pitch.style), QStringLiteral("#.00 \"Hz\""));
    const int extent = rowOf(QStringLiteral("Mean Vibrato Extent:"), markerTitle);
    ASSERT_GT(extent, 0);
    const WorkbookReading::Cell cents = book.cell("Analysis", QStringLiteral("B%1").arg(extent));
    EXPECT_DOUBLE_EQ(cents.number(), 50.0);
    // The sign and the unit belong to the number format. The cell itself holds the plain number
    // 50, so formulas can use it.
    EXPECT_EQ(book.numberFormatOfStyle(cents.style), QStringLiteral("\"±\"# \"ct\""));
    const int positionTitle = rowOf(QStringLiteral("Time Position: 1.000s"), 8);
    ASSERT_GT(positionTitle, 0);
    ASSERT_LT(positionTitle, markerTitle);
    EXPECT_EQ(book.cell("Analysis", QStringLiteral("A%1").arg(positionTitle + 1)).text, QStringLiteral("Pitch:"));

    // Reads the same row with an independent library, which guards against a mistake that the
    // exporter and the test's own reader might share.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, openpyxl\n"
                                 "ws = openpyxl.load_workbook(sys.argv[1])['Analysis']\n"
                                 "print(ws['A%1'].value, ws['B%1'].value)")
                      .arg(meanPitch),
                  path});
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), QStringLiteral("Mean Pitch: 201.5"));
}

// Turns a pitch track into chart points. A stretch needs at least two voiced slices, and a point
// of value 0 stands between two stretches, so that the chart does not join them with a line.
TEST(ExportPitchPoints, VoicedStretchesAreSeparatedByAZeroPoint)
{
    using Point = std::pair<int, double>;
    struct Case
    {
        const char* what;
        std::vector<float> pitch;
        std::vector<float> steps;
        std::vector<Point> expected;
    };
    // In the first row slice 1 stands alone and is dropped, and no 0 point comes before the first
    // stretch written; the one at slice 5 separates 131 from 140. In the second row no unvoiced
    // slice lies at the jump, so the 0 point reuses slice 2, the last one before it. In the third
    // row 0.5 Hz counts as unvoiced.
    const Case cases[] = {
        {"a lone voiced slice is never written; later stretches start after a 0 point",
         {0, 120, 0, 130, 131, 0, 140, 141}, {}, {{3, 130}, {4, 131}, {5, 0}, {6, 140}, {7, 141}}},
        {"a step of 800 cents or more breaks the stretch", {100, 101, 102, 410, 411}, {0, 0, 0, 900, 0},
         {{0, 100}, {1, 101}, {2, 102}, {2, 0}, {3, 410}, {4, 411}}},
        {"nothing voiced", {0, 0, 0.5f}, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<float> steps = c.steps;
        // A row without steps is filled with zeros, meaning no jumps, so both lists have one entry
        // per slice.
        steps.resize(c.pitch.size(), 0.0f);
        std::vector<Point> got;
        for (const auto& point : ExportDataProcessor::pitchPoints(c.pitch, steps, 0, int(c.pitch.size())))
            got.emplace_back(point.slice, point.value);
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// The take is a steady 220 Hz tone, so every value in the pitch column must lie near that figure.
// The export may start only once the pitch track is complete, or the sheet would hold just a part
// of the curve.
TEST_F(ExportDataProcessorTest, PitchSheetHoldsTheVoicedCurveWithItsChart)
{
    PitchCache* cache = session->pitchCache();
    ASSERT_NE(cache, nullptr);
    QElapsedTimer timer;
    timer.start();
    while (!(cache->pendingJobCount() == 0 && !cache->isUpdateRunning() && cache->sliceCount() > 0)) {
        ASSERT_LT(timer.elapsed(), 60000) << "the pitch track was not completed";
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    options.useLongTermContent = true;
    options.longTermContent = Options::ExportDataOptions::LongTermPitch;
    options.longTermRange = 2;
    options.shortTermContent = Options::ExportDataOptions::ShortTermMarkerList; // not written
    ExportDataProcessor processor(options, session);
    processor.run();

    WorkbookReading::Workbook book(dir.filePath(QStringLiteral("rec/take1.wav.xlsx")));
    ASSERT_EQ(book.sheetNames(), QStringList{"Pitch"});
    EXPECT_EQ(book.cell("Pitch", "A1").text, QStringLiteral("Pitch"));
    EXPECT_EQ(book.cell("Pitch", "A2").text, QStringLiteral("Recording:"));
    // Header rows 0-1, two rows gap, then the table: headers in row 4.
    EXPECT_EQ(book.cell("Pitch", "B5").text, QStringLiteral("Pitch (Hz)"));
    int voiced = 0;
    for (int row = 6; row < 6 + 400; ++row) {
        const WorkbookReading::Cell value = book.cell("Pitch", QStringLiteral("B%1").arg(row));
        // Blank cells are passed over rather than ending the walk, because the row count is not
        // known in advance and the column may have gaps. The count checked below keeps the test
        // from passing on an empty column.
        if (!value.hasValue)
            continue;
        EXPECT_NEAR(value.number(), 220.0, 3.0) << row;
        ++voiced;
    }
    EXPECT_GT(voiced, 20);
    const QStringList charts = book.chartsOf("Pitch");
    ASSERT_EQ(charts.size(), 1);
    // The chart must start at row 6, the first row of data, and not take in the header in row 5.
    EXPECT_TRUE(charts[0].contains(QStringLiteral("'Pitch'!$B$6:")));

    // A spreadsheet reader other than ours opens it too.
    QProcess python;
    // The Debian interpreter, which python3-openpyxl belongs to.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, openpyxl\n"
                                 "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                 "ws = wb['Pitch']\n"
                                 "print(wb.sheetnames[0], ws['A2'].value, ws['B5'].value)"),
                  dir.filePath(QStringLiteral("rec/take1.wav.xlsx"))});
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
              QStringLiteral("Pitch Recording: Pitch (Hz)"));
}

// Two recordings with different sampling rates have different bin spacings, so their values cannot
// share a frequency column. The test builds an 8 kHz cursor spectrum and a 16 kHz marker average,
// exports both in full, then exports again under several zoom ranges and compares the rows with
// the tables the window draws from.
TEST_F(ExportDataProcessorTest, SpectrumSheetPutsEachSamplingRateInItsOwnTableUnderOneChart)
{
    engine->markStarted();
    engine->mainWindowShown();
    // The cursor spectrum of the 8 kHz take, plain and smoothed.
    session->setViewGeometry(true, 300, 200, true, 150, 180);
    SpectrumSmoothingKernel kernel;
    // The weights add up to 1, so smoothing spreads a peak over its neighbours without raising or
    // lowering a flat spectrum.
    kernel.taps = {0.25f, 0.5f, 0.25f};
    FreqViewModelSpectrum& model = session->spectrumModel();
    // The model keeps the address of this local kernel. It must stay alive through all the exports
    // below, and the pointer is cleared at the end of the test before the kernel goes out of
    // scope.
    model.smoothingKernel = &kernel;
    model.analyseAt(kRate, kFrames, false);
    model.publish();

    // A checked marker's average on another recording, at 16 kHz with a 440 Hz tone.
    const QString other = dir.filePath(QStringLiteral("rec/other.wav"));
    ASSERT_TRUE(EngineFakes::writeSineWav(other, 2 * kRate, 2 * kFrames, 440.0, 8000.0));
    FileSession* second = engine->createFileSession(true, nullptr, nullptr);
    ASSERT_TRUE(second->openFile(other.toStdWString(), nullptr));
    // The selection is made before the marker is added. Frames 4000 to 20000 are 1 s of sound at
    // 16 kHz, well inside the two-second tone.
    second->setSelection(FrameRange(4000, 20000));
    const std::int64_t id =
        FileManagerCommands::SessionEditor(second->editingSession()).addMarker(false, kMarkerCodeAuto, L"m440");
    // Works on a copy of the marker; the changed flag reaches the engine through storeMarker().
    FileMarker marker = *second->fileMarkers().findMarker(id);
    marker.compare = true;
    engine->storeMarker(marker, nullptr, true, true);
    LTASManager& ltas = engine->ltasManager();
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    } while ((ltas.isRunning() || clock.elapsed() < 50) && clock.elapsed() < 20000);
    QCoreApplication::processEvents();
    ASSERT_GT(ltas.readyJobCount(), 1) << "the marker average is ready";

    using O = Options::ExportDataOptions;
    options.shortTermContent = O::ShortTermSpectrum | O::ShortTermSmoothedSpectra | O::ShortTermMarkerSpectra;
    options.visibleFrequenciesOnly = false;
    options.chartsUseCurrentScaleRanges = false;
    const QString path = dir.filePath(QStringLiteral("rec/take1.wav-1.000.xlsx"));
    ExportDataProcessor(options, session).run();

    WorkbookReading::Workbook book(path);
    ASSERT_EQ(book.sheetNames(), QStringList{"Average_Spectrum"});
    const QString sheet = QStringLiteral("Average_Spectrum");
    EXPECT_EQ(book.cell(sheet, "A1").text, QStringLiteral("Spectrum"));
    // No ranges listed: header rows 1-2, the table's headers in row 5.
    const QStringList headers = {"Frequency (Hz)", "Spectrum (dB)", "Smoothed Spectrum (dB)", "Frequency (Hz)",
                                 "m440 (dB)"};
    for (int c = 0; c < headers.size(); ++c)
        EXPECT_EQ(book.cell(sheet, WorkbookReading::reference(4, c)).text, headers[c]) << c;

    // Each table's loudest row lies at its own tone, on its own frequency column.
    auto peakFrequency = [&](int frequencyColumn, int valueColumn, int* rows) {
        double best = -1e9;
        double at = -1.0;
        int row = 5;
        for (;; ++row) {
            const WorkbookReading::Cell value = book.cell(sheet, WorkbookReading::reference(row, valueColumn));
            if (!value.hasValue)
                break;
            if (value.number() > best) {
                best = value.number();
                at = book.cell(sheet, WorkbookReading::reference(row, frequencyColumn)).number();
            }
        }
        *rows = row - 5;
        return at;
    };
    int rows8k = 0, rows16k = 0, smoothedRows = 0;
    // The spacing is read from the sheet itself, as the difference of its first two frequencies.
    // The tones need not fall on a bin, so the peaks may lie up to two spacings away.
    const double binWidth8k = book.cell(sheet, "A7").number() - book.cell(sheet, "A6").number();
    EXPECT_DOUBLE_EQ(book.cell(sheet, "A6").number(), 0.0);
    EXPECT_NEAR(peakFrequency(0, 1, &rows8k), 220.0, 2 * binWidth8k);
    EXPECT_NEAR(peakFrequency(0, 2, &smoothedRows), 220.0, 2 * binWidth8k);
    EXPECT_EQ(smoothedRows, rows8k);
    // N bins of equal width from 0 Hz must reach half the sampling rate, so each is 8000 / (2N)
    // wide. A sheet that left out the upper bins would have a smaller N and fail here.
    EXPECT_DOUBLE_EQ(binWidth8k, 8000.0 / (2.0 * rows8k)) << "the whole spectrum, up to half the rate";
    const double binWidth16k = book.cell(sheet, "D7").number() - book.cell(sheet, "D6").number();
    EXPECT_NEAR(peakFrequency(3, 4, &rows16k), 440.0, 2 * binWidth16k);
    EXPECT_DOUBLE_EQ(binWidth16k, 16000.0 / (2.0 * rows16k));

    const QStringList charts = book.chartsOf(sheet);
    ASSERT_EQ(charts.size(), 1);
    EXPECT_TRUE(charts[0].contains(QStringLiteral("'Average_Spectrum'!$B$6:")));
    EXPECT_TRUE(charts[0].contains(QStringLiteral("'Average_Spectrum'!$E$6:")));
    EXPECT_TRUE(charts[0].contains(QStringLiteral("'Average_Spectrum'!$D$6:"))) << "the second table's own x column";
    EXPECT_EQ(openpyxl(path, QStringLiteral("import sys, openpyxl\n"
                                            "ws = openpyxl.load_workbook(sys.argv[1])['Average_Spectrum']\n"
                                            "print(ws['B5'].value, '|', ws['E5'].value, '|', ws['A7'].value > 0)")),
              QStringLiteral("Spectrum (dB) | m440 (dB) | True"));

    // Only what the frequency views show: each rate's bins as the window's table for that rate
    // lays them along the spectrum pane, from the first visible bin with the current scale ranges
    // (else from 0 Hz) up to the end bin; zooming the views moves them.
    struct Case
    {
        const char* what;
        double low, high;
        bool fromFirstVisible;
    };
    options.shortTermContent = O::ShortTermSpectrum | O::ShortTermMarkerSpectra;
    options.visibleFrequenciesOnly = true;
    // One value column each: the 16 kHz table's frequencies are in column C.
    for (const Case& c : {Case{"0 to 1000 Hz from 0 Hz", 0.0, 1000.0, false},
                          Case{"300 to 1500 Hz from 0 Hz", 300.0, 1500.0, false},
                          Case{"300 to 1500 Hz from the bottom", 300.0, 1500.0, true},
                          Case{"200 to 600 Hz from the bottom", 200.0, 600.0, true}}) {
        SCOPED_TRACE(c.what);
        // The path is used again for each range, so the previous workbook has to go first;
        // otherwise the new one would be saved under a name with a counter.
        ASSERT_TRUE(QFile::remove(path));
        LinLogConverter zoomed = session->linLogConverter(1);
        zoomed.setScaleMode(0, false);
        zoomed.setRange(c.low, c.high, false);
        engine->commitFrequencyRangeChange(zoomed);
        options.chartsUseCurrentScaleRanges = c.fromFirstVisible;
        ExportDataProcessor(options, session).run();
        WorkbookReading::Workbook visible(path);
        ASSERT_EQ(visible.sheetNames(), QStringList{"Average_Spectrum"});
        const LinLogConverter& pane = session->linLogConverter(1);
        // The values half a pixel in from either end of the pane, which are the centres of its
        // outermost rows. With an extent of 180 these are the positions 0.5 and 179.5.
        const double bottom = pane.toValue(0.5);
        const double top = pane.toValue(pane.pixelExtent() - 0.5);
        // With the smoothed curve left out, each table is two columns wide, so the 8 kHz
        // frequencies are in column 0 and the 16 kHz ones in column 2.
        for (const auto& [column, rate] : {std::pair{0, kRate}, std::pair{2, 2 * kRate}}) {
            SCOPED_TRACE(rate);
            const BinToRowMap& table = session->drawTable(rate);
            EXPECT_EQ(table.rows, 180);
            // The table has one entry per bin from 0 Hz to half the rate, so its size gives the
            // spacing: 1024 entries at 8 kHz would mean 8000 / 2048 = 3.90625 Hz.
            const double binWidth = double(rate) / (2.0 * double(table.rowOfBin.size()));
            int rows = 0;
            while (visible.cell(sheet, WorkbookReading::reference(5 + rows, column)).hasValue)
                ++rows;
            // Two rows are the least from which a spacing can be measured, as is done a few lines
            // further on.
            ASSERT_GT(rows, 1);
            const double first = visible.cell(sheet, WorkbookReading::reference(5, column)).number();
            const double last = visible.cell(sheet, WorkbookReading::reference(4 + rows, column)).number();
            EXPECT_NEAR(visible.cell(sheet, WorkbookReading::reference(6, column)).number() - first, binWidth, 1e-9);
            // The rows are the table's bins [first visible or 0, end).
            const int from = c.fromFirstVisible ? table.firstBin : 0;
            EXPECT_EQ(rows, table.lastBin - from);
            EXPECT_NEAR(first, from * binWidth, 1e-9);
            // ... which are the bins the pane shows: the last one below the top row, and with the
            // scale ranges the first one at the bottom row or below.
            EXPECT_LT(last, top);
            // Together with the line above this pins the end to one bin: the last frequency lies
            // below the top of the pane and the next would reach or pass it. One row too many or
            // too few breaks one of the two checks.
            EXPECT_GE(last + binWidth, top);
            if (c.fromFirstVisible) {
                // The same at the lower edge: the first frequency may lie just below the bottom
                // row's centre, but the one after it must reach that centre.
                EXPECT_LT(first, bottom);
                EXPECT_GE(first + binWidth, bottom);
            } else {
                EXPECT_DOUBLE_EQ(first, 0.0);
            }
        }
    }
    model.smoothingKernel = nullptr;
}

TEST_F(ExportDataProcessorTest, EggSheetHoldsOneGlottalCycleOverIntraCycleTime)
{
    // Voice left, EGG right: a 200 Hz cycle at 48 kHz is 240 samples long.
    constexpr int rate = 48000;
    const QString path = dir.filePath(QStringLiteral("rec/egg.wav"));
    ASSERT_TRUE(writeFloatWav(path, rate, rate, 2, [](int i, int channel) {
        // The position within the cycle, from 0 up to 1: at 200 Hz and 48 kHz it grows by 1 / 240
        // per sample and starts again after 240 samples.
        const double phase = std::fmod(i * 200.0 / rate, 1.0);
        if (channel == 0)
            return 0.3 * std::sin(2 * M_PI * phase);
        // Closes fast at 0.2, opens slowly from 0.5 to 0.7.
        const double closed = phase < 0.2 ? 0.0 : phase < 0.25 ? (phase - 0.2) / 0.05 : phase < 0.5 ? 1.0
                              : phase < 0.7 ? 1.0 - (phase - 0.5) / 0.2 : 0.0;
        // Scales the contact shape to the range from -0.2 to 0.6: half closed, at phase 0.225,
        // gives 0.8 x 0.5 - 0.2 = 0.2. As the signal neither starts at 0 nor reaches 1, the limits
        // checked on the exported curve hold only if it has been normalised.
        return 0.8 * closed - 0.2;
    }));
    engine->options().windowLayout.windowVisibility = 0x2000;
    FileSession* egg = engine->createFileSession(true, nullptr, nullptr);
    ASSERT_TRUE(egg->openFile(path.toStdWString(), nullptr));
    egg->setChannelMode(static_cast<int>(ChannelFormat::AudioLeftEggRight));
    egg->setViewGeometry(true, 300, 200, true, 150, 180);
    ShortTermWaveViewModel2* model = egg->shortTermWaveViewModel();
    ASSERT_NE(model, nullptr);
    egg->setCursor(rate / 2);
    model->setPosition(rate / 2, false);
    model->update();
    // The sheet is cut to one cycle, so a model that found none would make all the later checks
    // fail for a less obvious reason.
    ASSERT_GT(model->cycleLength(), 0) << "the model finds the cycle";

    options.shortTermContent = Options::ExportDataOptions::ShortTermEgg;
    ExportDataProcessor(options, egg).run();
    WorkbookReading::Workbook book(dir.filePath(QStringLiteral("rec/egg.wav-0.500.xlsx")));
    ASSERT_EQ(book.sheetNames(), QStringList{"EGG"});
    EXPECT_EQ(book.cell("EGG", "A1").text, QStringLiteral("intra-cycle time"));
    EXPECT_EQ(book.cell("EGG", "B1").text, QStringLiteral("EGG"));
    EXPECT_EQ(book.cell("EGG", "C1").text, QStringLiteral("dEGG"));
    int n = 0;
    double low = 1e9, high = -1e9;
    // Row 0 holds the headers, so the sample with index n is in row n + 1. When the loop ends, n
    // is both the number of samples and the row of the last one.
    while (book.cell("EGG", WorkbookReading::reference(n + 1, 0)).hasValue) {
        const double egg = book.cell("EGG", WorkbookReading::reference(n + 1, 1)).number();
        low = std::min(low, egg);
        high = std::max(high, egg);
        ++n;
    }
    EXPECT_NEAR(n, 240, 3) << "one period of samples";
    EXPECT_DOUBLE_EQ(book.cell("EGG", "A2").number(), 0.0);
    // The n samples span the time from 0 to 1 with both ends included, so there are n - 1 steps:
    // 240 rows give a step of 1 / 239, not 1 / 240. The next check relies on the same count.
    EXPECT_DOUBLE_EQ(book.cell("EGG", WorkbookReading::reference(n, 0)).number(), 1.0);
    EXPECT_NEAR(book.cell("EGG", "A3").number(), 1.0 / (n - 1), 1e-9);
    // The curve the pane shows: closed and open phases span the normalised range.
    EXPECT_LT(low, 0.1);
    EXPECT_GT(high, 0.9);
    const WorkbookReading::Cell first = book.cell("EGG", "B2");
    EXPECT_EQ(book.numberFormatOfStyle(first.style), QStringLiteral("0.00000"));
}

// Lays vibrato points out as sheet rows. A stretch begins at the cycle boundary before its first
// point and ends at the one after its closing zero point, where the last value is repeated; points
// in between keep their own position. The return value is the next free row, which is 1 when
// nothing is written because row 0 is kept for the headers.
TEST(ExportVibratoRows, StretchesStartAndEndAtTheirCycleBoundariesWithAnEmptyRowBetween)
{
    using Row = std::tuple<int, double, double>;
    struct Case
    {
        const char* what;
        ExportDataProcessor::VibratoPoints points;
        int firstPoint;
        double endSlice;
        std::vector<Row> expected;
        int end;
    };
    const std::vector<double> boundaries = {5, 15, 25, 35, 45, 55, 65, 75};
    // In the first row the point at 11 moves back to boundary 5, the one at 21 stays, and the zero
    // at 31 closes the stretch at 35 with the value 6. Row 4 stays empty, and the second stretch
    // runs from 45, before 51, to 75, after 71. In the second row the point at 31 lies beyond the
    // end at 30 but is still written, so the stretch is closed.
    const Case cases[] = {
        {"two stretches", {{11, 21, 31, 51, 61, 71}, {5, 6, 0, 7, 7.5, 0}, boundaries}, 0, 100,
         {{1, 5, 5}, {2, 21, 6}, {3, 35, 6}, {5, 45, 7}, {6, 61, 7.5}, {7, 75, 7.5}}, 8},
        {"the walk stops after the row beyond the end", {{11, 21, 31, 51}, {5, 6, 0, 7}, boundaries}, 0, 30,
         {{1, 5, 5}, {2, 21, 6}, {3, 35, 6}}, 4},
        {"the walk starts at the first point given", {{11, 21, 31, 51, 61}, {5, 6, 0, 7, 0}, boundaries}, 3, 100,
         {{1, 45, 7}, {2, 65, 7}}, 3},
        {"with one boundary the points' own positions", {{4, 10}, {5, 0}, {5}}, 0, 100, {{1, 4, 5}, {2, 10, 5}}, 3},
        {"no vibrato", {{10, 20}, {0, 0}, boundaries}, 0, 100, {}, 1},
    };
    for (const Case& c : cases) {
        std::vector<ExportDataProcessor::VibratoRow> rows;
        const int end = ExportDataProcessor::vibratoRows(c.points, c.firstPoint, c.endSlice, rows);
        std::vector<Row> got;
        for (const auto& row : rows)
            got.emplace_back(row.row, row.position, row.value);
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_EQ(end, c.end) << c.what;
    }
}

// Builds a tone whose pitch, mean and vibrato are known in advance and follows it through three
// exported curves, the statistics formulas and the choice of time unit. The tolerances are in
// cents, which measure an interval alike at every pitch.
TEST_F(ExportDataProcessorTest, PitchMeanPitchAndVibratoOfAToneWithKnownVibrato)
{
    // 220 Hz with a vibrato of 5.5 Hz and +-50 cents.
    constexpr int rate = 16000;
    constexpr int frames = 3 * rate;
    const QString path = dir.filePath(QStringLiteral("rec/vibrato.wav"));
    double phase = 0.0;
    std::vector<double> samples(frames);
    for (int i = 0; i < frames; ++i) {
        // 50 cents are 50 / 1200 of an octave, so the frequency swings between about 213.7 and
        // 226.4 Hz, 5.5 times a second.
        const double f = 220.0 * std::exp2(50.0 / 1200.0 * std::sin(2 * M_PI * 5.5 * i / rate));
        samples[size_t(i)] = 0.5 * std::sin(phase);
        // The phase is summed sample by sample because the frequency keeps changing. Computing
        // sin(2 pi f t) from the current frequency instead would shift the phase with every change
        // and give a different pitch from the one intended.
        phase += 2 * M_PI * f / rate;
    }
    // The samples are worked out beforehand, since each depends on the phase left by the one
    // before, while the writer asks for them by index.
    ASSERT_TRUE(writeFloatWav(path, rate, frames, 1, [&](int i, int) { return samples[size_t(i)]; }));
    FileSession* voice = engine->createFileSession(true, nullptr, nullptr);
    ASSERT_TRUE(voice->openFile(path.toStdWString(), nullptr));
    ASSERT_TRUE(pitchTrackDone(voice));

    using O = Options::ExportDataOptions;
    options.useLongTermContent = true;
    options.longTermContent = O::LongTermPitch | O::LongTermMeanPitch | O::LongTermVibrato;
    options.longTermRange = 2;
    ExportDataProcessor(options, voice).run();
    const QString out = dir.filePath(QStringLiteral("rec/vibrato.wav.xlsx"));
    WorkbookReading::Workbook book(out);
    const QString pitchSheet = QStringLiteral("Pitch,_Mean_Pitch");
    ASSERT_EQ(book.sheetNames(), (QStringList{pitchSheet, "Vibrato"}));
    EXPECT_EQ(book.cell(pitchSheet, "A1").text, QStringLiteral("Pitch, Mean Pitch"));
    EXPECT_EQ(book.cell(pitchSheet, "B5").text, QStringLiteral("Pitch (Hz)"));
    EXPECT_EQ(book.cell(pitchSheet, "D5").text, QStringLiteral("Mean Pitch (Hz)"));
    int pitchRows = 0, meanRows = 0;
    double pitchLow = 1e9, pitchHigh = 0;
    for (int row = 5; row < 5 + 4000; ++row) {
        // Pitch is in column 1 and mean pitch in column 3. The two curves have different numbers
        // of points and gaps in different places, so each cell is tested for a value by itself and
        // neither curve ends the walk.
        const WorkbookReading::Cell p = book.cell(pitchSheet, WorkbookReading::reference(row, 1));
        const WorkbookReading::Cell m = book.cell(pitchSheet, WorkbookReading::reference(row, 3));
        if (p.hasValue) {
            pitchLow = std::min(pitchLow, p.number());
            pitchHigh = std::max(pitchHigh, p.number());
            ++pitchRows;
        }
        if (m.hasValue) {
            // The distance from 220 Hz in cents; 10 cents are about 1.3 Hz here. A mean that still
            // followed the vibrato would be off by as much as 50.
            EXPECT_NEAR(1200.0 * std::log2(m.number() / 220.0), 0.0, 10.0) << "the mean follows the centre, row " << row;
            ++meanRows;
        }
    }
    EXPECT_GT(pitchRows, 100);
    EXPECT_GT(meanRows, 50);
    // The curve swings through about +-50 cents around 220 Hz.
    EXPECT_NEAR(1200.0 * std::log2(pitchHigh / 220.0), 50.0, 12.0);
    EXPECT_NEAR(1200.0 * std::log2(pitchLow / 220.0), -50.0, 12.0);
    const QStringList charts = book.chartsOf(pitchSheet);
    ASSERT_EQ(charts.size(), 1);
    EXPECT_TRUE(charts[0].contains(QStringLiteral("'Pitch,_Mean_Pitch'!$B$6:")));
    EXPECT_TRUE(charts[0].contains(QStringLiteral("'Pitch,_Mean_Pitch'!$D$6:")));

    // Vibrato: rows of rate, period and extent, then the statistics under them.
    const QString vibrato = QStringLiteral("Vibrato");
    EXPECT_EQ(book.cell(vibrato, "A1").text, QStringLiteral("Time (s)"));
    EXPECT_EQ(book.cell(vibrato, "D1").text, QStringLiteral("Extent (ct)"));
    // Looks for the row labelled "Mean:" and leaves its index, counted from 0, in r. The positions
    // of all the statistics are worked out from it, since the number of data rows depends on the
    // analysis. Rows without a rate are the gaps between stretches.
    int r = 1;
    int dataRows = 0;
    for (; r < 400; ++r) {
        const WorkbookReading::Cell rateCell = book.cell(vibrato, WorkbookReading::reference(r, 1));
        if (book.cell(vibrato, WorkbookReading::reference(r, 0)).text == QStringLiteral("Mean:"))
            break;
        if (!rateCell.hasValue)
            continue;
        ++dataRows;
        EXPECT_NEAR(rateCell.number(), 5.5, 0.6) << r;
        // The third column is the period in milliseconds: 5.5 Hz gives 1000 / 5.5 = 181.8 ms.
        EXPECT_NEAR(book.cell(vibrato, WorkbookReading::reference(r, 2)).number(), 1000.0 / rateCell.number(), 1e-6);
        EXPECT_NEAR(book.cell(vibrato, WorkbookReading::reference(r, 3)).number(), 50.0, 12.0) << r;
    }
    ASSERT_LT(r, 400) << "no statistics block";
    EXPECT_GT(dataRows, 10);
    // Two rows lie between the data and the statistics: if r is 100, "Mean:" stands in row 101 of
    // the sheet and the data end in row 98. The formulas must cover rows 2 to 98 and leave out the
    // gap.
    const int last = r - 2; // the 1-based number of the last data row
    const WorkbookReading::Cell mean = book.cell(vibrato, WorkbookReading::reference(r, 1));
    EXPECT_EQ(mean.formula, QStringLiteral("AVERAGE(B2:B%1)").arg(last));
    EXPECT_NEAR(mean.number(), 5.5, 0.3);
    EXPECT_EQ(book.cell(vibrato, WorkbookReading::reference(r + 1, 2)).formula, QStringLiteral("STDEV(C2:C%1)").arg(last));
    // Row numbers in formulas count from 1, while reference() counts from 0: with r = 100 the mean
    // is in D101 and the standard deviation in D102, so the ratio reads D102/D101.
    EXPECT_EQ(book.cell(vibrato, WorkbookReading::reference(r + 2, 3)).formula,
              QStringLiteral("D%1/D%2").arg(r + 2).arg(r + 1)) << "the standard deviation over the mean";
    EXPECT_NEAR(book.cell(vibrato, WorkbookReading::reference(r, 3)).number(), 50.0, 10.0);
    EXPECT_EQ(book.cell(vibrato, WorkbookReading::reference(r + 3, 3)).text, QStringLiteral("(Shimmer)"));
    EXPECT_EQ(book.chartsOf(vibrato).size(), 2);
    // Cached results as another reader sees them.
    const QString read = openpyxl(out, QStringLiteral("import sys, openpyxl\n"
                                                      "ws = openpyxl.load_workbook(sys.argv[1], data_only=True)['Vibrato']\n"
                                                      "print(ws['B%1'].value)").arg(r + 1));
    EXPECT_NEAR(read.toDouble(), mean.number(), 1e-9) << read.toStdString();

    // Shown in minutes, the time column holds times of day under a heading that says so.
    const double seconds = book.cell(vibrato, "A2").number();
    ASSERT_TRUE(QFile::remove(out));
    voice->timeFormat().setType(1);
    options.longTermContent = O::LongTermVibrato;
    ExportDataProcessor(options, voice).run();
    WorkbookReading::Workbook minutes(out);
    ASSERT_EQ(minutes.sheetNames(), QStringList{"Vibrato"});
    EXPECT_EQ(minutes.cell(vibrato, "A1").text, QStringLiteral("Time (m:s)"));
    const WorkbookReading::Cell time = minutes.cell(vibrato, "A2");
    EXPECT_EQ(minutes.numberFormatOfStyle(time.style), QStringLiteral("[MM]:SS.000"));
    EXPECT_NEAR(time.number(), seconds / 86400.0, 1e-9);
}

// How close a pitch curve read as (seconds, Hz) points lies to the sung voice's truth, over the
// steady parts of its notes: the median and 90th percentile of the error in cents, the mean
// signed error, and the vibrato's extent as the median over notes of half the swing of the
// curve around the note's own pitch.
struct CurveScore
{
    double median = 0.0;
    double p90 = 0.0;
    double bias = 0.0;
    double extent = 0.0;
    int points = 0;
};

// Compares only voiced points in the steady parts of notes. The error is taken against the true
// pitch with its vibrato, the swing against the note's pitch without it. The order of the points
// does not matter, as the errors are sorted and the swings collected per note.
CurveScore scoreAgainstVoice(const std::vector<std::pair<double, double>>& curve)
{
    CurveScore score;
    std::vector<double> errors;
    double sum = 0.0;
    std::map<int, std::pair<double, double>> swing; // per note start (ms): lowest, highest cents
    for (const auto& [t, hz] : curve) {
        if (hz < 1.0 || !sungVoice::steadyAt(t))
            continue;
        const double e = sungVoice::centsOff(hz, sungVoice::pitchAt(t));
        errors.push_back(std::fabs(e));
        sum += e;
        const sungVoice::Place place = sungVoice::placeAt(t);
        // The start of the note, rounded to whole milliseconds, serves as its key. Subtracting
        // floating-point times leaves tiny differences between points of one note, and unrounded
        // they would each count as a note of their own.
        const int note = int(std::lround((t - place.inNote) * 1000.0));
        const double d = sungVoice::centsOff(hz, sungVoice::baseAt(t));
        // The first point of a note sets both its lowest and its highest value; later ones can
        // only widen the range.
        auto [it, added] = swing.try_emplace(note, d, d);
        it->second.first = std::min(it->second.first, d);
        it->second.second = std::max(it->second.second, d);
    }
    // With no usable point the score stays at zero, which would look like a perfect match. The
    // caller therefore has to check the number of points as well.
    if (errors.empty())
        return score;
    std::sort(errors.begin(), errors.end());
    score.points = int(errors.size());
    score.median = errors[errors.size() / 2];
    // Integer arithmetic keeps the index inside the list: 10 errors give index 9, the last one,
    // and a single error gives 0.
    score.p90 = errors[errors.size() * 9 / 10];
    score.bias = sum / double(errors.size());
    std::vector<double> extents;
    for (const auto& [note, range] : swing)
        extents.push_back((range.second - range.first) / 2.0);
    std::sort(extents.begin(), extents.end());
    score.extent = extents[extents.size() / 2];
    return score;
}

// The sung voice at the two usual recording rates, through the pitch track and the Pitch sheet
// of the data export, with the pitch resolution of the record's default and of the program's
// standard profile (44 per second, whose window at 48 kHz is no longer 1024 samples): the sheet
// reads as close to the truth, and the vibrato as wide, at either rate: within a cent at the
// vibrato's crests, where the pitch curves most within the filter's block.
TEST_F(ExportDataProcessorTest, SungVoiceReadsAsExactlyFromThePitchSheetAtEveryRate)
{
    constexpr double seconds = 12.0;
    struct Row
    {
        double updates;
        int rate;
        CurveScore sheet;
    };
    // The results of all four runs are gathered before any limit is checked, because the last
    // checks compare one run with another.
    std::vector<Row> rows;
    for (const double updates : {50.0, 44.0}) {
        for (const int rate : {44100, 48000}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << updates << " pitch updates per second");
            // Set before the session is created and the file opened, so that the pitch track is
            // made with this resolution.
            engine->options().analyzerData.pitchUpdatesPerSecond = updates;
            // The rate and the resolution are both part of the name, as in voice44100-50.wav, so
            // the four runs do not overwrite each other and no workbook name gets a counter.
            const QString path = dir.filePath(QStringLiteral("rec/voice%1-%2.wav").arg(rate).arg(updates));
            ASSERT_TRUE(sungVoice::write(path, seconds, rate));
            FileSession* voice = engine->createFileSession(true, nullptr, nullptr);
            ASSERT_TRUE(voice->openFile(path.toStdWString(), nullptr));
            ASSERT_TRUE(pitchTrackDone(voice));

            using O = Options::ExportDataOptions;
            options.useLongTermContent = true;
            options.longTermContent = O::LongTermPitch;
            options.longTermRange = 2;
            ExportDataProcessor(options, voice).run();
            WorkbookReading::Workbook book(path + QStringLiteral(".xlsx"));
            ASSERT_EQ(book.sheetNames(), QStringList{"Pitch"});
            ASSERT_EQ(book.cell("Pitch", "A5").text, QStringLiteral("Time (s)"));
            std::vector<std::pair<double, double>> curve;
            for (const auto& [reference, cell] : book.cells("Pitch")) {
                // Keeps the time cells of column A and passes over the headers, which are strings.
                // The cells come by reference rather than row by row, which the scoring allows.
                if (!reference.startsWith(QLatin1Char('A')) || !cell.hasValue || cell.type == QStringLiteral("s"))
                    continue;
                // The row number is cut from the reference, so A17 is paired with B17. A time
                // without a pitch beside it is left out.
                const WorkbookReading::Cell hz = book.cell("Pitch", QStringLiteral("B") + reference.mid(1));
                if (hz.hasValue)
                    curve.emplace_back(cell.number(), hz.number());
            }
            rows.push_back({updates, rate, scoreAgainstVoice(curve)});
            const CurveScore& s = rows.back().sheet;
            std::printf("%d Hz, %.0f/s: %d points, median %.2f ct, p90 %.2f ct, bias %+.2f ct, extent %.1f ct\n", rate,
                        updates, s.points, s.median, s.p90, s.bias, s.extent);
        }
    }
    ASSERT_EQ(rows.size(), 4u);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.rate << " Hz, " << row.updates << " pitch updates per second");
        // At least 600 points in 12 s, which also rules out the zero score of an empty curve.
        EXPECT_GT(row.sheet.points, int(seconds * 100 * 0.5));
        // The filter's block flattens a vibrato's crests by about a cent (0.9-1.0 ct median,
        // extent 59.1) unless the track takes the block's curvature out.
        EXPECT_LE(row.sheet.median, 0.7);
        EXPECT_LE(row.sheet.p90, 2.0);
        EXPECT_NEAR(row.sheet.bias, 0.0, 0.3);
        EXPECT_NEAR(row.sheet.extent, sungVoice::kVibratoCents, 0.7);
    }
    // The runs were stored with the sampling rate changing fastest, so i is the 44.1 kHz run and i
    // + 1 the 48 kHz run at the same pitch resolution. Another order of the loops above would
    // compare the wrong pairs.
    for (size_t i = 0; i < rows.size(); i += 2) {
        SCOPED_TRACE(testing::Message() << rows[i].updates << " pitch updates per second");
        EXPECT_NEAR(rows[i + 1].sheet.median, rows[i].sheet.median, 0.15) << "the error depends on the rate";
        EXPECT_NEAR(rows[i + 1].sheet.extent, rows[i].sheet.extent, 0.5) << "the extent depends on the rate";
    }
}

// Feeds the same made-up spectrum to the time position and to one marker, so each peak sheet must
// hold two blocks with known harmonics. It fixes the order of the sheets, the spacing of the
// blocks and the shading of the loudest row.
TEST_F(ExportDataProcessorTest, PeakSheetsFollowTheAnalysisSheetWithABlockPerSection)
{
    StringTableQt strings;
    ReadoutFakes::FakeEngine sources;
    ReadoutFakes::FakeSession shown;
    ReadoutFakes::FakeView view;
    sources.current = &shown;
    AnalysisViewHost host(&sources);
    AnalysisViewAdapter* adapter = host.analysisViewAdapter();
    adapter->view = &view;
    AnalysisViewData& data = host.analysisViewData();
    data.activeTypes = AnalysisViewData::PitchBit | AnalysisViewData::SpectralPeaksBit | AnalysisViewData::HarmonicsBit;
    data.showNoteName = false;
    data.scientificHarmonicNotation = true;
    host.initializeAnalyzers();
    shown.pitchTrack.pitch = 100.0;
    // A 100 Hz voice on a 10 Hz grid: harmonics 1-3 at bins 10, 20, 30, the second the loudest.
    constexpr int bins = 512;
    // A rate of 10240 Hz over 1024 points gives a spacing of 10 Hz, so bin 10 is 100 Hz.
    shown.grid.setSize(2.0 * bins * 10.0, 2 * bins);
    shown.spectrum.spectrum.assign(bins, -100.0f);
    for (const auto& [bin, level] : std::vector<std::pair<int, float>>{{10, -20.f}, {20, -10.f}, {30, -30.f}}) {
        shown.spectrum.spectrum[size_t(bin)] = level;
        // Both neighbours of a peak lie 10 dB below it. Being equal, they leave the peak centred
        // on its bin, so the frequencies can be compared with exact multiples of 100.
        shown.spectrum.spectrum[size_t(bin - 1)] = level - 10.0f;
        shown.spectrum.spectrum[size_t(bin + 1)] = level - 10.0f;
    }
    shown.spectrum.pitch = 100.0;
    shown.spectrum.minimum = -100.0f;
    shown.spectrum.maximum = -10.0f;
    shown.spectrum.sampleRange = FrameRange{0, 4096};
    shown.hasSpectrum = true;
    sources.addEntry(1, true, L"a", FrameRange{0, 8000}).result = shown.spectrum;
    adapter->context().dirty = true;
    adapter->context().refresh();

    options.shortTermContent = Options::ExportDataOptions::ShortTermStatistics | Options::ExportDataOptions::ShortTermMarkerList;
    ExportDataProcessor processor(options, session);
    processor.setAnalysis(adapter, &data);
    processor.run();
    const QString path = dir.filePath(QStringLiteral("rec/take1.wav-1.000.xlsx"));
    WorkbookReading::Workbook book(path);
    ASSERT_EQ(book.sheetNames(), (QStringList{"Analysis", "Harmonics", "Spectral Peaks", "Markers"}));

    // Harmonics: the header lists the marker's range only (the time position has no length), so
    // the first free row is 5 and the first section's label is one row on.
    const QString h = QStringLiteral("Harmonics");
    EXPECT_EQ(book.cell(h, "A1").text, QStringLiteral("Harmonics"));
    EXPECT_EQ(book.cell(h, "A3").text, QStringLiteral("Time range:"));
    const int top = 5;
    const int label = top + 1;
    EXPECT_FALSE(book.cell(h, WorkbookReading::reference(label, 0)).text.isEmpty()) << "the section's title";
    const int k = label + 1;
    EXPECT_EQ(book.cell(h, WorkbookReading::reference(k, 0)).text, QStringLiteral("Harmonic #"));
    EXPECT_EQ(book.cell(h, WorkbookReading::reference(k, 1)).text, QStringLiteral("Frequency (Hz)"));
    EXPECT_EQ(book.cell(h, WorkbookReading::reference(k, 3)).text, QStringLiteral("Intensity (dB)"));
    // Only the end of the colour is compared, without regard to case, because a workbook colour
    // may carry a transparency value in front of its six digits.
    auto grey = [&](const QString& sheet, int row, int column) {
        return book.fillColorOfStyle(book.cell(sheet, WorkbookReading::reference(row, column)).style)
            .endsWith(QStringLiteral("EFEFEF"), Qt::CaseInsensitive);
    };
    // The rows may come in any order. Three rows that yield exactly the set 1, 2, 3 show that no
    // harmonic is missing or listed twice.
    std::set<int> harmonics;
    for (int j = 0; j < 3; ++j) {
        const int row = k + 1 + j;
        const QString name = book.cell(h, WorkbookReading::reference(row, 0)).text;
        ASSERT_TRUE(name.startsWith(QLatin1Char('H'))) << name.toStdString();
        const int n = name.mid(1).toInt();
        harmonics.insert(n);
        EXPECT_DOUBLE_EQ(book.cell(h, WorkbookReading::reference(row, 2)).number(), 100.0 * n);
        EXPECT_EQ(book.cell(h, WorkbookReading::reference(row, 1)).text,
                  n < 2 ? QStringLiteral("fo") : QStringLiteral("%1fo").arg(n));
        EXPECT_EQ(book.cell(h, WorkbookReading::reference(row, 3)).text, QStringLiteral("L%1").arg(n));
        // The loudest, the second harmonic, is grey in every cell, the symbols included.
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(grey(h, row, c), n == 2) << "row " << row << " column " << c;
    }
    EXPECT_EQ(harmonics, (std::set<int>{1, 2, 3}));
    // The second section starts one blank row after the first block.
    const int second = k + 1 + 3 + 1;
    EXPECT_FALSE(book.cell(h, WorkbookReading::reference(second, 0)).text.isEmpty());
    EXPECT_EQ(book.cell(h, WorkbookReading::reference(second + 1, 0)).text, QStringLiteral("Harmonic #"));
    EXPECT_FALSE(book.cell(h, WorkbookReading::reference(second - 1, 0)).hasValue);

    // Spectral peaks: numbers shown with a colon and two blanks, no symbol columns.
    const QString p = QStringLiteral("Spectral Peaks");
    EXPECT_EQ(book.cell(p, WorkbookReading::reference(k, 0)).text, QStringLiteral("Peak #"));
    EXPECT_EQ(book.cell(p, WorkbookReading::reference(k, 1)).text, QStringLiteral("Frequency (Hz)"));
    const WorkbookReading::Cell number = book.cell(p, WorkbookReading::reference(k + 1, 0));
    // A cell without a type attribute holds a number; the colon and the blanks come from its
    // format, so the peak numbers can still be sorted as numbers.
    EXPECT_EQ(number.type, QString()) << "a number";
    EXPECT_EQ(book.numberFormatOfStyle(number.style), QStringLiteral("#:  "));
    EXPECT_EQ(openpyxl(path, QStringLiteral("import sys, openpyxl\n"
                                            "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                            "print(wb.sheetnames)")),
              QStringLiteral("['Analysis', 'Harmonics', 'Spectral Peaks', 'Markers']"));
}

} // namespace ExportDataProcessorTestDetail
