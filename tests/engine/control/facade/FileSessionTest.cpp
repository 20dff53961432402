// File sessions: windows on one file share sound, markers and history and are titled and
// numbered by serial number; new recordings take temporary ids; the clean state; a file whose
// embedded markers differ from the database's asks the application which to keep.
#include "fakes/EngineFixture.h"

#include "engine/control/commands/SessionEditor.h"
#include "engine/store/database/FileMarker.h"
#include "engine/signal/dsp/BinToRowMap.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionImplementation.h"
#include "engine/control/session/FileSessionOperations.h"
#include "engine/control/session/FileSessionViewData.h"
#include "engine/control/session/SettingsDocument.h"
#include "engine/store/storage/FileManager.h"
#include "engine/control/viewmodel/EggHistory.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/FreqViewModelSpectrogram.h"
#include "engine/control/viewmodel/ShortTermWaveViewModel.h"
#include "engine/control/viewmodel/SpectrogramColumnStore.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/FilterOverlay.h"
#include "options/LinLogConverter.h"
#include "options/OvertoneSlider.h"
#include "options/SliderData.h"

#include <sndfile.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace FileSessionTestDetail {

using EngineFakes::EngineFixture;

constexpr int kRate = 16000;
constexpr int kFrames = 16000;

bool writeWav(const QString& path, const std::string& comment, double tone = 440.0)
{
    return EngineFakes::writeSineWav(path, kRate, kFrames, tone, 8000.0, comment);
}

// The settings document a sound file carries: its markers under an envelope with the tag.
std::string embeddedDocument(const std::wstring& tag, const std::wstring& text)
{
    FileMarkerData markers;
    FileMarkerDBXMLContent envelope(&markers);
    envelope.tag = tag;
    markers.addMarker(0.1, 0.2, 1.0 / kRate, text, -1, 0);
    SettingsDocument document;
    document.addPart(&markers);
    return QString::fromStdWString(document.toText()).toStdString();
}

std::vector<std::wstring> markerTexts(const FileSession& session)
{
    std::vector<std::wstring> texts;
    for (const FileMarker& m : session.fileMarkers().markers)
        if (!m.text.empty())
            texts.push_back(m.text);
    return texts;
}

// A stereo float WAV: a voice of fundamental f0 on the left, its EGG on the right, egg(i) giving
// frame i's EGG value.
template <typename Egg>
bool writeVoiceAndEgg(const QString& path, int rate, int frames, double f0, Egg egg)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> samples(2 * static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        samples[2 * static_cast<size_t>(i)] = 0.3f * static_cast<float>(std::sin(2 * M_PI * f0 * i / rate));
        samples[2 * static_cast<size_t>(i) + 1] = static_cast<float>(egg(i));
    }
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return written == frames;
}

// A mono float WAV whose frame i holds value(i).
template <typename Value>
bool writeMonoWav(const QString& path, int rate, int frames, Value value)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] = static_cast<float>(value(i));
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return written == frames;
}

// 0 -> 1 raised-cosine step of width w centred at c (phases in periods).
double eggStep(double phase, double centre, double width)
{
    const double d = phase - centre;
    if (d <= -width / 2)
        return 0.0;
    if (d >= width / 2)
        return 1.0;
    return 0.5 - 0.5 * std::cos(M_PI * (d + width / 2) / width);
}

// An EGG whose vocal folds close (steep rise) at phase `closing` and open (slower fall) at phase
// `opening` of every period of f0.
double eggOfCycle(int i, int rate, double f0, double closing, double opening)
{
    const double middle = std::fmod((opening + closing + 1.0) / 2.0, 1.0);
    const double phase = std::fmod(i * f0 / rate - middle + 2.0, 1.0);
    const double rise = std::fmod(closing - middle + 1.0, 1.0);
    const double fall = rise + (opening - closing);
    return 0.8 * eggStep(phase, rise, 0.06) * (1.0 - eggStep(phase, fall, 0.15)) - 0.2;
}

using FileSessions = EngineFixture;

// A tone file in a new window laid out 300 x 200 with a 150 x 180 spectrum pane, analysed with
// 4096- and 16384-point transforms; null when the file could not be written or opened.
FileSession* openLaidOutTone(AppEngine& engine, const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    if (!writeWav(path, std::string()))
        return nullptr;
    Options::AnalyzerData& analysis = engine.options().analyzerData;
    analysis.numPointsPerTransform = 4096;
    analysis.numPointsPerHDTransform = 16384;
    FileSession* s = engine.createFileSession(true, nullptr, nullptr);
    if (!s->openFile(path.toStdWString(), nullptr))
        return nullptr;
    s->setViewGeometry(true, 300, 200, true, 150, 180);
    return s;
}

