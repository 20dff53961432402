// The road of one recording on the JACK dummy server: two seconds recorded into a new session
// become one undoable "Record" command with a "take 1" marker; undone and redone; saved as WAV
// with its markers in the database; and opened again with the markers back.
#include "fakes/EngineRig.h"

#include "../devices/DeviceTestSupport.h"

#include "Engine/commands/CommandHistory.h"
#include "Engine/database/FileMarker.h"
#include "Engine/engine/AppEngineImplementation.h"
#include "Engine/session/FileSession.h"
#include "Engine/storage/FileManager.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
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
    ASSERT_EQ(engine.implementation()->currentStateIndex(), 1) << "recording did not start";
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
