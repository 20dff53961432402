/*
 * Gives access to the capture volume of an ALSA device through a table of function pointers.
 * openDeviceMixer lets openAlsa set the entries ALSA supports and fills the others with defaults,
 * so that no entry is null. The public volume, callback and close functions check the mixer's tag
 * before they use the table. Change notices run from the mixer's poll descriptors through Qt
 * socket notifiers into ALSA's event handling, which calls onElementEvent and, through it, the
 * client's function.
 */
#include "engine/audio-io/devices/DeviceMixer.h"

#include "foundation/Log.h"

#include <QSocketNotifier>
#include <QString>

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace DeviceMixerDetail {

bool live(DeviceMixer* m)
{
    return m && m->tag == DeviceMixer::kLiveTag;
}

// The defaults of a fresh mixer: nothing done, 0 answered.
DeviceMixer::Operations defaultOperations()
{
    DeviceMixer::Operations o{};
    o.close = [](DeviceMixer*) {};
    o.mixerCount = [](DeviceMixer*) { return 0; };
    o.mixerName = [](DeviceMixer*, int) -> const char* { return nullptr; };
    o.getMasterVolume = [](DeviceMixer*) { return 0.0f; };
    o.setMasterVolume = [](DeviceMixer*, float) {};
    o.supportsPcmOutputVolume = [](DeviceMixer*) { return 0; };
    o.getPcmOutputVolume = [](DeviceMixer*) { return 0.0f; };
    o.setPcmOutputVolume = [](DeviceMixer*, float) {};
    o.outputVolumeCount = [](DeviceMixer*) { return 0; };
    o.outputVolumeName = [](DeviceMixer*, int) -> const char* { return nullptr; };
    o.getOutputVolume = [](DeviceMixer*, int) { return 0.0f; };
    o.setOutputVolume = [](DeviceMixer*, int, float) {};
    o.inputSourceCount = [](DeviceMixer*) { return 0; };
    o.inputSourceName = [](DeviceMixer*, int) -> const char* { return nullptr; };
    o.getCurrentInputSource = [](DeviceMixer*) { return 0; };
    o.setCurrentInputSource = [](DeviceMixer*, int) {};
    o.getInputVolume = [](DeviceMixer*) { return 0.0f; };
    o.setInputVolume = [](DeviceMixer*, float) {};
    o.supportsOutputBalance = [](DeviceMixer*) { return 0; };
    o.getOutputBalance = [](DeviceMixer*) { return 0.0f; };
    o.setOutputBalance = [](DeviceMixer*, float) {};
    o.supportsPlaythrough = [](DeviceMixer*) { return 0; };
    o.getPlaythrough = [](DeviceMixer*) { return 0.0f; };
    o.setPlaythrough = [](DeviceMixer*, float) {};
    o.setVolumeCallback = [](DeviceMixer*, PxVolumeCallbackFunction, void*, bool) { return false; };
    return o;
}

// The ALSA implementation's record.
struct AlsaMixer
{
    snd_mixer_t* handle = nullptr;
    // Belongs to the handle and is gone once that is closed.
    snd_mixer_elem_t* capture = nullptr;
    // The control and element names are handed out as C strings by mixerName and inputSourceName,
    // so those pointers hold only until the mixer is closed.
    std::string control;
    std::string element;
    // These watch descriptors of the handle and must be destroyed before it is closed.
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    PxVolumeCallbackFunction callback = nullptr;
    void* userData = nullptr;
};

AlsaMixer* alsa(DeviceMixer* m)
{
    return static_cast<AlsaMixer*>(m->info);
}

// Called by ALSA from within snd_mixer_handle_events; passes value changes on to the client.
int onElementEvent(snd_mixer_elem_t* element, unsigned int mask)
{
    auto* record = static_cast<AlsaMixer*>(snd_mixer_elem_get_callback_private(element));
    // The remove mask has all bits set, the value bit included, so it must be ruled out by
    // comparison before that bit is tested.
    if (record && record->callback && mask != SND_CTL_EVENT_MASK_REMOVE && (mask & SND_CTL_EVENT_MASK_VALUE))
        record->callback(record->userData);
    return 0;
}

// Scales the front-left capture volume to 0.0 .. 1.0, and answers 0 when it can't be read.
// Handling the pending events may run the client's change callback before this returns, so a
// callback that reads the volume can be entered again from here.
float readCapture(AlsaMixer* m)
{
    if (!m->capture)
        return 0.0f;
    // Take in what others changed since the last look (without blocking).
    snd_mixer_handle_events(m->handle);
    long low = 0, high = 0, value = 0;
    // An empty range is refused too, since the scaling below divides by its width.
    if (snd_mixer_selem_get_capture_volume_range(m->capture, &low, &high) < 0 || high <= low)
        return 0.0f;
    if (snd_mixer_selem_get_capture_volume(m->capture, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(value - low) / static_cast<double>(high - low));
}

// Sets all capture channels to one value, though readCapture looks at the front left only.
void writeCapture(AlsaMixer* m, float volume)
{
    if (!m->capture)
        return;
    long low = 0, high = 0;
    if (snd_mixer_selem_get_capture_volume_range(m->capture, &low, &high) < 0 || high <= low)
        return;
    const double v = std::clamp(static_cast<double>(volume), 0.0, 1.0);
    // Rounds to the nearest hardware step, so a volume may read back slightly different: in a
    // range of 0 to 63, 0.5 becomes step 32, which reads as about 0.508.
    const long value = low + std::lround(v * static_cast<double>(high - low));
    if (const int error = snd_mixer_selem_set_capture_volume_all(m->capture, value); error < 0)
        logPrintf(LogError, "Setting the input volume of '%s' failed: %s", m->control.c_str(), snd_strerror(error));
}

// Takes the parts down in order of dependence: the notifiers that use the handle, the element's
// callback that points at the record, the handle, and last the record. Clearing info makes a
// second call do nothing.
void closeAlsa(DeviceMixer* mixer)
{
    AlsaMixer* m = alsa(mixer);
    if (!m)
        return;
    m->notifiers.clear();
    if (m->capture)
        snd_mixer_elem_set_callback(m->capture, nullptr);
    if (m->handle)
        snd_mixer_close(m->handle);
    delete m;
    mixer->info = nullptr;
}

// Replaces any earlier watch. A null function or input set to false just ends it and answers
// false, as only the capture element is watched.
bool watchAlsa(DeviceMixer* mixer, PxVolumeCallbackFunction function, void* userData, bool input)
{
    AlsaMixer* m = alsa(mixer);
    m->notifiers.clear();
    // onElementEvent checks this pointer, so clearing it silences the element even if its ALSA
    // callback is still set from an earlier watch.
    m->callback = input ? function : nullptr;
    m->userData = userData;
    if (!m->callback || !m->capture)
        return false;
    snd_mixer_elem_set_callback_private(m->capture, m);
    snd_mixer_elem_set_callback(m->capture, &onElementEvent);
    const int count = snd_mixer_poll_descriptors_count(m->handle);
    if (count <= 0)
        return false;
    std::vector<pollfd> descriptors(static_cast<size_t>(count));
    if (snd_mixer_poll_descriptors(m->handle, descriptors.data(), static_cast<unsigned>(count)) < 0)
        return false;
    snd_mixer_t* handle = m->handle;
    for (const pollfd& d : descriptors) {
        auto notifier = std::make_unique<QSocketNotifier>(d.fd, QSocketNotifier::Read);
        // The notifier only lets ALSA process what has arrived; the client is called from
        // onElementEvent during that. Capturing the bare handle is possible because closeAlsa
        // destroys the notifiers before closing it.
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [handle]() { snd_mixer_handle_events(handle); });
        m->notifiers.push_back(std::move(notifier));
    }
    return true;
}

// Opens the control, loads its elements and picks one to stand for the input volume. On success
// the returned mixer owns the record; on failure nothing stays open.
DeviceMixer* openAlsa(const std::wstring& endpointId)
{
    const std::string control = mixerControlName(endpointId);
    if (control.empty())
        return nullptr;
    auto record = std::make_unique<AlsaMixer>();
    record->control = control;
    // Each step runs only if the ones before it succeeded, so error still holds the first failure
    // when it is logged.
    int error = snd_mixer_open(&record->handle, 0);
    if (error >= 0)
        error = snd_mixer_attach(record->handle, control.c_str());
    if (error >= 0)
        error = snd_mixer_selem_register(record->handle, nullptr, nullptr);
    if (error >= 0)
        error = snd_mixer_load(record->handle);
    if (error < 0) {
        logPrintf(LogDebug, "ALSA mixer '%s': %s", control.c_str(), snd_strerror(error));
        // The record has no destructor that closes the handle, so every early return after a
        // successful open must close it explicitly.
        if (record->handle)
            snd_mixer_close(record->handle);
        return nullptr;
    }
    // Tried in order of preference. An element that exists but has no capture volume, such as a
    // mere switch, is passed over for the next name.
    for (const char* name : {"Capture", "Mic", "Input"}) {
        snd_mixer_selem_id_t* id = nullptr;
        // Allocated on the stack and released when the function returns, so there is nothing to
        // free.
        snd_mixer_selem_id_alloca(&id);
        snd_mixer_selem_id_set_index(id, 0);
        snd_mixer_selem_id_set_name(id, name);
        snd_mixer_elem_t* element = snd_mixer_find_selem(record->handle, id);
        if (element && snd_mixer_selem_has_capture_volume(element)) {
            record->capture = element;
            record->element = name;
            break;
        }
    }
    if (!record->capture) {
        snd_mixer_close(record->handle);
        return nullptr;
    }
    auto* mixer = new DeviceMixer;
    // Ownership passes to the untyped info pointer; from here on closeAlsa is what deletes the
    // record.
    mixer->info = record.release();
    mixer->operations.close = &closeAlsa;
    mixer->operations.mixerCount = [](DeviceMixer*) { return 1; };
    mixer->operations.mixerName = [](DeviceMixer* m, int) { return alsa(m)->control.c_str(); };
    mixer->operations.inputSourceCount = [](DeviceMixer*) { return 1; };
    mixer->operations.inputSourceName = [](DeviceMixer* m, int) { return alsa(m)->element.c_str(); };
    mixer->operations.getInputVolume = [](DeviceMixer* m) { return readCapture(alsa(m)); };
    mixer->operations.setInputVolume = [](DeviceMixer* m, float v) { writeCapture(alsa(m), v); };
    mixer->operations.setVolumeCallback = &watchAlsa;
    return mixer;
}

} // namespace DeviceMixerDetail