TEST_F(FileSessions, WindowsOnOneFileShareItAndAreTitledByIndex)
{
    FileSession* first = engine->createFileSession(true, nullptr, nullptr);
    first->setDisplayName(L"take");
    EXPECT_EQ(first->title(), QStringLiteral("take"));
    FileSession* second = engine->createFileSession(false, first, nullptr);
    FileSession* third = engine->createFileSession(false, first, nullptr);

    EXPECT_EQ(second->implementation(), first->implementation());
    EXPECT_EQ(&second->fileMarkers(), &first->fileMarkers());
    EXPECT_EQ(second->fileManager(), first->fileManager());
    ASSERT_NE(first->commandHistory(), nullptr);
    EXPECT_EQ(second->commandHistory(), first->commandHistory());
    EXPECT_EQ(first->sessionCountOfFile(), 3);
    EXPECT_EQ(first->title(), QStringLiteral("take:1"));
    EXPECT_EQ(second->title(), QStringLiteral("take:2"));
    EXPECT_EQ(third->title(), QStringLiteral("take:3"));

    const int thirdSerial = third->windowSerialNumber();
    engine->closeFileSession(second);
    EXPECT_EQ(first->title(), QStringLiteral("take:1"));
    EXPECT_EQ(third->title(), QStringLiteral("take:2")) << "closing a window renumbers the others";

    FileSession* fourth = engine->createFileSession(false, first, nullptr);
    EXPECT_GT(fourth->windowSerialNumber(), thirdSerial) << "serial numbers are never reused";
    EXPECT_EQ(fourth->title(), QStringLiteral("take:3"));

    engine->closeFileSession(third);
    engine->closeFileSession(fourth);
    EXPECT_EQ(first->title(), QStringLiteral("take")) << "a single window has no index";
}

TEST_F(FileSessions, NewRecordingsTakeTemporaryIdsInOrder)
{
    FileSession* a = engine->createFileSession(true, nullptr, nullptr);
    FileSession* b = engine->createFileSession(true, nullptr, nullptr);
    EXPECT_EQ(a->fileId(), -1);
    EXPECT_EQ(b->fileId(), -2);
    a->newFile();
    EXPECT_EQ(a->fileId(), -3);
    EXPECT_EQ(engine->fileSessionByKey(-3), a);
    EXPECT_EQ(engine->fileSessionByKey(-2), b);
    ASSERT_FALSE(a->fileMarkers().markers.empty());
    EXPECT_EQ(a->fileMarkers().markers.front().color, kMarkerCodeDescription) << "a new file has its description entry";
}

TEST_F(FileSessions, CleanStateFollowsChangesUnlessDiscardedAtStart)
{
    struct Case
    {
        bool discard;
        bool changed;
        bool clean;
    } cases[] = {{false, false, true}, {false, true, false}, {true, true, true}};
    for (const Case& c : cases) {
        FileSession* s = engine->createFileSession(true, nullptr, nullptr);
        s->setDiscardWithoutSaving(c.discard);
        if (c.changed)
            s->markChanged();
        EXPECT_EQ(s->isClean(), c.clean) << "discard " << c.discard << " changed " << c.changed;
        s->markClean();
        EXPECT_TRUE(s->isClean());
    }
}

TEST_F(FileSessions, AnOpenFileIsFoundByItsPath)
{
    const QString path = dir.filePath(QStringLiteral("voice.wav"));
    ASSERT_TRUE(writeWav(path, std::string()));
    engine->createFileSession(true, nullptr, nullptr);
    FileSession* withFile = engine->createFileSession(true, nullptr, nullptr);
    ASSERT_TRUE(withFile->openFile(path.toStdWString(), nullptr));
    EXPECT_EQ(withFile->fileManager()->frameCount(), kFrames);
    EXPECT_GT(withFile->fileId(), 0) << "an opened file is registered in the database";
    EXPECT_EQ(withFile->displayName(), L"voice.wav");
    EXPECT_TRUE(withFile->isClean());

    FileSessionOperations::MatchesFileName query(path.toStdWString());
    EXPECT_TRUE(engine->anyFileSession(query));
    EXPECT_EQ(query.windowSerialNumber, withFile->windowSerialNumber());
    FileSessionOperations::MatchesFileName other(dir.filePath(QStringLiteral("other.wav")).toStdWString());
    EXPECT_FALSE(engine->anyFileSession(other));
    EXPECT_TRUE(engine->isFileOpen(path.toStdWString()));
}

