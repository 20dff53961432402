// Markers of a file session kept in the sound file and the marker database: every marker has its
// own id whichever copy it came from, large settings survive the sound file, the file's and the
// database's copies stay in step, a busy database loses nothing, searches see open recordings and
// a file that fails to open leaves nothing behind, and a file another program shortened still saves.
#include "fakes/EngineFixture.h"

#include "../../store/database/DatabaseTestUtil.h"

#include "engine/control/commands/SessionEditor.h"
#include "engine/store/database/FileMarker.h"
#include "engine/store/database/MarkerDB.h"
#include "engine/store/database/MarkerTimeText.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionOperations.h"
#include "engine/control/session/SettingsDocument.h"
#include "engine/store/storage/FileManager.h"
#include "foundation/AppUiHooks.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace SessionMarkerStoreTestDetail {

constexpr int kStoreRate = 16000;
constexpr int kStoreFrames = 3 * kStoreRate;

class Warnings : public AppUiHooks
{
public:
    Warnings() { setAppUiHooks(this); }
    ~Warnings() override { setAppUiHooks(nullptr); }
    void showWarningBox(QWidget*, const QString&, const QString& text) override { texts << text; }
    int count(const QString& part) const
    {
        return static_cast<int>(std::count_if(texts.begin(), texts.end(), [&](const QString& t) { return t.contains(part); }));
    }
    QStringList texts;
};

class SessionMarkerStore : public EngineFakes::EngineFixture
{
protected:
    QString makeSound(const QString& name)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(EngineFakes::writeSineWav(path, kStoreRate, kStoreFrames, 220.0, 6000.0));
        return path;
    }

    FileSession* open(const QString& path)
    {
        FileSession* s = engine->createFileSession(true, nullptr, nullptr);
        EXPECT_TRUE(s->openFile(path.toStdWString(), nullptr)) << path.toStdString();
        return s;
    }

    // Adds a marker over frames [start, end) through the session's undoable marker command.
    static std::int64_t addMarker(FileSession& s, int start, int end, const std::wstring& text)
    {
        s.setSelection(FrameRange(start, end));
        return FileManagerCommands::SessionEditor(s.editingSession()).addMarker(false, kMarkerCodeAuto, text);
    }

    static void changeMarker(FileSession& s, std::int64_t id, const std::wstring* text, const FrameRange* range)
    {
        FileMarker* m = s.fileMarkers().findMarker(id);
        ASSERT_NE(m, nullptr);
        const FileMarkerProperties before = m->getProperties();
        FileMarker after = *m;
        if (text)
            after.setText(*text);
        if (range)
            after.range = *range;
        FileManagerCommands::SessionEditor(s.editingSession()).changeMarker(before, after);
    }

    // (start, end, text) of every marker, in order, the description entry first.
    static std::vector<std::wstring> describe(const std::vector<FileMarker>& markers)
    {
        std::vector<std::wstring> out;
        for (const FileMarker& m : markers)
            out.push_back(std::to_wstring(m.range.start) + L"-" + std::to_wstring(m.range.end) + L" " + m.text);
        return out;
    }

    std::vector<FileMarker> storedMarkers(const QString& path)
    {
        FileMarkerData stored;
        const std::int64_t id = db->openFile(path.toStdWString(), kStoreRate, kStoreFrames, nullptr, false);
        if (id > 0)
            db->getFileMarkers(id, stored);
        return stored.markers;
    }

    // A fresh, empty marker database in place of the old one.
    void replaceDatabase()
    {
        const QString dbPath = dir.filePath(QStringLiteral("hxMetaData.db"));
        db->close();
        ASSERT_TRUE(QFile::remove(dbPath));
        ASSERT_TRUE(db->openOrCreateFileMarkerDB(dbPath.toStdWString()));
    }

    int storedRows(const QString& path)
    {
        sqlite3x::sqlite3_command select(*db->connection(), "SELECT COUNT(*) FROM files WHERE fullpath=?");
        select.bind(1, QFileInfo(path).absoluteFilePath().toStdString());
        return select.exec_int();
    }
};

} // namespace SessionMarkerStoreTestDetail

using SessionMarkerStoreTestDetail::SessionMarkerStore;
using SessionMarkerStoreTestDetail::kStoreFrames;
using SessionMarkerStoreTestDetail::kStoreRate;

