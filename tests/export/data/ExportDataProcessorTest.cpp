// The data export on a real recording in an engine session: the markers sheet, the names of the
// written files, the exported sound beside the workbook, and the failures it reports.
#include "../xlsx/WorkbookReader.h"
#include "Engine/engine/fakes/EngineFixture.h"
#include "Engine/readouts/fakes/ReadoutFakes.h"

#include "Engine/database/FileMarker.h"
#include "Engine/pitch/PitchCache.h"
#include "Engine/readouts/AnalysisViewAdapter.h"
#include "Engine/readouts/AnalysisViewData.h"
#include "Engine/readouts/AnalysisViewHost.h"
#include "Engine/session/FileSession.h"
#include "export/data/ExportDataProcessor.h"
#include "foundation/StringTable.h"
#include "options/ExportOptions.h"

#include <sndfile.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <vector>

namespace ExportDataProcessorTestDetail {

constexpr int kRate = 8000;
constexpr int kFrames = 2 * kRate;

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
    FileSession* session = nullptr;
    Options::ExportDataOptions options;
};

TEST_F(ExportDataProcessorTest, MarkersSheetListsEveryMarkerWithItsTextAsTyped)
{
    FileMarkerData& markers = session->fileMarkers();
    const double frame = 1.0 / kRate;
    markers.addMarker(0.25, 0.5, frame, L"Vokal \"a\", laut", -1, session->fileId());
    markers.addMarker(1.0, 1.75, frame, L"=SUM(A1:A2)", -1, session->fileId());
    options.saveAudio = true; // short-term content has no range: no sound is written

    ExportDataProcessor processor(options, session);
    processor.run();
    const QString path = dir.filePath(QStringLiteral("rec/take1.wav-1.000.xlsx"));
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("rec/take1.wav-1.000.wav"))));

    WorkbookReading::Workbook book(path);
    ASSERT_EQ(book.sheetNames(), QStringList{"Markers"});
    EXPECT_EQ(book.cell("Markers", "A1").text, QStringLiteral("Start"));
    EXPECT_EQ(book.cell("Markers", "D1").text, QStringLiteral("Description"));
    const auto& cells = book.cells("Markers");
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
        // Times are text in the session's display style, not numbers.
        EXPECT_EQ(book.cell("Markers", QStringLiteral("A%1").arg(row)).type, QStringLiteral("s"));
        ++row;
    }
    EXPECT_TRUE(sawQuote);
    EXPECT_TRUE(sawFormulaText);
    EXPECT_EQ(cells.count(QStringLiteral("A%1").arg(row)), 0u);
}

TEST_F(ExportDataProcessorTest, MarkerTimesFollowTheUserLocaleWhileTheProcessKeepsItsOwn)
{
    FileMarkerData& markers = session->fileMarkers();
    markers.addMarker(0.25, 0.5, 1.0 / kRate, L"m", -1, session->fileId());
    const char* previous = std::getenv("LC_ALL");
    const std::string saved = previous ? previous : "";
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    ExportDataProcessor processor(options, session);
    processor.run();
    if (previous)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");

    WorkbookReading::Workbook book(dir.filePath(QStringLiteral("rec/take1.wav-1.000.xlsx")));
    bool sawComma = false;
    for (const auto& [ref, cell] : book.cells("Markers"))
        if (ref.startsWith(QLatin1Char('A')) && ref != QStringLiteral("A1"))
            sawComma = sawComma || cell.text.contains(QLatin1Char(','));
    EXPECT_TRUE(sawComma) << "de_DE shows marker times with a decimal comma";
    // The file name and the workbook's own numbers stay in the C locale.
    const QString styles = book.entry(QStringLiteral("xl/styles.xml"));
    EXPECT_TRUE(styles.contains(QStringLiteral("0.000"))) << "the column format keeps its full stop";
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}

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
    again.run();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("rec/take1.wav_1.xlsx"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("rec/take1.wav_1.wav"))));
}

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
        std::signal(SIGXFSZ, SIG_IGN);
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
        if (QFile::exists(wav))
            code = 5;
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 no error, 2 wrong text, 4 other error, 5 half file left";
    EXPECT_FALSE(QFile::exists(wav));
}

TEST_F(ExportDataProcessorTest, TheEngineExportsTheCurrentSessionAndReportsFailures)
{
    Options::ExportDataOptions& stored = engine->exportDataOptions();
    stored.useLongTermContent = false;
    stored.shortTermContent = Options::ExportDataOptions::ShortTermMarkerList;
    int runs = 0;
    AppEngine::setDataExportRunner([&](const Options::ExportDataOptions& o, FileSession& s) {
        ++runs;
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
    AppEngine::setDataExportRunner([](const Options::ExportDataOptions&, FileSession&) { throw 7; });
    EXPECT_NO_THROW(engine->exportData());
    AppEngine::setDataExportRunner(nullptr);
}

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
    sources.addEntry(1, true, L"a", FrameRange{0, 8000});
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
    EXPECT_DOUBLE_EQ(pitch.number(), 201.5);
    EXPECT_EQ(book.numberFormatOfStyle(pitch.style), QStringLiteral("#.00 \"Hz\""));
    const int extent = rowOf(QStringLiteral("Mean Vibrato Extent:"), markerTitle);
    ASSERT_GT(extent, 0);
    const WorkbookReading::Cell cents = book.cell("Analysis", QStringLiteral("B%1").arg(extent));
    EXPECT_DOUBLE_EQ(cents.number(), 50.0);
    EXPECT_EQ(book.numberFormatOfStyle(cents.style), QStringLiteral("\"±\"# \"ct\""));
    const int positionTitle = rowOf(QStringLiteral("Time Position: 1.000s"), 8);
    ASSERT_GT(positionTitle, 0);
    ASSERT_LT(positionTitle, markerTitle);
    EXPECT_EQ(book.cell("Analysis", QStringLiteral("A%1").arg(positionTitle + 1)).text, QStringLiteral("Pitch:"));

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
    const Case cases[] = {
        {"a lone voiced slice is never written; later stretches start after a 0 point",
         {0, 120, 0, 130, 131, 0, 140, 141}, {}, {{3, 130}, {4, 131}, {5, 0}, {6, 140}, {7, 141}}},
        {"a step of 800 cents or more breaks the stretch", {100, 101, 102, 410, 411}, {0, 0, 0, 900, 0},
         {{0, 100}, {1, 101}, {2, 102}, {2, 0}, {3, 410}, {4, 411}}},
        {"nothing voiced", {0, 0, 0.5f}, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<float> steps = c.steps;
        steps.resize(c.pitch.size(), 0.0f);
        std::vector<Point> got;
        for (const auto& point : ExportDataProcessor::pitchPoints(c.pitch, steps, 0, int(c.pitch.size())))
            got.emplace_back(point.slice, point.value);
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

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
        if (!value.hasValue)
            continue;
        EXPECT_NEAR(value.number(), 220.0, 3.0) << row;
        ++voiced;
    }
    EXPECT_GT(voiced, 20);
    const QStringList charts = book.chartsOf("Pitch");
    ASSERT_EQ(charts.size(), 1);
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

} // namespace ExportDataProcessorTestDetail