// The tone's frequency from its zero crossings and its RMS level, over the middle of the sound
// (the codecs' start and end are left out).
std::pair<double, double> toneOf(FileSession& session)
{
    FileManager& fm = *session.fileManager();
    std::vector<float> v(static_cast<size_t>(fm.frameCount()));
    fm.readFrames(v.data(), 0, fm.frameCount(), false, false);
    const size_t from = 2000;
    const size_t to = v.size() - 2000;
    int crossings = 0;
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) {
        if ((v[i - 1] < 0.0f) != (v[i] < 0.0f))
            ++crossings;
        sum += static_cast<double>(v[i]) * v[i];
    }
    const double seconds = static_cast<double>(to - from) / fm.sampleRate();
    return {crossings / (2.0 * seconds), std::sqrt(sum / static_cast<double>(to - from))};
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// FLAC, Ogg Vorbis and MP3 files the program saved open again: each is decoded into an
// uncompressed copy in the cache folder, keeps its length, rate and channels, and its tone keeps
// its pitch and level. The copies carry new names, so nothing saved along with them is reused.
TEST_F(FileSessions, CompressedFilesTheProgramSavedOpenWithTheirSound)
{
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(writeWav(wav, std::string()));
    const double level = 8000.0 / 32768.0 / std::sqrt(2.0);
    const struct
    {
        const char* suffix;
        int frameTolerance; // MP3 frames carry the encoder's padding
        double levelTolerance;
    } cases[] = {{"flac", 0, 0.001}, {"ogg", 0, 0.05}, {"mp3", 2 * 1152, 0.05}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        FileSession* source = engine->createFileSession(true, nullptr, nullptr);
        ASSERT_TRUE(source->openFile(wav.toStdWString(), nullptr));
        const QString saved = dir.filePath(QStringLiteral("saved.") + QLatin1String(c.suffix));
        ASSERT_TRUE(source->saveAs(saved.toStdWString(), nullptr, true));
        engine->closeFileSession(source);
        const QString fresh = dir.filePath(QStringLiteral("fresh.") + QLatin1String(c.suffix));
        ASSERT_TRUE(QFile::copy(saved, fresh));

        for (const QString& path : {saved, fresh}) {
            SCOPED_TRACE(path.toStdString());
            FileSession* opened = engine->createFileSession(true, nullptr, nullptr);
            ASSERT_TRUE(opened->openFile(path.toStdWString(), nullptr));
            FileManager& fm = *opened->fileManager();
            EXPECT_NEAR(fm.frameCount(), kFrames, c.frameTolerance);
            EXPECT_EQ(fm.sampleRate(), kRate);
            EXPECT_EQ(fm.channelCount(), 1);
            EXPECT_EQ(QString::fromStdWString(fm.path()), path) << "the session names the compressed file";
            const auto [frequency, rms] = toneOf(*opened);
            EXPECT_NEAR(frequency, 440.0, 4.0);
            EXPECT_NEAR(rms, level, c.levelTolerance * level);
            engine->closeFileSession(opened);
        }
    }
}

// A FLAC file that is cut short or not FLAC at all does not open; the file stays as it was and no
// half-decoded copy is left in the cache folder.
TEST_F(FileSessions, ABrokenFlacFileIsRefusedAndLeftAsItWas)
{
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(writeWav(wav, std::string()));
    FileSession* source = engine->createFileSession(true, nullptr, nullptr);
    ASSERT_TRUE(source->openFile(wav.toStdWString(), nullptr));
    const QString saved = dir.filePath(QStringLiteral("saved.flac"));
    ASSERT_TRUE(source->saveAs(saved.toStdWString(), nullptr, true));
    engine->closeFileSession(source);
    QFile in(saved);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray whole = in.readAll();
    ASSERT_GT(whole.size(), 4000);

    // A cache folder of this test's own: parallel test processes share the default one.
    impl().cacheFiles().setBaseFolder(dir.filePath(QStringLiteral("cache-base")));
    const QString cacheFolder = impl().cacheFiles().cacheFolder();
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"short.flac", whole.left(whole.size() / 2)}, {"garbage.flac", QByteArray(3000, 'x')}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(c.bytes), c.bytes.size());
        }
        const QStringList cached = filesIn(cacheFolder);
        FileSession* opened = engine->createFileSession(true, nullptr, nullptr);
        EXPECT_FALSE(opened->openFile(path.toStdWString(), nullptr));
        EXPECT_EQ(opened->fileManager()->frameCount(), 0);
        engine->closeFileSession(opened);
        QFile back(path);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        EXPECT_EQ(back.readAll(), c.bytes);
        EXPECT_EQ(filesIn(cacheFolder), cached);
    }
}

TEST_F(FileSessions, EmbeddedMarkersThatDifferFromTheDatabaseAskWhichToKeep)
{
    struct Case
    {
        const char* name;
        bool storeInDatabase;
        bool answer;
        bool keepFile;
        bool opens;
        int questions;
        std::wstring kept;
    } cases[] = {
        {"database knows nothing", false, true, false, true, 0, L"from file"},
        {"user keeps the file's", true, true, true, true, 1, L"from file"},
        {"user keeps the database's", true, true, false, true, 1, L"from database"},
        {"user cancels", true, false, false, false, 1, L""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("marked%1.wav").arg(n++));
        ASSERT_TRUE(writeWav(path, embeddedDocument(L"file-tag", L"from file")));
        if (c.storeInDatabase) {
            FileMarkerData stored;
            stored.addMarker(0.3, 0.4, 1.0 / kRate, L"from database", -1, 0);
            SliderData sliders;
            FileMarkerDBXMLContent envelope(&stored);
            envelope.tag = L"database-tag";
            SettingsDocument document;
            document.addPart(&sliders);
            document.addPart(&envelope);
            std::int64_t id = 0;
            ASSERT_TRUE(db->updateFileInfo(id, path.toStdWString(), kRate, kFrames, document.toText(), stored)) << c.name;
        }
        app->questions = 0;
        app->answer = c.answer;
        app->keepFileVersion = c.keepFile;
        FileSession* s = engine->createFileSession(true, nullptr, nullptr);
        EXPECT_EQ(s->openFile(path.toStdWString(), nullptr), c.opens) << c.name;
        EXPECT_EQ(app->questions, c.questions) << c.name;
        if (c.questions > 0) {
            EXPECT_EQ(app->lastRequest.fileTag, QStringLiteral("file-tag")) << c.name;
            EXPECT_EQ(app->lastRequest.databaseTag, QStringLiteral("database-tag")) << c.name;
        }
        if (c.opens) {
            EXPECT_EQ(markerTexts(*s), std::vector<std::wstring>{c.kept}) << c.name;
            EXPECT_TRUE(s->isClean()) << c.name;
        }
        engine->closeFileSession(s);
    }
}

