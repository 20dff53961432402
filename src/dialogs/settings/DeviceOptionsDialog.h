#pragma once
// The interfaces between the settings sheet and its device pages (recording, playback, analysis
// input, advanced): the sheet hands them the engine's device options, lets one of them make the
// engine take the options over and tells the others when one changed them. GUI thread only.

class DeviceOptionsManager;
class DeviceOptionsDialogListener;

class DeviceOptionsDialogParent
{
public:
    // The engine's device options, shared by the device pages; not owned by the caller.
    virtual DeviceOptionsManager& deviceOptions() = 0;
    virtual const DeviceOptionsManager& deviceOptions() const = 0;
    // Hands the recording folder (when given) to the device options, lets the engine take the
    // options over when restart is set and returns the engine to the state it was in.
    virtual void applyDeviceOptions(bool restart, const wchar_t* recordingFolder) = 0;
    // Tells every device page but the sender that the shared options changed.
    virtual void notifyDeviceOptionsChanged(DeviceOptionsDialogListener* sender) = 0;

protected:
    ~DeviceOptionsDialogParent() = default;
};

class DeviceOptionsDialogListener
{
public:
    // Another page changed the shared device options: reload the device controls from them.
    virtual void onDeviceOptionsChanged() {}
    // The system reported a change of the device list: read the device lists again.
    virtual void onPreliminaryChangeDeviceNumber() {}

protected:
    ~DeviceOptionsDialogListener() = default;
};
