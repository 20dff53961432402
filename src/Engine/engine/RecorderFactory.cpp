#include "Engine/engine/RecorderFactory.h"

#include "Engine/devices/DeviceInfo.h"
#include "Engine/devices/DeviceOptionsManager.h"
#include "Engine/devices/PortAudioRecorder.h"
#include "foundation/Log.h"

std::unique_ptr<RecorderBase> createRecorder(DeviceOptionsManager& deviceOptions, Options::BrisantoGraphOptions& options,
                                             bool useSelectedDevice)
{
    (void)options;
    int backend = deviceOptions.backend();
    if (useSelectedDevice) {
        if (const DeviceInfo* input = deviceOptions.inputDevice())
            backend = input->backend;
    }
    if (backend != AudioBackendPortAudio)
        logPrintf(LogWarning, "The recorder of back end %i is not available; recording through PortAudio", backend);
    return std::make_unique<PortAudioRecorder>(&deviceOptions);
}