TEST_F(FileSessions, SetLayoutRectLaysTheViewOutOnlyWhenSomethingChanged)
{
    EngineFakes::FakeMainView view;
    FileSession* s = engine->createFileSession(true, nullptr, nullptr);
    s->setMainView(&view);
    s->setLayoutRect(QRect(0, 0, 100, 50), true, true, 0);
    s->setLayoutRect(QRect(0, 0, 100, 50), true, true, 0);
    s->setLayoutRect(QRect(0, 0, 120, 50), false, true, 0);
    EXPECT_EQ(view.calls, std::vector<std::string>{"commitChangesAndUpdateViews(true)"});
    EXPECT_EQ(s->layoutRect(), QRect(0, 0, 120, 50));
    s->setMainView(nullptr);
}

TEST_F(FileSessions, ClosingAsksEveryViewAndStopsAtTheFirstRefusal)
{
    EngineFakes::FakeMainView views[3];
    FileSession* sessions[3];
    for (int i = 0; i < 3; ++i) {
        sessions[i] = engine->createFileSession(true, nullptr, nullptr);
        sessions[i]->setMainView(&views[i]);
    }
    EXPECT_TRUE(engine->queryCloseFileSessions(false));
    EXPECT_EQ(views[2].closeQuestions, 0) << "the current session is not asked";
    EXPECT_EQ(views[0].closeQuestions, 1);
    views[1].mayClose = false;
    EXPECT_FALSE(engine->queryCloseFileSessions(true));
    EXPECT_EQ(views[2].closeQuestions, 1);
    EXPECT_EQ(views[0].closeQuestions, 1) << "the run stops at the refusal";

    FileSessionOperations::SaveModifiedOrAbortClosing abort;
    EXPECT_FALSE(engine->anyFileSession(abort));
    views[0].abortClosing = true;
    EXPECT_TRUE(engine->anyFileSession(abort));
    for (FileSession* s : sessions)
        s->setMainView(nullptr);
}

TEST_F(FileSessions, CursorListenersOfAWindowHearEveryChangeButTheirOwn)
{
    struct RangeListener : UICursorListener2
    {
        void vibratoRateCursorChanged(double v) override { heard.push_back({0, v}); }
        void vibratoExtentCursorChanged(double v) override { heard.push_back({1, v}); }
        void eggCycleCursorChanged(double v) override { heard.push_back({2, v}); }
        std::vector<std::pair<int, double>> heard;
    };
    struct CursorListener : UICursorListener
    {
        void cursorChanged(int frame, double, int, int) override { frames.push_back(frame); }
        std::vector<int> frames;
    };
    FileSession* s = engine->createFileSession(true, nullptr, nullptr);
    FileSessionViewData& view = *s->viewData();
    RangeListener a, b;
    CursorListener c, d;
    view.addViewRangeListener(&a);
    view.addViewRangeListener(&b);
    view.addViewRangeListener(&a);
    view.addCursorListener(&c);
    view.addCursorListener(&d);
    for (int kind : {0, 1, 2, 3, -1})
        view.notifyViewRangeListeners(&a, kind, kind + 0.5);
    EXPECT_TRUE(a.heard.empty()) << "the sender is not told";
    EXPECT_EQ(b.heard, (std::vector<std::pair<int, double>>{{0, 0.5}, {1, 1.5}, {2, 2.5}}));
    view.notifyCursorListeners(&d, 17, 0.0, 0, 0);
    view.removeCursorListener(&c);
    view.notifyCursorListeners(nullptr, 18, 0.0, 0, 0);
    EXPECT_EQ(c.frames, std::vector<int>{17});
    EXPECT_EQ(d.frames, std::vector<int>{18});
    view.removeViewRangeListener(&a);
    view.removeViewRangeListener(&b);
    view.removeCursorListener(&d);
}

