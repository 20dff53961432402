// Makes the one recorder of the engine for the selected input device.
#pragma once

#include <memory>

class DeviceOptionsManager;
class RecorderBase;
namespace Options {
class BrisantoGraphOptions;
}

// The recorder for the device options' audio API and, with useSelectedDevice, the API of the
// selected input. PortAudio devices record through PortAudio; inputs whose recorder is not
// available here (logged) record through PortAudio as well.
std::unique_ptr<RecorderBase> createRecorder(DeviceOptionsManager& deviceOptions, Options::BrisantoGraphOptions& options,
                                             bool useSelectedDevice);
