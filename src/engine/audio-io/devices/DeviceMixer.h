// The operating system's mixer of an audio device, as a table of operations. Here it stands on
// the ALSA simple mixer of the device's control ("hw:N" for a card, or a plug-in such as
// "default" or "pulse"); change notifications come from the mixer's poll descriptors, watched on
// the thread that opened the mixer (the GUI thread), which must run an event loop.
#pragma once

#include <cstdint>
#include <string>

using PxVolumeCallbackFunction = void (*)(void* userData);

struct DeviceMixer
{
    static constexpr uint32_t kLiveTag = 0x50544D52;

    // Every entry takes the mixer; volumes and balances are 0.0 .. 1.0. A fresh mixer has
    // entries that do nothing and answer 0; an implementation replaces those it supports.
    struct Operations
    {
        void (*close)(DeviceMixer*);
        int (*mixerCount)(DeviceMixer*);
        const char* (*mixerName)(DeviceMixer*, int index);
        float (*getMasterVolume)(DeviceMixer*);
        void (*setMasterVolume)(DeviceMixer*, float);
        int (*supportsPcmOutputVolume)(DeviceMixer*);
        float (*getPcmOutputVolume)(DeviceMixer*);
        void (*setPcmOutputVolume)(DeviceMixer*, float);
        int (*outputVolumeCount)(DeviceMixer*);
        const char* (*outputVolumeName)(DeviceMixer*, int index);
        float (*getOutputVolume)(DeviceMixer*, int index);
        void (*setOutputVolume)(DeviceMixer*, int index, float);
        int (*inputSourceCount)(DeviceMixer*);
        const char* (*inputSourceName)(DeviceMixer*, int index);
        int (*getCurrentInputSource)(DeviceMixer*);
        void (*setCurrentInputSource)(DeviceMixer*, int index);
        float (*getInputVolume)(DeviceMixer*);
        void (*setInputVolume)(DeviceMixer*, float);
        int (*supportsOutputBalance)(DeviceMixer*);
        float (*getOutputBalance)(DeviceMixer*);
        void (*setOutputBalance)(DeviceMixer*, float);
        int (*supportsPlaythrough)(DeviceMixer*);
        float (*getPlaythrough)(DeviceMixer*);
        void (*setPlaythrough)(DeviceMixer*, float);
        bool (*setVolumeCallback)(DeviceMixer*, PxVolumeCallbackFunction, void* userData, bool input);
    };

    uint32_t tag = kLiveTag;
    // The implementation's own record.
    void* info = nullptr;
    Operations operations{};
};

// The ALSA host API's code (PortAudio's host-API type id), which selects the ALSA mixer.
inline constexpr int kMixerApiAlsa = 8;

// Opens the mixer of a device: apiCode kMixerApiAlsa with the device's ALSA device string
// ("hw:1,0" uses the control "hw:1"; a plug-in name is its own control). Every other code, or a
// control without a capture element ("Capture", "Mic" or "Input" with a capture volume), fails
// with null. GUI thread.
DeviceMixer* openDeviceMixer(int apiCode, const std::wstring& endpointId);
// Runs close and frees the mixer; null and dead mixers are ignored.
void closeDeviceMixer(DeviceMixer* mixer);
// 0.0 without a mixer.
float getMixerInputVolume(DeviceMixer* mixer);
void setMixerInputVolume(DeviceMixer* mixer, float volume);
// Replaces the change callback (called on the GUI thread); false when it could not be watched.
bool setMixerVolumeCallback(DeviceMixer* mixer, PxVolumeCallbackFunction function, void* userData, bool input);
// The ALSA control a device string belongs to ("hw:1,0" -> "hw:1").
std::string mixerControlName(const std::wstring& endpointId);