TEST_F(FileSessions, LaidOutPanesTakeTheAnalysersGeometryAndFollowNewAnalysisSettings)
{
    FileSession* s = openLaidOutTone(*engine, dir);
    ASSERT_NE(s, nullptr);
    Options::AnalyzerData& analysis = engine->options().analyzerData;

    FileSessionViewData& v = *s->viewData();
    SpectrogramStoreGeometry columns = s->spectrogramModel().columnStore().geometry();
    EXPECT_EQ(columns.columnCount, 300);
    EXPECT_EQ(columns.pixelRows, 200);
    EXPECT_EQ(columns.binCount, 2048);
    EXPECT_EQ(columns.sampleRate, kRate);
    EXPECT_EQ(v.spectrogramAnalyzer->points(), 4096);
    // The spectrum uses the high-definition transform, which is the longer one.
    EXPECT_EQ(v.spectrumAnalyzer.points(), 16384);
    EXPECT_EQ(s->spectrumModel().rows, 180);
    EXPECT_EQ(s->spectrumModel().binCount, 8192);
    EXPECT_EQ(s->spectrumModel().binMap.rows, 180);

    // The spectrum model reads the session's sound through its analyser: the tone is its peak.
    s->spectrumModel().analyseAt(kFrames / 2, kFrames, false);
    const SpectrumResult& r = s->spectrumModel().buffers[s->spectrumModel().backIndex];
    EXPECT_NEAR(r.maximumIndex * v.spectrumAnalyzer.binWidth, 440.0, 2.0 * v.spectrumAnalyzer.binWidth);

    // Shorter transforms after a settings change: the laid-out maps shrink with the analysers
    // at once instead of reading past the new spectra until the next layout.
    analysis.numPointsPerTransform = 1024;
    analysis.numPointsPerHDTransform = 2048;
    s->initializeAnalyzer();
    EXPECT_EQ(s->spectrogramModel().columnStore().geometry().binCount, 512);
    EXPECT_EQ(s->spectrumModel().binCount, 1024);
    EXPECT_EQ(s->spectrumModel().binMap.rows, 180);
}

TEST_F(FileSessions, TheWindowKeepsItsPanesBandControlLayoutsLaidOutWithThePanes)
{
    FileSession* s = engine->createFileSession(true, nullptr, nullptr);
    const int unit = SliderMetrics::get().oddHandleSize;
    auto same = [](const FilterControlLayout& a, const FilterControlLayout& b) {
        return a.zones == b.zones && a.sliderStart == b.sliderStart && a.sliderEnd == b.sliderEnd &&
               a.neutralPixel == b.neutralPixel && a.margin == b.margin && a.farMargin == b.farMargin;
    };
    struct Case
    {
        int across;
        bool vertical;
    };
    for (const Case c : {Case{300, true}, Case{420, true}, Case{260, false}}) {
        SCOPED_TRACE(c.across);
        s->setViewGeometry(c.vertical, c.across, 200, true, 150, 180);
        FileSessionViewData::StaffLayout& kept = s->viewData()->staffLayouts[0];
        // Laid out with the spectrogram pane, before any view asks.
        EXPECT_EQ(kept.size, c.across);
        EXPECT_EQ(kept.vertical, c.vertical);
        FilterControlLayout expected;
        layoutFilterControls(expected, c.across, c.vertical, unit);
        EXPECT_TRUE(same(kept.layout, expected));
        // A view asking for the same pane gets the kept record, not a new one.
        const FilterControlLayout& asked = s->overlayGeometry(0, c.across, c.vertical);
        EXPECT_EQ(&asked, &kept.layout);
        EXPECT_TRUE(same(s->overlayGeometry(0, c.across, c.vertical, unit), expected));
    }
    // The spectrum pane's record is its own; another extent lays it out again.
    FilterControlLayout spectrum;
    layoutFilterControls(spectrum, 150, true, unit);
    EXPECT_TRUE(same(s->overlayGeometry(1, 150, true), spectrum));
    layoutFilterControls(spectrum, 90, false, unit);
    EXPECT_TRUE(same(s->overlayGeometry(1, 90, false), spectrum));
    EXPECT_EQ(s->viewData()->staffLayouts[1].size, 90);
}

