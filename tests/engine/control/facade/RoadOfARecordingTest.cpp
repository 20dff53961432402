// The road of one recording on the JACK dummy server: two seconds recorded into a new session
// become one undoable "Record" command with a "take 1" marker; undone and redone; played to the
// end; saved as WAV with its markers in the database; and opened again with the markers back.
#include "fakes/EngineRig.h"

#include "../../audio-io/devices/DeviceTestSupport.h"

#include "engine/control/commands/CommandHistory.h"
#include "engine/store/database/FileMarker.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/AppEngineStates.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace RoadOfARecordingTestDetail {

using EngineFakes::EngineRig;
using EngineFakes::tickFor;
using EngineFakes::tickUntil;

constexpr int kRate = 48000;

bool hasMarker(const FileSession& session, const std::wstring& text)
{
    const auto& markers = session.fileMarkers().markers;
    return std::any_of(markers.begin(), markers.end(), [&](const FileMarker& m) { return m.text == text; });
}

class RoadOfARecording : public DeviceTestSupport::JackDeviceTest
{
protected:
    void SetUp() override
    {
        JackDeviceTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        const std::string failure = rig.start(dir.path());
        ASSERT_TRUE(failure.empty()) << failure;
    }

    QTemporaryDir dir;
    EngineRig rig;
};

TEST_F(RoadOfARecording, RecordUndoRedoSaveAndReopen)
{
    AppEngine& engine = *rig.engine;
    engine.startRecording();
    ASSERT_EQ(engine.currentStateId(), EngineStateId::Recording) << "recording did not start";
    FileSession* session = engine.currentFileSession();
    // Two seconds of sound, however fast the server's clock runs on a busy machine.
    ASSERT_TRUE(tickUntil(engine, [&] { return session->fileManager()->frameCount() >= 2 * kRate; }, 15000));
    engine.stopAll(true);
    ASSERT_TRUE(engine.isWaiting());

    FileManager* files = session->fileManager();
    const int frames = files->frameCount();
    EXPECT_GE(frames, 2 * kRate);
    EXPECT_LT(frames, 2 * kRate + kRate / 2);

    CommandHistory* history = session->commandHistory();
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(history->size(), 1) << "one command for the take";
    const std::vector<std::wstring> names = history->undoNames();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind(L"Record", 0), 0u) << QString::fromStdWString(names[0]).toStdString();
    EXPECT_TRUE(hasMarker(*session, L"take 1"));

    history->undo();
    EXPECT_EQ(files->frameCount(), 0);
    EXPECT_FALSE(hasMarker(*session, L"take 1"));
    history->redo();
    EXPECT_EQ(files->frameCount(), frames);
    EXPECT_TRUE(hasMarker(*session, L"take 1"));

    // The redone take plays to its end while the redo's analysis still runs: the callback plays
    // from the read-ahead and never waits for the file lock. The take comes back selected; the
    // whole sound is played, once (the end of the sound ends playback, and the cursor goes back
    // to its start).
    engine.setLoopSelection(false);
    session->setSelection(FrameRange{0, 0});
    session->setCursor(0);
    engine.togglePlayback(false);
    ASSERT_EQ(engine.currentStateId(), EngineStateId::PlaybackFile) << "playback did not start";
    ASSERT_TRUE(tickUntil(engine, [&] { return session->cursor() >= kRate / 4; }, 5000)) << "playback did not get going";
    // An edit (or an analysis) holding the file lock for a second on a thread of its own: the
    // callback goes on playing what was read ahead meanwhile.
    AppEngineStates::PlaybackFile* playback = EngineInternals::implementationOf(engine)->playbackState();
    std::atomic<bool> locked{false};
    std::thread edit([files, &locked] {
        std::lock_guard<std::recursive_mutex> lock(files->fileLock());
        locked = true;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    });
    while (!locked)
        std::this_thread::yield();
    const int before = playback->playPosition();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const int during = playback->playPosition();
    edit.join();
    EXPECT_GE(during - before, kRate / 4) << "playback stood still while the file was locked";
    int furthest = 0;
    ASSERT_TRUE(tickUntil(
        engine,
        [&] {
            furthest = std::max(furthest, session->cursor());
            return engine.isWaiting();
        },
        15000))
        << "playback did not end; cursor at " << session->cursor() << " of " << frames;
    ASSERT_FALSE(rig.app->endCodes.empty());
    EXPECT_EQ(rig.app->endCodes.back(), 0) << "the end of the sound ended playback, not a lost device";
    // The cursor is the ticks' estimate; a busy machine may leave a few ticks out near the end.
    EXPECT_GE(furthest, frames - kRate / 4) << "the cursor went to the end of the sound";
    EXPECT_EQ(files->frameCount(), frames);

    const QString path = dir.filePath(QStringLiteral("take.wav"));
    ASSERT_TRUE(session->saveAs(path.toStdWString(), nullptr, true));
    EXPECT_GT(session->fileId(), 0) << "the saved file has its database id";
    EXPECT_TRUE(session->isClean());
    engine.closeFileSession(session);

    FileSession* reopened = engine.createFileSession(true, nullptr, nullptr);
    ASSERT_TRUE(reopened->openFile(path.toStdWString(), nullptr));
    EXPECT_EQ(reopened->fileManager()->frameCount(), frames);
    EXPECT_TRUE(hasMarker(*reopened, L"take 1")) << "the take marker comes back";
    EXPECT_EQ(rig.app->questions, 0) << "the file's and the database's markers agree";
}

} // namespace RoadOfARecordingTestDetail
