// Makes the one recorder of the engine for the selected input device.
#pragma once

#include <memory>

class DeviceOptionsManager;
class RecorderBase;
namespace Options {
class BrisantoGraphOptions;
}

// The recorder for the selected input: the tone generator's recorder when the input is the tone
// generator, else the recorder of the device options' audio API or, with useSelectedDevice, of
// the selected input's back end (RtAudio or PortAudio).
std::unique_ptr<RecorderBase> createRecorder(DeviceOptionsManager& deviceOptions, Options::BrisantoGraphOptions& options,
                                             bool useSelectedDevice);