// The spectrum pane's bin tables: spectra at the window's own rate are drawn through the spectrum
// model's map; those at other rates (the averages of markers on other recordings) through a table
// kept per rate, which must follow the pane through every zoom, layout and settings change.
TEST_F(FileSessions, TheDrawTablesFollowTheSpectrumPaneThroughZoomLayoutAndSettings)
{
    FileSession* s = openLaidOutTone(*engine, dir);
    ASSERT_NE(s, nullptr);
    Options::AnalyzerData& analysis = engine->options().analyzerData;
    AppEngineImplementation& engineImpl = *EngineInternals::implementationOf(*engine);
    const QString layout = dir.filePath(QStringLiteral("wide.sliders"));

    // Each table against the pane the spectrum is drawn in: its height, its bins, and the bins
    // at its edges. A bin lies on row round(p); the first visible bin is the last one on row 0
    // or below, the end bin the first one on the top row or above.
    auto expectTablesFitThePane = [&](const char* after) {
        SCOPED_TRACE(after);
        const FreqViewModelSpectrum& spectrum = s->spectrumModel();
        const LinLogConverter& pane = s->linLogConverter(1);
        const int rows = static_cast<int>(pane.pixelExtent());
        EXPECT_EQ(&s->drawTable(kRate), &spectrum.binMap) << "the window's rate draws through the spectrum's map";
        for (int rate : {kRate, 44100, 8000}) {
            SCOPED_TRACE(rate);
            const BinToRowMap& table = s->drawTable(rate);
            const int bins = static_cast<int>(table.rowOfBin.size());
            ASSERT_EQ(bins, spectrum.binCount);
            EXPECT_EQ(table.rows, rows);
            auto frequency = [&](int bin) { return static_cast<double>(bin) * rate / (2.0 * bins); };
            const double bottom = pane.toValue(0.5);
            const double top = pane.toValue(rows - 0.5);
            if (table.firstBin > 0) {
                EXPECT_LT(frequency(table.firstBin), bottom);
            }
            EXPECT_GE(frequency(table.firstBin + 1), bottom);
            if (frequency(bins - 1) < top) {
                EXPECT_EQ(table.lastBin, bins - 1) << "every bin lies below the top";
            } else {
                EXPECT_LT(frequency(table.lastBin - 1), top);
                EXPECT_GE(frequency(table.lastBin), top);
            }
            // Bins on the rows the pane's scale puts them on (the map draws bottom-up, whatever
            // the pane's orientation).
            for (int bin : {table.firstBin + 1, (table.firstBin + table.lastBin) / 2, table.lastBin - 1})
                EXPECT_EQ(table.rowOfBin[static_cast<size_t>(bin)], pane.toPixel(frequency(bin))) << bin;
        }
    };

    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"zoom into 150 to 3000 Hz", [&] {
             LinLogConverter zoomed = s->linLogConverter(1);
             zoomed.setScaleMode(0, false);
             zoomed.setRange(150.0, 3000.0, false);
             engineImpl.commitFrequencyRangeChange(zoomed);
             FileManagerCommands::SessionEditor(s->editingSession()).saveLayoutFile(layout.toStdWString());
         }},
        {"zoom into 500 to 1500 Hz", [&] {
             LinLogConverter zoomed = s->linLogConverter(1);
             zoomed.setRange(500.0, 1500.0, false);
             engineImpl.commitFrequencyRangeChange(zoomed);
         }},
        {"a lower spectrum pane", [&] { s->setViewGeometry(true, 300, 200, false, 150, 97); }},
        {"the logarithmic scale", [&] {
             engineImpl.linLogConverter().setScaleMode(1, false);
             engineImpl.linLogConverter().setRange(100.0, 3000.0, false);
             engineImpl.commitScaleChange();
         }},
        {"a shorter transform", [&] {
             analysis.numPointsPerHDTransform = 8192;
             s->initializeAnalyzer();
         }},
        {"the saved layout loaded", [&] {
             FileManagerCommands::SessionEditor(s->editingSession()).loadLayoutFile(layout.toStdWString());
         }},
    };
    expectTablesFitThePane("the first layout");
    for (const Step& step : steps) {
        step.change();
        expectTablesFitThePane(step.what);
    }
    EXPECT_EQ(s->spectrumModel().binCount, 4096) << "the shorter transform was taken";
    EXPECT_NEAR(s->linLogConverter(1).requiredMin(), 150.0, 1.0) << "the layout brought back its range";
}

// The cursor spectrum's pitch is analysed at the cursor by the window's own pitch chain, so it is
// there at once, before the recording's pitch track is computed.
TEST_F(FileSessions, TheCursorSpectrumCarriesThePitchAnalysedAtTheCursor)
{
    for (double tone : {220.0, 440.0, 1000.0}) {
        const QString path = dir.filePath(QStringLiteral("tone%1.wav").arg(tone));
        ASSERT_TRUE(writeWav(path, std::string(), tone));
        FileSession* s = engine->createFileSession(true, nullptr, nullptr);
        ASSERT_TRUE(s->openFile(path.toStdWString(), nullptr));
        s->setViewGeometry(true, 300, 200, true, 150, 180);
        FileSessionViewData& v = *s->viewData();
        EXPECT_EQ(s->spectrumModel().frameCache.pitchChain, &v.pitchChain);
        s->spectrumModel().analyseAt(kFrames / 2, kFrames, false);
        const SpectrumResult& r = s->spectrumModel().buffers[s->spectrumModel().backIndex];
        ASSERT_GT(r.pitch, 0.0) << tone;
        EXPECT_NEAR(1200.0 * std::log2(r.pitch / tone), 0.0, 10.0) << tone;
    }
}

TEST_F(FileSessions, ShortTermModelLivesWhileTheLayoutShowsAShortTermPaneOrTheEggHistory)
{
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(writeWav(path, std::string()));
    FileSession* s = engine->createFileSession(true, nullptr, nullptr);
    ASSERT_TRUE(s->openFile(path.toStdWString(), nullptr));
    uint32_t& visibility = engine->options().windowLayout.windowVisibility;
    const struct
    {
        uint32_t bits;
        bool shown;
    } cases[] = {{0x8, false}, {0x2000, true}, {0x4000, true}, {0x10000, true}, {0x8 | 0x80, false}};
    for (const auto& c : cases) {
        visibility = c.bits;
        s->setViewGeometry(true, 300, 200, true, 150, 180);
        EXPECT_EQ(s->hasShortTermWaveViewModel(), c.shown) << std::hex << c.bits;
        EXPECT_EQ(s->shortTermWaveViewModel() != nullptr, c.shown) << std::hex << c.bits;
    }
}

