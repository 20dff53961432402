/*
 * Keeps the recording level of the selected input device reachable as a percentage. MixerInit
 * looks up the device selected at that moment and opens its mixer, so it has to run again after
 * the selection changes; until it has opened one, setVolumePercent does nothing. Changes reported
 * by the mixer come back through a static callback, which finds its control in the user pointer
 * and passes the news to the listener.
 */
#include "engine/audio-io/devices/PortMixerVolumeControl.h"

#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceMixer.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "foundation/Log.h"

#include <QString>

#include <cmath>

namespace PortMixerVolumeControlDetail {

QString describe(const DeviceInfo& device)
{
    return QStringLiteral("%1 (Api: %2, ID: %3)")
        .arg(device.name)
        .arg(device.apiFamily)
        .arg(QString::fromStdWString(device.endpointId));
}

// The host-API code of the mixer for an API family; only ALSA devices have a mixer here (JACK
// devices and the tone generator count as "other").
int mixerApiCode(int apiFamily)
{
    switch (apiFamily) {
    case ApiFamilyDirectSound:
        return 1;
    case ApiFamilyWasapi:
        return 13;
    case ApiFamilyCoreAudio:
        return 5;
    case ApiFamilyAlsa:
        return kMixerApiAlsa;
    default:
        return 0;
    }
}

} // namespace PortMixerVolumeControlDetail

PortMixerVolumeControl::~PortMixerVolumeControl()
{
    close();
}

void PortMixerVolumeControl::close()
{
    // Makes close repeatable: MixerInit calls it on a fresh control, and the destructor may follow
    // an explicit close.
    if (!mixer)
        return;
    logDebug("closing mixer");
    closeDeviceMixer(mixer);
    mixer = nullptr;
}

PortMixerInputVolumeControl::PortMixerInputVolumeControl(DeviceOptionsManagerBase* options, VolumeControlListener* l)
    : deviceOptions(options), listener(l)
{
}

void PortMixerInputVolumeControl::MixerInit()
{
    using namespace PortMixerVolumeControlDetail;
    logDebug("init mixer");
    // The old mixer goes before the device is looked up, so without a selected input the control
    // ends up closed instead of still moving the former device's level.
    close();
    const DeviceInfo* device = deviceOptions ? deviceOptions->inputDevice() : nullptr;
    if (!device) {
        logError("MixerInit: invalid input device");
        return;
    }
    logMessage(QStringLiteral("init mixer to device %1").arg(describe(*device)));
    mixer = openDeviceMixer(mixerApiCode(device->apiFamily), device->endpointId);
    if (!mixer)
        logError(QStringLiteral("Failed to open mixer for device %1").arg(describe(*device)));
    setMixerVolumeCallback(mixer, &PortMixerInputVolumeControl::mixerVolumeChanged, this, input);
    logMessage("finished init mixer");
}

int PortMixerInputVolumeControl::volumePercent()
{
    // Rounds because a float seldom holds a percentage exactly: 0.29f times 100 is about
    // 28.999999, which gives 29 here and would give 28 if truncated.
    return static_cast<int>(std::lround(getMixerInputVolume(mixer) * 100.0));
}

void PortMixerInputVolumeControl::setVolumePercent(int percent)
{
    if (mixer)
        setMixerInputVolume(mixer, static_cast<float>(percent) / 100.0f);
}

void PortMixerInputVolumeControl::mixerVolumeChanged(void* user)
{
    // The cast must name the class whose this pointer MixerInit handed over, as a void pointer
    // carries no type.
    auto* control = static_cast<PortMixerInputVolumeControl*>(user);
    logDebug("onVolumeChange");
    if (!control->listener)
        return;
    if (control->input)
        control->listener->inputVolumeChanged();
    else
        control->listener->outputVolumeChanged();
}

std::unique_ptr<PortMixerVolumeControl> createInputVolumeControl(DeviceOptionsManagerBase* deviceOptions, bool enabled,
                                                                 VolumeControlListener* listener)
{
    if (!enabled)
        return nullptr;
    return std::make_unique<PortMixerInputVolumeControl>(deviceOptions, listener);
}