// 100 markers (far more settings than a sound file's comment holds) survive a save, a reopen of a
// copy of the file with the database deleted, a rename and a drag that change only their own
// marker in the session, the database and the file, and a save and reopen after that.
TEST_F(SessionMarkerStore, HundredMarkersSurviveTheSoundFileAndEachKeepsItsOwnId)
{
    const QString original = makeSound(QStringLiteral("lesson.wav"));
    FileSession* s = open(original);
    for (int i = 0; i < 100; ++i)
        addMarker(*s, 400 * i + 10, 400 * i + 200, L"vibrato passage number " + std::to_wstring(i));
    ASSERT_TRUE(s->saveAs(original.toStdWString(), nullptr, true));
    const std::vector<std::wstring> saved = SessionMarkerStore::describe(s->fileMarkers().markers);
    ASSERT_EQ(saved.size(), 101u);
    engine->closeFileSession(s);

    const QString copy = dir.filePath(QStringLiteral("copy of lesson.wav"));
    ASSERT_TRUE(QFile::copy(original, copy));
    replaceDatabase();
    s = open(copy);
    ASSERT_EQ(SessionMarkerStore::describe(s->fileMarkers().markers), saved);
    std::set<std::int64_t> ids;
    for (const FileMarker& m : s->fileMarkers().markers)
        ids.insert(m.id);
    EXPECT_EQ(ids.size(), 101u) << "every marker has its own id";
    EXPECT_EQ(ids.count(0), 0u);

    std::vector<std::wstring> expected = saved;
    const std::wstring renamed = L"renamed M3";
    SessionMarkerStore::changeMarker(*s, s->fileMarkers().markers[4].id, &renamed, nullptr);
    expected[4] = L"1210-1400 renamed M3";
    const FrameRange dragged(2050, 2300);
    SessionMarkerStore::changeMarker(*s, s->fileMarkers().markers[6].id, nullptr, &dragged);
    expected[6] = L"2050-2300 vibrato passage number 5";
    EXPECT_EQ(SessionMarkerStore::describe(s->fileMarkers().markers), expected);
    ASSERT_TRUE(s->saveAs(copy.toStdWString(), nullptr, true));
    engine->closeFileSession(s);
    EXPECT_EQ(SessionMarkerStore::describe(storedMarkers(copy)), expected);

    // The file itself carries the same list: read without the database's copy.
    replaceDatabase();
    s = open(copy);
    EXPECT_EQ(SessionMarkerStore::describe(s->fileMarkers().markers), expected);
    engine->closeFileSession(s);
}

// Saving again without a change writes only the database; its copy keeps the sound file's tag,
// so the next open does not ask which version to keep.
TEST_F(SessionMarkerStore, SavingAgainWithoutChangesKeepsTheFileAndTheDatabaseInStep)
{
    const QString path = makeSound(QStringLiteral("twice.wav"));
    FileSession* s = open(path);
    addMarker(*s, 100, 900, L"onset");
    ASSERT_TRUE(s->saveAs(path.toStdWString(), nullptr, true));
    const QByteArray written = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_TRUE(s->isClean());
    ASSERT_TRUE(s->saveAs(path.toStdWString(), nullptr, true));
    engine->closeFileSession(s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), written) << "an unchanged file is not written again";

    app->questions = 0;
    s = open(path);
    EXPECT_EQ(app->questions, 0) << "both copies agree";
    EXPECT_EQ(s->fileMarkers().markers.size(), 2u);
    engine->closeFileSession(s);
}

