// The recording level of the selected input device, read and set in percent through the device's
// mixer, with a listener told when the system reports a change (another program moved it).
#pragma once

#include <memory>

class DeviceOptionsManagerBase;
struct DeviceMixer;

// Volume changes of the mixer controls. Called on the mixer's notification thread: only emit a
// queued signal.
class VolumeControlListener
{
public:
    virtual ~VolumeControlListener() = default;
    virtual void inputVolumeChanged() = 0;
    virtual void outputVolumeChanged() = 0;
};

class PortMixerVolumeControl
{
public:
    virtual ~PortMixerVolumeControl();
    // Binds the control to the selected input's mixer (closing the one held). GUI thread.
    virtual void MixerInit() = 0;
    virtual bool isOpen() const { return mixer != nullptr; }
    // 0 .. 100; 0 without a mixer. GUI thread.
    virtual int volumePercent() = 0;
    // Nothing without a mixer. GUI thread.
    virtual void setVolumePercent(int percent) = 0;
    // Closes and forgets the mixer.
    void close();

protected:
    DeviceMixer* mixer = nullptr;
};

class PortMixerInputVolumeControl : public PortMixerVolumeControl
{
public:
    // deviceOptions and listener are not owned; listener may be null.
    PortMixerInputVolumeControl(DeviceOptionsManagerBase* deviceOptions, VolumeControlListener* listener);

    void MixerInit() override;
    int volumePercent() override;
    void setVolumePercent(int percent) override;

private:
    // The mixer's change notification (GUI thread).
    static void mixerVolumeChanged(void* control);

    DeviceOptionsManagerBase* deviceOptions = nullptr;
    bool input = true;
    VolumeControlListener* listener = nullptr;
};

// Null when not enabled; otherwise a control without a mixer yet (MixerInit binds it).
std::unique_ptr<PortMixerVolumeControl> createInputVolumeControl(DeviceOptionsManagerBase* deviceOptions, bool enabled,
                                                                 VolumeControlListener* listener);
