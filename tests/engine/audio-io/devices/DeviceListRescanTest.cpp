// A device notification through the real engine and the real scanner program: while the device
// list this process holds is still what a fresh process sees, nothing is rescanned; once a new
// audio server has come up (here a JACK dummy server), the scanner says so and the engine
// rescans; without a scanner it rescans anyway.
#include "JackDummyServer.h"

#include "../../control/facade/fakes/EngineFixture.h"

#include "engine/audio-io/devices/AudioDeviceListFingerprint.h"
#include "engine/audio-io/devices/PortAudioSystem.h"
#include "engine/control/facade/EngineListeners.h"

#include <QByteArray>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace DeviceListRescanTestDetail {

class Rescans : public DeviceChangeListener
{
public:
    void onDeviceChange(bool, bool) override { ++count; }
    int count = 0;
};

// What the scanner answers for the engine's digests (the process's held list).
int scannerAnswer(AppEngine& engine)
{
    std::wstring sorted;
    const std::wstring unsorted = engine.deviceOptions().deviceListDigests(sorted);
    return QProcess::execute(QStringLiteral(QD_SCANNER_PATH),
                             {QString::fromStdWString(unsorted), QString::fromStdWString(sorted)});
}

} // namespace DeviceListRescanTestDetail

using DeviceListRescan = EngineFakes::EngineFixture;

TEST_F(DeviceListRescan, OnlyAChangedListSeenByAFreshProcessRescans)
{
    using namespace DeviceListRescanTestDetail;
    QString message;
    // Takes the per-user lock the JACK tests share; its own server stays out of this test.
    ASSERT_TRUE(JackTestEnvironment::ensureServer(&message)) << message.toStdString();
    // The engine's MIDI ports become clients of the running server (JACK MIDI where the ALSA
    // sequencer is missing); the rescan below must let go of them before it opens clients of
    // the new server.
    engine->handleDeviceChange(true);
    const QByteArray previousServer = qgetenv("JACK_DEFAULT_SERVER");
    const QByteArray nowhere = QStringLiteral("qdtest-%1-rescan-%2").arg(getuid()).arg(getpid()).toUtf8();
    setenv("JACK_DEFAULT_SERVER", nowhere.constData(), 1);
    PortAudioSystem::ensureInitialized(true);

    impl().setDeviceScannerPath(QStringLiteral(QD_SCANNER_PATH));
    Rescans rescans;

    // Nothing changed: the scanner sees what this process holds.
    EXPECT_EQ(scannerAnswer(*engine), 1);
    engine->handleDeviceChange(false);
    EXPECT_EQ(rescans.count, 0);

    // A new audio server: the held list does not know it, a fresh process does.
    JackDummyServer fresh;
    ASSERT_TRUE(fresh.start(48000, 512)) << fresh.error().toStdString();
    EXPECT_EQ(scannerAnswer(*engine), 2);
    engine->handleDeviceChange(false);
    EXPECT_EQ(rescans.count, 1);

    // The rescan took the new list: the next notification finds nothing new.
    EXPECT_EQ(scannerAnswer(*engine), 1);
    engine->handleDeviceChange(false);
    EXPECT_EQ(rescans.count, 1);

    // Without the scanner the engine cannot tell and rescans.
    impl().setDeviceScannerPath(dir.filePath(QStringLiteral("missing/ScanPADeviceList")));
    engine->handleDeviceChange(false);
    EXPECT_EQ(rescans.count, 2);

    // The engine's clients of the new server close while it still runs.
    engine.reset();
    PortAudioSystem::terminate();
    fresh.stop();
    setenv("JACK_DEFAULT_SERVER", previousServer.constData(), 1);
}