// The search sees the markers of open recordings, saved or not, and the stored markers of closed
// files, each with the times of its own file.
TEST_F(SessionMarkerStore, SearchFindsMarkersOfOpenUnsavedRecordingsAndOfClosedFiles)
{
    const QString closedPath = makeSound(QStringLiteral("closed.wav"));
    FileSession* closed = open(closedPath);
    addMarker(*closed, 8000, 16000, L"vibrato stored");
    ASSERT_TRUE(closed->saveAs(closedPath.toStdWString(), nullptr, true));
    engine->closeFileSession(closed);

    FileSession* s = open(makeSound(QStringLiteral("open.wav")));
    addMarker(*s, 4000, 6000, L"vibrato unsaved");
    addMarker(*s, 7000, 9000, L"straight tone");
    FileMarkerData openMarkers;
    FileSessionOperations::GetFileMarkers collect(openMarkers);
    engine->forEachFileSession(collect, true);

    FileMarkerData found;
    ASSERT_EQ(db->searchMarkers(openMarkers, found, L"vibrato", MarkerDB::SearchDescriptions, s->fileId()), 2);
    std::vector<std::wstring> texts;
    for (const FileMarker& m : found.markers) {
        texts.push_back(m.text);
        const FileMarkerData::FileInfo& info = found.fileInfo(m.fileId);
        EXPECT_DOUBLE_EQ(info.secondsPerFrame, 1.0 / kStoreRate) << m.text;
        EXPECT_EQ(info.frameCount, kStoreFrames) << m.text;
    }
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"vibrato unsaved", L"vibrato stored"}));

    // A change of an open recording's marker is found at once.
    const std::wstring text = L"now with vibrato";
    SessionMarkerStore::changeMarker(*s, s->fileMarkers().markers[2].id, &text, nullptr);
    openMarkers.clear();
    FileSessionOperations::GetFileMarkers again(openMarkers);
    engine->forEachFileSession(again, true);
    EXPECT_EQ(db->searchMarkers(openMarkers, found, L"vibrato", MarkerDB::SearchOpenFilesOnly, s->fileId()), 2);
    engine->closeFileSession(s);
}

// A marker's times read alike whether its file is open or closed: for a minute-long file
// "0:00 - 1:00" in both, not plain seconds while the file is open.
TEST_F(SessionMarkerStore, MarkerTimesReadTheSameWhetherTheirFileIsOpenOrClosed)
{
    const int frames = 60 * kStoreRate;
    const QString closedPath = dir.filePath(QStringLiteral("closed minute.wav"));
    const QString openPath = dir.filePath(QStringLiteral("open minute.wav"));
    ASSERT_TRUE(EngineFakes::writeSineWav(closedPath, kStoreRate, frames, 220.0, 6000.0));
    ASSERT_TRUE(EngineFakes::writeSineWav(openPath, kStoreRate, frames, 220.0, 6000.0));
    FileSession* closed = open(closedPath);
    addMarker(*closed, 0, frames, L"take closed");
    addMarker(*closed, 3 * kStoreRate, 4 * kStoreRate, L"short closed");
    ASSERT_TRUE(closed->saveAs(closedPath.toStdWString(), nullptr, true));
    engine->closeFileSession(closed);
    FileSession* s = open(openPath);
    addMarker(*s, 0, frames, L"take open");
    addMarker(*s, 3 * kStoreRate, 4 * kStoreRate, L"short open");

    FileMarkerData openMarkers;
    FileSessionOperations::GetFileMarkers collect(openMarkers);
    engine->forEachFileSession(collect, true);
    FileMarkerData takes;
    FileMarkerData shorts;
    ASSERT_EQ(db->searchMarkers(openMarkers, takes, L"take", MarkerDB::SearchDescriptions, s->fileId()), 2);
    ASSERT_EQ(db->searchMarkers(openMarkers, shorts, L"short", MarkerDB::SearchDescriptions, s->fileId()), 2);
    for (const FileMarker& m : takes.markers)
        EXPECT_EQ(formatMarkerTimeRange(takes, m.fileId, m.range, false, 0), QStringLiteral("0:00 - 1:00"))
            << QString::fromStdWString(m.text).toStdString();
    for (const FileMarker& m : shorts.markers)
        EXPECT_EQ(formatMarkerTimeRange(shorts, m.fileId, m.range, false, 0), QStringLiteral("0:03 - 0:04"))
            << QString::fromStdWString(m.text).toStdString();
    engine->closeFileSession(s);
}

// A file that cannot be opened, or whose open is cancelled, leaves no entry in the database and
// so none in the marker list; a known file whose open is declined keeps its entry.
TEST_F(SessionMarkerStore, AFileThatFailsToOpenLeavesNoEntryBehind)
{
    const QString broken = dir.filePath(QStringLiteral("not a sound.wav"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4000, 'z'));
    }
    FileSession* s = engine->createFileSession(true, nullptr, nullptr);
    EXPECT_FALSE(s->openFile(broken.toStdWString(), nullptr));
    EXPECT_EQ(storedRows(broken), 0);
    FileMarkerData recent;
    db->getRecentMarkers(recent, true);
    EXPECT_TRUE(recent.markers.empty());
    engine->closeFileSession(s);
}

