/*
 * Picks one of three recorders for the selected input. The tone generator is tested first and wins
 * whatever back end is set; otherwise the back end number decides between RtAudio and PortAudio.
 */
#include "engine/control/facade/RecorderFactory.h"

#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/devices/PortAudioRecorder.h"
#include "engine/audio-io/devices/RtAudioRecorder.h"
#include "engine/audio-io/devices/ToneGeneratorRecorder.h"
#include "foundation/Log.h"

#include <QString>

std::unique_ptr<RecorderBase> createRecorder(DeviceOptionsManager& deviceOptions, Options::BrisantoGraphOptions& options,
                                             bool useSelectedDevice)
{
    (void)options;
    if (deviceOptions.isToneGeneratorInput()) {
        logMessage("Creating ToneGeneratorRecorder");
        return std::make_unique<ToneGeneratorRecorder>(&deviceOptions);
    }
    int backend = deviceOptions.backend();
    if (useSelectedDevice) {
        // With no input device selected, the back end of the device options stays in force.
        if (const DeviceInfo* input = deviceOptions.inputDevice())
            backend = input->backend;
    }
    logMessage(QStringLiteral("Creating recorder for API %1").arg(backend));
    if (backend == AudioBackendRtAudio)
        return std::make_unique<RtAudioRecorder>(&deviceOptions);
    // PortAudio is the fallback: every back end value other than AudioBackendRtAudio ends here.
    return std::make_unique<PortAudioRecorder>(&deviceOptions);
}
