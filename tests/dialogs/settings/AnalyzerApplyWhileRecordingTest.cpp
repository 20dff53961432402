// Analysis settings applied while the engine records from the JACK dummy server: the apply stops
// the recording, changes the settings and records on. Every frame recorded before the apply stays
// in its recording and in its file, and the recording goes on afterwards.
#include "../../engine/audio-io/devices/DeviceTestSupport.h"
#include "../../engine/control/facade/fakes/EngineRig.h"

#include "dialogs/settings/AnalyzerInputOptionsDialog.h"
#include "dialogs/settings/OptionsSheet.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <QLabel>
#include <QMetaObject>
#include <QTemporaryDir>

#include <sndfile.h>

#include <gtest/gtest.h>

namespace AnalyzerApplyWhileRecordingDetail {

using EngineFakes::tickUntil;

constexpr int kRate = 48000;

sf_count_t framesOnDisk(const std::wstring& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(QString::fromStdWString(path).toUtf8().constData(), SFM_READ, &info);
    if (!file)
        return -1;
    sf_close(file);
    return info.frames;
}

class ApplyWhileRecording : public DeviceTestSupport::JackDeviceTest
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
    EngineFakes::EngineRig rig;
};

TEST_F(ApplyWhileRecording, AnApplyDuringARecordingLosesNoFrame)
{
    AppEngine& engine = *rig.engine;
    OptionsSheet sheet(QStringLiteral("Settings"), nullptr, 3);
    auto* page = sheet.page<AnalyzerInputOptionsDialog>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_samplingRate->text(), QStringLiteral("48000"));

    engine.startRecording();
    ASSERT_EQ(engine.currentStateId(), EngineStateId::Recording) << "recording did not start";
    FileSession* first = engine.currentFileSession();
    ASSERT_TRUE(tickUntil(engine, [&] { return first->fileManager()->frameCount() >= kRate / 2; }, 15000));

    page->m_frequencyResolution->setCurrentIndex(6); // 16384 points
    ASSERT_TRUE(page->applyTimer.isActive());
    page->applyTimer.stop();
    QMetaObject::invokeMethod(&page->applyTimer, "timeout");

    EXPECT_EQ(engine.options().analyzerData.numPointsPerTransform, 16384);
    EXPECT_EQ(engine.currentStateId(), EngineStateId::Recording) << "the engine records on after the apply";
    const int kept = first->fileManager()->frameCount();
    EXPECT_GE(kept, kRate / 2);
    EXPECT_EQ(framesOnDisk(first->fileManager()->recordEntry().path), kept) << "every frame so far is in the file";

    FileSession* next = engine.currentFileSession();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(tickUntil(engine, [&] { return next->fileManager()->frameCount() >= kRate / 4; }, 15000))
        << "nothing was recorded after the apply";
    engine.stopAll(true);
    EXPECT_EQ(first->fileManager()->frameCount(), kept) << "the first part stays as it was";
    EXPECT_EQ(framesOnDisk(next->fileManager()->recordEntry().path), next->fileManager()->frameCount());
}

} // namespace AnalyzerApplyWhileRecordingDetail