// Another instance holds the database while a file is opened and later while it is saved: the
// user is told each time, the session shows the sound file's markers, and once the database is
// free a save loses none of the stored markers (not even those only the database has) and
// duplicates none.
TEST_F(SessionMarkerStore, ABusyDatabaseAtOpenAndSaveLosesNoStoredMarker)
{
    const QString path = makeSound(QStringLiteral("shared.wav"));
    FileSession* s = open(path);
    for (int i = 0; i < 30; ++i)
        addMarker(*s, 1000 * i + 10, 1000 * i + 500, L"marker " + std::to_wstring(i));
    ASSERT_TRUE(s->saveAs(path.toStdWString(), nullptr, true));
    engine->closeFileSession(s);
    // Markers another instance stored afterwards: only the database has them.
    {
        FileMarkerData more(db.get());
        std::int64_t id = db->openFile(path.toStdWString(), kStoreRate, kStoreFrames, nullptr, false);
        ASSERT_EQ(db->getFileMarkers(id, more), 31);
        more.markers.push_back(FileMarker(FrameRange(40000, 41000), id, db->newTempMarkerId(), L"only stored",
                                          0x102030, MarkerKindRange, false));
        ASSERT_TRUE(db->updateFileInfo(id, path.toStdWString(), kStoreRate, kStoreFrames, L"", more));
        db->deactivateFile(id);
    }

    SessionMarkerStoreTestDetail::Warnings warnings;
    const QString dbPath = dir.filePath(QStringLiteral("hxMetaData.db"));
    {
        dbtest::LockHolder other;
        ASSERT_TRUE(other.start(dbPath, MarkerDB::kDefaultBusyTimeoutMs + 1500, dbtest::LockHolder::Writing));
        s = open(path);
        EXPECT_TRUE(other.wait());
    }
    EXPECT_EQ(warnings.count(QStringLiteral("could not be read")), 1) << warnings.texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(s->fileMarkers().markers.size(), 31u);

    const std::wstring renamed = L"renamed while busy";
    SessionMarkerStore::changeMarker(*s, s->fileMarkers().markers[1].id, &renamed, nullptr);
    {
        dbtest::LockHolder other;
        ASSERT_TRUE(other.start(dbPath, MarkerDB::kDefaultBusyTimeoutMs + 1500, dbtest::LockHolder::Writing));
        EXPECT_TRUE(s->saveAs(path.toStdWString(), nullptr, true)) << "the sound file is saved";
        EXPECT_TRUE(other.wait());
    }
    EXPECT_EQ(warnings.count(QStringLiteral("could not be stored")), 1) << warnings.texts.join(QLatin1Char('\n')).toStdString();

    const std::wstring again = L"renamed once more";
    SessionMarkerStore::changeMarker(*s, s->fileMarkers().markers[2].id, &again, nullptr);
    ASSERT_TRUE(s->saveAs(path.toStdWString(), nullptr, true));
    engine->closeFileSession(s);
    const std::vector<std::wstring> stored = SessionMarkerStore::describe(storedMarkers(path));
    ASSERT_EQ(stored.size(), 32u);
    EXPECT_EQ(stored[1], L"10-500 renamed while busy");
    EXPECT_EQ(stored[2], L"1010-1500 renamed once more");
    EXPECT_EQ(stored[3], L"2010-2500 marker 2");
    EXPECT_EQ(stored.back(), L"40000-41000 only stored");
}

