/*
 * Brings an engine up against the JACK test server step by step and stops at the first step that
 * fails, returning its reason as text. The order matters: the server has to run before devices are
 * listed, devices and format are chosen before applyOptions, and the running flag is set last.
 * After a failure the members built so far stay in place for the destructor.
 */
#include "EngineRig.h"

#include "../../../audio-io/devices/DeviceTestSupport.h"
#include "../../../audio-io/devices/JackDummyServer.h"

#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/EngineInternals.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <QDir>

namespace EngineFakes {

namespace EngineRigDetail {
const QString kJackDevice = QStringLiteral("JACK Audio Connection Kit: system");
}

// The engine goes first because it was given plain pointers to the application and the database.
EngineRig::~EngineRig()
{
    engine.reset();
    app.reset();
    db.reset();
}

std::string EngineRig::start(const QString& folder, bool heldBackDevices, const QString& device)
{
    const QString chosen = device.isEmpty() ? EngineRigDetail::kJackDevice : device;
    DeviceTestSupport::ensureStringTable();
    QString message;
    if (!JackTestEnvironment::ensureServer(&message))
        return "no JACK server: " + message.toStdString();
    installCountingHubs();
    QDir().mkpath(folder);
    db = std::make_unique<MarkerDB>();
    if (!db->openOrCreateFileMarkerDB(QDir(folder).filePath(QStringLiteral("hxMetaData.db")).toStdWString()))
        return "the marker database did not open";
    engine = std::make_unique<AppEngine>(false, true);
    engine->createImplementation(false, db.get());
    app = std::make_unique<FakeMainApp>(engine.get());
    engine->setMainApp(app.get());
    DeviceOptionsManager& d = engine->deviceOptions();
    d.setRecordingTempFolder(QDir(folder).filePath(QStringLiteral("temp/")).toStdWString());
    d.enumerateDevices(true);
    if (!d.selectInputDeviceByName(chosen))
        return "the input " + chosen.toStdString() + " is not listed";
    // Outputs are selected by index, so the name is looked up in the list; the signal output gets
    // the same device. The loop does not stop at a match, so with equal names the last one wins.
    for (size_t i = 0; i < d.outputDevices().size(); ++i)
        if (d.outputDevices()[i]->name == chosen) {
            d.selectOutputDevice(static_cast<int>(i));
            d.selectSignalOutDevice(static_cast<int>(i));
        }
    // Asks for the device really selected, which covers both a name that was not found and a
    // selection that did not take.
    if (!d.outputDevice() || d.outputDevice()->name != chosen)
        return "the output " + chosen.toStdString() + " is not listed";
    d.setInputSamplingRate(48000);
    d.setInputChannelFormat(ChannelFormat::Mono);
    d.setInputBitDepthType(BitDepthType::Int16);
    engine->options().enableLevelMeter = false;
    // Has to come before applyOptions and initialize, after which the check below expects neither
    // recorder nor player.
    if (heldBackDevices)
        engine->holdBackDeviceSetUp();
    engine->applyOptions();
    engine->initialize();
    engine->markStarted();
    // The two modes demand opposites: held back, neither recorder nor player may exist; otherwise
    // both must.
    if (heldBackDevices) {
        if (EngineInternals::implementationOf(*engine)->recorder() || EngineInternals::implementationOf(*engine)->filePlayer())
            return "the held-back device set-up made the recorder or the player";
    } else if (!EngineInternals::implementationOf(*engine)->recorder() || !EngineInternals::implementationOf(*engine)->filePlayer()) {
        return "no recorder";
    }
    // Reached after the checks have passed, so a failed start does not set this static flag.
    AppEngine::setEngineRunning(true);
    return {};
}

} // namespace EngineFakes