TEST_F(FileSessions, EggHistoryModelLivesWhileTheLayoutShowsTheEggHistory)
{
    const QString path = dir.filePath(QStringLiteral("egg.wav"));
    ASSERT_TRUE(writeVoiceAndEgg(path, 48000, 48000, 200.0, [](int i) { return eggOfCycle(i, 48000, 200.0, 0.2, 0.6); }));
    FileSession* s = engine->createFileSession(true, nullptr, nullptr);
    ASSERT_TRUE(s->openFile(path.toStdWString(), nullptr));
    Options::BrisantoGraphOptions& options = engine->options();
    options.eggDisplay.eggWavegramHeight = 40;
    options.eggDisplay.dEggWavegramHeight = 30;
    const struct
    {
        uint32_t bits;
        bool shown;
    } cases[] = {{0x8, false}, {0x10000, true}, {0x10000 | 0x80, true}, {0x2000, false}, {0x10000, true}};
    for (const auto& c : cases) {
        options.windowLayout.windowVisibility = c.bits;
        s->setViewGeometry(true, 300, 200, true, 150, 180);
        ASSERT_EQ(s->eggSpectrogramModel() != nullptr, c.shown) << std::hex << c.bits;
        ASSERT_EQ(s->eggHistoryModel() != nullptr, c.shown) << std::hex << c.bits;
        if (!c.shown)
            continue;
        // The analysed window of the wavegram model is the input's hop and frame length.
        const FreqViewModelInput& input = *s->eggHistoryModel();
        const int window = s->eggAnalyzer()->hopSize();
        EXPECT_GT(window, 0);
        EXPECT_EQ(input.hopSize, window);
        EXPECT_EQ(input.frameLength, window);
        EXPECT_DOUBLE_EQ(input.secondsPerSample, 1.0 / 48000);
        EXPECT_EQ(s->eggSpectrogramModel()->name, QStringLiteral("EGG"));

        // The pane's width becomes the column count; each column holds the record and both
        // wavegrams, the record also as the column's peaks.
        s->setEggViewHeight(250);
        EXPECT_EQ(input.width, 250);
        const SpectrogramStoreGeometry g = s->eggSpectrogramModel()->columnStore().geometry();
        EXPECT_EQ(g.columnCount, 250);
        EXPECT_EQ(g.fixedCount, 4 + 40 + 30);
        EXPECT_EQ(g.peakCount, 4);
    }
    // Another channel layout makes the window compute its columns again.
    s->freqViewModelInput().clearChanges();
    s->eggHistoryModel()->clearChanges();
    ASSERT_TRUE(s->setChannelMode(static_cast<int>(ChannelFormat::AudioRightEggLeft)));
    EXPECT_LE(s->freqViewModelInput().changeLevel, FreqViewChangeLevel::GridChanged);
    EXPECT_LE(s->eggHistoryModel()->changeLevel, FreqViewChangeLevel::GridChanged);

    // A session without an EGG history ignores the pane size.
    options.windowLayout.windowVisibility = 0x8;
    s->setViewGeometry(true, 300, 200, true, 150, 180);
    s->setEggViewHeight(250);
    EXPECT_EQ(s->eggSpectrogramModel(), nullptr);
}

// A generated voice and EGG recording, shown as sound left and EGG right, analysed by the
// window's own EGG-history model: the column records carry the contact quotient of the
// generated closing and opening instants, the instants where the wavegram column shows them,
// and the EGG wavegram spans the normalised cycle. An EGG whose fall has no dEGG minimum (no
// opening instant) gives columns without a contact quotient.
TEST_F(FileSessions, EggHistoryColumnsCarryTheContactQuotientOfTheRecording)
{
    constexpr int rate = 48000;
    constexpr int columns = 40;
    struct Case
    {
        const char* name;
        double f0;
        double (*egg)(int);
        double contactQuotient; // < 0: no opening instant
    };
    const Case cases[] = {
        {"cq40", 200.0, [](int i) { return eggOfCycle(i, rate, 200.0, 0.2, 0.6); }, 0.4},
        {"cq55", 150.0, [](int i) { return eggOfCycle(i, rate, 150.0, 0.3, 0.85); }, 0.55},
        {"cq35", 310.0, [](int i) { return eggOfCycle(i, rate, 310.0, 0.1, 0.45); }, 0.35},
        // A quick rise in uneven steps, then a fall that gets steeper to the period's end: its
        // derivative only falls, so it has no minimum to take as the opening.
        {"no-opening", rate / 132.0,
         [](int i) {
             const double rise[] = {0.0, 0.125, 0.5, 0.875, 1.0};
             const int p = i % 132;
             const double t = (p - 4) / 128.0;
             return p < 4 ? rise[p] : 1.0 - t * t;
         },
         -1.0},
    };
    Options::BrisantoGraphOptions& options = engine->options();
    options.windowLayout.windowVisibility = 0x10000;
    options.eggDisplay.eggHistoryShowWavegram = true;
    options.eggDisplay.eggHistoryShowDEggWavegram = true;
    options.eggDisplay.eggWavegramHeight = 40;
    options.eggDisplay.dEggWavegramHeight = 30;
    // Unsmoothed, so that the fall without an opening keeps its shape.
    options.eggOptions.smoothingRadius = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".wav"));
        ASSERT_TRUE(writeVoiceAndEgg(path, rate, rate, c.f0, c.egg));
        FileSession* s = engine->createFileSession(true, nullptr, nullptr);
        ASSERT_TRUE(s->openFile(path.toStdWString(), nullptr));
        s->setChannelMode(static_cast<int>(ChannelFormat::AudioLeftEggRight));
        s->setViewGeometry(true, 300, 200, true, 150, 180);
        s->setEggViewHeight(columns);
        ASSERT_NE(s->shortTermWaveViewModel(), nullptr);
        EXPECT_TRUE(s->shortTermWaveViewModel()->hasEggChannel());

        // The whole second over the pane's columns, as the update hub asks for it.
        FreqViewModelInput& input = *s->eggHistoryModel();
        FreqViewModelSpectrogram& model = *s->eggSpectrogramModel();
        input.setFileLength(rate);
        input.setHopSize(rate / columns);
        ASSERT_TRUE(input.requestColumns(FrameRange(0, columns)));
        {
            QMutexLocker lock(&model.mutex());
            model.update(input, true);
        }
        SpectrogramFrame& frame = model.columnStore().computeFrame();
        ASSERT_EQ(frame.rowMap.columnLength(), 4 + 40 + 30);
        // Columns whose window lies inside the recording.
        for (int column = 3; column < columns - 3; ++column) {
            float* peaks = nullptr;
            const float* record = frame.columnData(column, &peaks);
            ASSERT_NE(record, nullptr) << column;
            ASSERT_NE(peaks, nullptr) << column;
            EXPECT_TRUE(std::equal(record, record + 4, peaks)) << column;
            ASSERT_GT(record[0], 0.0f) << "no cycle found in column " << column;
            EXPECT_NEAR(record[2], -0.6, 1e-3) << column;
            if (c.contactQuotient < 0) {
                EXPECT_EQ(record[1], 0.0f) << column;
                EXPECT_EQ(record[3], 0.0f) << column;
                continue;
            }
            EXPECT_NEAR(record[1], c.contactQuotient, 0.02) << column;
            EXPECT_NEAR(record[3], -0.6 + 2 * c.contactQuotient, 0.04) << column;
            const float* egg = record + 4;
            const auto [low, high] = std::minmax_element(egg, egg + 40);
            EXPECT_NEAR(*low, 0.0f, 0.1f) << column;
            EXPECT_NEAR(*high, 1.0f, 0.1f) << column;
        }
        engine->closeFileSession(s);
    }
}