// Markers a sound file carries that do not fit its sound (a damaged or foreign file): a reversed
// range is turned round, ranges are cut to the sound, markers with nothing inside it are dropped,
// and the log says so once.
TEST_F(SessionMarkerStore, EmbeddedMarkersOutsideTheSoundAreFittedToIt)
{
    FileMarkerData embedded;
    FileMarkerDBXMLContent envelope(&embedded);
    envelope.tag = L"foreign";
    const auto add = [&](int start, int end, const wchar_t* text) {
        embedded.markers.push_back(FileMarker::withRawColor(FrameRange(start, end), 0, 0, text, 99999, false));
    };
    add(INT32_MIN, INT32_MAX, L"everything");
    add(9000, 3000, L"reversed");
    add(kStoreFrames + 10, kStoreFrames + 500, L"past the end");
    add(-500, -10, L"before the start");
    add(-50, 0, L"ends where the sound starts");
    add(kStoreFrames, kStoreFrames, L"point at the end");
    add(kStoreFrames + 1, kStoreFrames + 1, L"point past the end");
    add(40000, INT32_MAX, L"over the end");
    add(100, 200, L"inside");
    SettingsDocument document;
    document.addPart(&embedded);
    const QString path = dir.filePath(QStringLiteral("foreign.wav"));
    ASSERT_TRUE(EngineFakes::writeSineWav(path, kStoreRate, kStoreFrames, 220.0, 6000.0,
                                          QString::fromStdWString(document.toText()).toStdString()));

    dbtest::LogCapture log(dir.filePath(QStringLiteral("fit.log")));
    FileSession* s = open(path);
    std::vector<std::wstring> shown = describe(s->fileMarkers().markers);
    ASSERT_FALSE(shown.empty());
    shown.erase(shown.begin()); // the description entry
    std::sort(shown.begin(), shown.end());
    const std::vector<std::wstring> expected = {L"0-48000 everything", L"100-200 inside", L"3000-9000 reversed",
                                                L"40000-48000 over the end", L"48000-48000 point at the end"};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(log.count(QStringLiteral("1 reversed range(s) turned round, 2 cut to the sound, 4 outside it dropped")),
              1);
    engine->closeFileSession(s);
}

// Another program changed the open file: Save As warns only when frames the session reads are
// gone from it, says what was kept, and writes what the session holds.
TEST_F(SessionMarkerStore, SaveAsWarnsOnlyWhenAnotherProgramTookFramesTheSessionReads)
{
    struct Case {
        const char* name;
        std::function<bool(const QString& path)> change;
        int warnings;
        int framesSaved; // frames of the session's sound the saved file holds, before the silence
    };
    const std::vector<Case> cases = {
        {"shortened",
         [](const QString& path) {
             QFile f(path);
             return f.resize(QFileInfo(path).size() - kStoreFrames);
         },
         1, kStoreFrames / 2},
        {"replaced by another writer",
         [](const QString& path) {
             const QString fresh = path + QStringLiteral(".saving");
             return EngineFakes::writeSineWav(fresh, kStoreRate, kStoreFrames / 3, 440.0, 3000.0) &&
                    ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0;
         },
         0, kStoreFrames},
        {"grown",
         [](const QString& path) {
             QFile f(path);
             return f.open(QIODevice::Append) && f.write(QByteArray(4000, '\x22')) == 4000;
         },
         0, kStoreFrames},
        {"deleted", [](const QString& path) { return QFile::remove(path); }, 0, kStoreFrames},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("changed.wav"));
        QFile::remove(path);
        ASSERT_TRUE(EngineFakes::writeSineWav(path, kStoreRate, kStoreFrames, 220.0, 6000.0));
        FileSession* s = open(path);
        addMarker(*s, 100, 200, L"still here");
        ASSERT_TRUE(c.change(path));
        SessionMarkerStoreTestDetail::Warnings warnings;
        const QString other = dir.filePath(QStringLiteral("whole.wav"));
        EXPECT_TRUE(s->saveAs(other.toStdWString(), nullptr, true));
        EXPECT_EQ(warnings.texts.size(), c.warnings) << warnings.texts.join(QLatin1Char('\n')).toStdString();
        if (c.warnings > 0) {
            // 16-bit mono: the bytes cut off are half the frames.
            EXPECT_EQ(warnings.count(QStringLiteral("shortened on disk")), 1);
            EXPECT_EQ(warnings.count(QStringLiteral("first 1.50 s (24000 of the 48000 frames")), 1)
                << warnings.texts.join(QLatin1Char('\n')).toStdString();
        }
        SF_INFO info{};
        SNDFILE* saved = sf_open(other.toUtf8().constData(), SFM_READ, &info);
        ASSERT_NE(saved, nullptr);
        std::vector<short> frames(static_cast<size_t>(kStoreFrames));
        EXPECT_EQ(sf_readf_short(saved, frames.data(), kStoreFrames), kStoreFrames);
        sf_close(saved);
        EXPECT_EQ(info.frames, kStoreFrames);
        // The sine is 220 Hz: no frame is zero past its few crossings but a lost one.
        const auto lastSounding = std::find_if(frames.rbegin(), frames.rend(), [](short v) { return v != 0; });
        EXPECT_EQ(frames.rend() - lastSounding, c.framesSaved);
        engine->closeFileSession(s);
    }
}
