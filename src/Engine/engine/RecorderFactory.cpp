#include "Engine/engine/RecorderFactory.h"

#include "Engine/devices/DeviceInfo.h"
#include "Engine/devices/DeviceOptionsManager.h"
#include "Engine/devices/PortAudioRecorder.h"
#include "Engine/devices/RtAudioRecorder.h"
#include "Engine/devices/ToneGeneratorRecorder.h"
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
        if (const DeviceInfo* input = deviceOptions.inputDevice())
            backend = input->backend;
    }
    logMessage(QStringLiteral("Creating recorder for API %1").arg(backend));
    if (backend == AudioBackendRtAudio)
        return std::make_unique<RtAudioRecorder>(&deviceOptions);
    return std::make_unique<PortAudioRecorder>(&deviceOptions);
}