// The EGG-history model over a source with one value per frame reads each column's frames at its
// own time. (A mono recording has no EGG channel, so its window asks for no EGG history; the model
// is driven directly.) The EGG's contact quotient is 0.4 in the first half second and 0.6 in the
// second, so a column that read another column's frames (or none) shows it.
TEST_F(FileSessions, EggHistoryModelOfOneValuePerFrameReadsEachColumnAtItsOwnTime)
{
    constexpr int rate = 48000;
    constexpr int columns = 40;
    const QString path = dir.filePath(QStringLiteral("mono-egg.wav"));
    ASSERT_TRUE(writeMonoWav(path, rate, rate, [](int i) {
        return i < rate / 2 ? eggOfCycle(i, rate, 200.0, 0.2, 0.6) : eggOfCycle(i, rate, 200.0, 0.2, 0.8);
    }));
    Options::BrisantoGraphOptions& options = engine->options();
    options.windowLayout.windowVisibility = 0x10000;
    options.eggDisplay.eggHistoryShowWavegram = true;
    options.eggDisplay.eggHistoryShowDEggWavegram = true;
    options.eggDisplay.eggWavegramHeight = 40;
    options.eggDisplay.dEggWavegramHeight = 30;
    FileSession* s = engine->createFileSession(true, nullptr, nullptr);
    ASSERT_TRUE(s->openFile(path.toStdWString(), nullptr));
    s->setViewGeometry(true, 300, 200, true, 150, 180);
    s->setEggViewHeight(columns);
    ASSERT_NE(s->shortTermWaveViewModel(), nullptr);
    EXPECT_FALSE(s->shortTermWaveViewModel()->hasEggChannel());
    ASSERT_NE(s->eggSpectrogramModel(), nullptr);

    FreqViewModelInput& input = *s->eggHistoryModel();
    FreqViewModelSpectrogram& model = *s->eggSpectrogramModel();
    const int window = s->eggAnalyzer()->hopSize();
    const int hop = rate / columns;
    input.setFileLength(rate);
    input.setHopSize(hop);
    ASSERT_TRUE(input.requestColumns(FrameRange(0, columns)));
    {
        QMutexLocker lock(&model.mutex());
        model.update(input, true);
    }
    EXPECT_EQ(model.valuesPerFrame, 1);
    SpectrogramFrame& frame = model.columnStore().computeFrame();
    ASSERT_EQ(frame.rowMap.columnLength(), 4 + 40 + 30);
    int checked = 0;
    for (int column = 0; column < columns; ++column) {
        // Columns whose window lies inside the recording and inside one half of it.
        const int first = column * hop - window / 2;
        const int end = first + window;
        if (first < 0 || end > rate || (first < rate / 2 && end > rate / 2))
            continue;
        ++checked;
        const float* record = frame.columnData(column, nullptr);
        ASSERT_NE(record, nullptr) << column;
        ASSERT_GT(record[0], 0.0f) << "no cycle found in column " << column;
        EXPECT_NEAR(record[1], end <= rate / 2 ? 0.4 : 0.6, 0.02) << column;
    }
    EXPECT_GE(checked, columns / 2);
    engine->closeFileSession(s);
}

} // namespace FileSessionTestDetail