std::string mixerControlName(const std::wstring& endpointId)
{
    std::string id = QString::fromStdWString(endpointId).toStdString();
    // "hw:1,0" and "plughw:1,0" name a device of card 1, whose mixer is "hw:1".
    for (const char* prefix : {"hw:", "plughw:"}) {
        // Matches at the start of the string only, so "plughw:1,0" is not taken for an "hw:" name
        // although it contains one.
        if (id.rfind(prefix, 0) == 0) {
            const std::string card = id.substr(std::string(prefix).size());
            // "plughw:2,3" leaves "2,3" and gives "hw:2". Without a comma find answers npos and
            // the whole rest is kept, so "hw:1" stays "hw:1".
            return "hw:" + card.substr(0, card.find(','));
        }
    }
    // Plug-in names pass through unchanged, as does an empty string, which openAlsa refuses.
    return id;
}

DeviceMixer* openDeviceMixer(int apiCode, const std::wstring& endpointId)
{
    if (apiCode != kMixerApiAlsa)
        return nullptr;
    DeviceMixer* mixer = DeviceMixerDetail::openAlsa(endpointId);
    if (!mixer)
        return nullptr;
    // Entries the implementation left out keep the defaults.
    const DeviceMixer::Operations defaults = DeviceMixerDetail::defaultOperations();
    // Replaces null entries only, so what openAlsa has set stays. An operation added to the table
    // needs either an entry there or a line below, or it stays null.
    auto fill = [](auto& entry, auto fallback) {
        if (!entry)
            entry = fallback;
    };
    DeviceMixer::Operations& o = mixer->operations;
    fill(o.getMasterVolume, defaults.getMasterVolume);
    fill(o.setMasterVolume, defaults.setMasterVolume);
    fill(o.supportsPcmOutputVolume, defaults.supportsPcmOutputVolume);
    fill(o.getPcmOutputVolume, defaults.getPcmOutputVolume);
    fill(o.setPcmOutputVolume, defaults.setPcmOutputVolume);
    fill(o.outputVolumeCount, defaults.outputVolumeCount);
    fill(o.outputVolumeName, defaults.outputVolumeName);
    fill(o.getOutputVolume, defaults.getOutputVolume);
    fill(o.setOutputVolume, defaults.setOutputVolume);
    fill(o.getCurrentInputSource, defaults.getCurrentInputSource);
    fill(o.setCurrentInputSource, defaults.setCurrentInputSource);
    fill(o.supportsOutputBalance, defaults.supportsOutputBalance);
    fill(o.getOutputBalance, defaults.getOutputBalance);
    fill(o.setOutputBalance, defaults.setOutputBalance);
    fill(o.supportsPlaythrough, defaults.supportsPlaythrough);
    fill(o.getPlaythrough, defaults.getPlaythrough);
    fill(o.setPlaythrough, defaults.setPlaythrough);
    return mixer;
}

void closeDeviceMixer(DeviceMixer* mixer)
{
    if (!DeviceMixerDetail::live(mixer))
        return;
    // Runs while the mixer still exists, because the implementation reaches its record through it.
    mixer->operations.close(mixer);
    mixer->tag = 0;
    delete mixer;
}

float getMixerInputVolume(DeviceMixer* mixer)
{
    return DeviceMixerDetail::live(mixer) ? mixer->operations.getInputVolume(mixer) : 0.0f;
}

void setMixerInputVolume(DeviceMixer* mixer, float volume)
{
    if (DeviceMixerDetail::live(mixer))
        mixer->operations.setInputVolume(mixer, volume);
}

bool setMixerVolumeCallback(DeviceMixer* mixer, PxVolumeCallbackFunction function, void* userData, bool input)
{
    // True only for a live mixer whose implementation accepted the watch; for ALSA that means the
    // notifiers are in place.
    return DeviceMixerDetail::live(mixer) && mixer->operations.setVolumeCallback(mixer, function, userData, input);
}
