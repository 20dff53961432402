// Filling the device lists of DeviceOptionsManager from PortAudio (RtAudio: RtAudioEnumeration.cpp).
#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/devices/PortAudioSystem.h"
#include "engine/audio-io/devices/RtAudioSystem.h"

#include "foundation/Log.h"

#include <QRegularExpression>

#include <algorithm>

#include <portaudio.h>

namespace DeviceEnumerationDetail {

// Both listers stay null until setMidiPortListers is called; until then the MIDI lists hold their
// fixed entries only.
DeviceOptionsManager::PortNameLister midiOutputLister = nullptr;
DeviceOptionsManager::PortNameLister midiInputLister = nullptr;

// The host APIs listed on this platform. PortAudio's Linux host APIs take the place of the
// DirectSound and WASAPI filters of the Windows program.
bool isListedHostApi(PaHostApiTypeId type)
{
    return type == paALSA || type == paJACK;
}

int apiFamilyOf(PaHostApiTypeId type)
{
    return type == paALSA ? ApiFamilyAlsa : ApiFamilyOther;
}

// The ALSA device string of a PortAudio ALSA device: "hw:1,0" from "Card: Device (hw:1,0)", or
// the name itself for plug-in devices such as "default" or "pulse".
std::wstring alsaDeviceString(const QString& deviceName)
{
    // Anchored at the end, so that only a closing "(hw:N,M)" counts and parentheses earlier in the
    // name are ignored. The capture leaves out the parentheses themselves.
    static const QRegularExpression hw(QStringLiteral("\\((hw:\\d+,\\d+)\\)\\s*$"));
    const QRegularExpressionMatch match = hw.match(deviceName);
    return (match.hasMatch() ? match.captured(1) : deviceName).toStdWString();
}

// Builds the record for one PortAudio device, used for the input and the output list alike. The
// index is PortAudio's own and holds only as long as PortAudio stays initialised; the name is what
// identifies the device across rescans.
std::unique_ptr<DeviceInfoPortAudio> makePortAudioDevice(int index, const PaDeviceInfo& info,
                                                         const PaHostApiInfo& api)
{
    auto device = std::make_unique<DeviceInfoPortAudio>();
    const QString deviceName = QString::fromUtf8(info.name ? info.name : "");
    // Devices of both host APIs share one list; the host API's own name keeps names unique and
    // stable, whichever APIs are present at the next rescan.
    device->name = QString::fromUtf8(api.name ? api.name : "") + QStringLiteral(": ") + deviceName;
    device->hostApi = api.type;
    device->apiFamily = apiFamilyOf(api.type);
    device->backend = AudioBackendPortAudio;
    device->deviceIndex = index;
    device->defaultRate = static_cast<int>(info.defaultSampleRate);
    if (api.type == paALSA)
        device->endpointId = alsaDeviceString(deviceName);
    return device;
}

} // namespace DeviceEnumerationDetail

void DeviceOptionsManager::setMidiPortListers(PortNameLister outputs, PortNameLister inputs)
{
    DeviceEnumerationDetail::midiOutputLister = outputs;
    DeviceEnumerationDetail::midiInputLister = inputs;
}

// Rebuilds the audio and MIDI lists and then looks the selections up again. PortAudio comes first,
// because the enumeration below reads its device table, and the refind calls come last, because
// they need the finished lists.
void DeviceOptionsManager::enumerateDevices(bool reinitialize)
{
    logMessage("enumerateDevices");
    PortAudioSystem::ensureInitialized(reinitialize);

    // The lists own their records, so clearing them destroys the records; a DeviceInfo pointer
    // taken before this call must not be used afterwards.
    m_inputDevices.clear();
    m_outputDevices.clear();

    // This branch assembles the input list itself. It can't go through
    // enumerateInputDevicesPortAudio, which starts by clearing the list and would drop the RtAudio
    // entries.
    if (m_backend == AudioBackendRtAudio) {
        for (const int api : rtAudioEnumerableApis())
            enumerateRtAudioDevices(api, true, false);
        if (m_enableWasapiLoopback)
            enumeratePortAudioLoopbackDevices();
        if (m_toneGeneratorEnabled)
            m_inputDevices.push_back(std::make_unique<DeviceInfoSoundGenerator>(this));
        refindInputDevice();
    }
    if (m_backend == AudioBackendPortAudio)
        enumerateInputDevicesPortAudio();
    // Outputs come from PortAudio whichever back end is chosen for the inputs.
    enumerateOutputDevicesPortAudio();

    logDebug("enumerate midi devices");
    rebuildMidiLists();

    refindInputDevice();
    refindOutputDevice();
    refindMidiOutDevice();
    refindMidiInDevice();
    logDebug("finished enumerateDevices");
}

void DeviceOptionsManager::enumerateInputDevicesPortAudio()
{
    logMessage("enumerateInputDevicesPortAudio");
    m_inputDevices.clear();
    // PortAudio must be initialised before it is asked for devices; otherwise the count is taken
    // as 0. A negative count is an error code, and the loop then does not run.
    const int count = PortAudioSystem::isInitialized() ? Pa_GetDeviceCount() : 0;
    if (count < 0)
        logPrintf(LogError, "Pa_GetDeviceCount returned %s", Pa_GetErrorText(count));
    for (int index = 0; index < count; ++index) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
        // A device with both inputs and outputs passes this test and the matching one for outputs,
        // so it gets a separate record in each list.
        if (!info || info->maxInputChannels <= 0)
            continue;
        const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
        if (!api || !DeviceEnumerationDetail::isListedHostApi(api->type))
            continue;
        m_inputDevices.push_back(DeviceEnumerationDetail::makePortAudioDevice(index, *info, *api));
    }
    enumeratePortAudioLoopbackDevices();
    if (m_enableAsio)
        enumerateRtAudioDevices(rtAudioAsioApi(), true, false);
    if (m_toneGeneratorEnabled)
        m_inputDevices.push_back(std::make_unique<DeviceInfoSoundGenerator>(this));
    refindInputDevice();
}

void DeviceOptionsManager::enumeratePortAudioLoopbackDevices()
{
    if (!m_enableWasapiLoopback)
        return;
    // Loopback capture is a WASAPI facility; PortAudio's Linux host APIs mark no device as one.
    logMessage("enumeratePortAudioLoopbackDevices");
}

void DeviceOptionsManager::enumerateOutputDevicesPortAudio()
{
    logMessage("enumerateOutputDevicesPortAudio");
    // Cleared here as well, so that the method gives a complete list when it is run without
    // enumerateDevices.
    m_outputDevices.clear();
    const int count = PortAudioSystem::isInitialized() ? Pa_GetDeviceCount() : 0;
    for (int index = 0; index < count; ++index) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
        if (!info || info->maxOutputChannels <= 0)
            continue;
        const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
        if (!api || !DeviceEnumerationDetail::isListedHostApi(api->type))
            continue;
        m_outputDevices.push_back(DeviceEnumerationDetail::makePortAudioDevice(index, *info, *api));
    }
    refindOutputDevice();
    refindSignalOutDevice();
}

// Writes the fixed entries first and the ports after them. midiPortsChanged skips exactly two
// output entries and one input entry, so a fixed entry added or removed here needs the same change
// there.
void DeviceOptionsManager::rebuildMidiLists()
{
    m_midiOutDevices.clear();
    m_midiOutDevices.push_back(deviceUiString(94).toStdWString());
    m_midiOutDevices.push_back(deviceUiString(213).toStdWString());
    if (DeviceEnumerationDetail::midiOutputLister) {
        for (std::wstring& name : DeviceEnumerationDetail::midiOutputLister())
            m_midiOutDevices.push_back(std::move(name));
    }
    // An output that was never chosen gets the text of the second fixed entry, so that the name
    // matches an item of the list.
    if (m_midiOutDeviceName.empty())
        m_midiOutDeviceName = deviceUiString(213).toStdWString();

    m_midiInDevices.clear();
    m_midiInDevices.push_back(deviceUiString(93).toStdWString());
    if (DeviceEnumerationDetail::midiInputLister) {
        for (std::wstring& name : DeviceEnumerationDetail::midiInputLister())
            m_midiInDevices.push_back(std::move(name));
    }
}

bool DeviceOptionsManager::midiPortsChanged() const
{
    // The lists start with fixed entries: "no MIDI output" and the synthesizer, "no MIDI input".
    const auto differs = [](PortNameLister lister, const std::vector<std::wstring>& list, std::size_t fixed) {
        // A missing lister counts as having no ports, so a list of fixed entries alone compares as
        // unchanged.
        const std::vector<std::wstring> ports = lister ? lister() : std::vector<std::wstring>{};
        // The size test comes first because the start iterator would otherwise lie beyond the end
        // of a list not yet built; such a list counts as changed. The four-iterator form of equal
        // also compares lengths: with two fixed entries and port A listed, a lister that now
        // answers A and B differs. A changed order differs too.
        return list.size() < fixed || !std::equal(ports.begin(), ports.end(), list.begin() + std::ptrdiff_t(fixed),
                                                  list.end());
    };
    return differs(DeviceEnumerationDetail::midiOutputLister, m_midiOutDevices, 2) ||
           differs(DeviceEnumerationDetail::midiInputLister, m_midiInDevices, 1);
}

// Refreshes the MIDI side only; the audio device lists and their records are left alone.
void DeviceOptionsManager::rescanMidiPorts()
{
    rebuildMidiLists();
    refindMidiOutDevice();
    refindMidiInDevice();
}

// Answers the requested rate if the selected output can play it, otherwise the output's default
// rate. Answers can be kept per device name, rate and channel count, so that PortAudio is not
// asked again.
int DeviceOptionsManager::playableOutputRate(int rate, int channels)
{
    const DeviceInfo* output = outputDevice();
    int hostApi = 0;
    const int index = portAudioOutputDevice(&hostApi, 0);
    // Nothing needs asking without a usable output, with an unknown default rate, with a request
    // that already is the default rate, or with a rate that is not positive. The request then goes
    // back unchanged.
    if (!output || index < 0 || output->defaultRate <= 0 || output->defaultRate == rate || rate <= 0)
        return rate;
    // For example "ALSA: default|44100|2". The name is used rather than the device index, which
    // may belong to another device after PortAudio is reinitialised.
    const QString key = QStringLiteral("%1|%2|%3").arg(output->name).arg(rate).arg(channels);
    if (m_keepAnswers) {
        if (const auto known = m_outputRateAnswers.find(key); known != m_outputRateAnswers.end())
            return known->second;
    }
    const int playable = askPlayableOutputRate(index, hostApi, output->defaultRate, rate, channels);
    if (m_keepAnswers)
        m_outputRateAnswers.emplace(key, playable);
    return playable;
}

int DeviceOptionsManager::askPlayableOutputRate(int index, int hostApi, int deviceRate, int rate, int channels)
{
    PortAudioSystem::ensureInitialized(false);
    const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
    if (!info)
        return rate;
    // A JACK server plays its own rate only, whatever the format query answers.
    if (hostApi == paJACK)
        return deviceRate;
    PaStreamParameters parameters{};
    parameters.device = index;
    // A stream needs at least one channel, so 0 or less is asked as mono.
    parameters.channelCount = std::max(channels, 1);
    parameters.sampleFormat = paFloat32;
    parameters.suggestedLatency = info->defaultHighOutputLatency;
    // The null input parameters ask about an output-only stream. If a 48000 Hz device refuses
    // 44100, the answer is 48000; that fallback is not itself queried.
    return Pa_IsFormatSupported(nullptr, &parameters, rate) == paFormatIsSupported ? rate : deviceRate;
}

int DeviceOptionsManager::chooseToneGeneratorOutputRate()
{
    // Kept to tell a new substitute rate from a repeated one. With 44100 wanted and only 48000
    // playable, the first call goes from 0 to 48000 and logs; the second finds 48000 already there
    // and stays silent. Once the wanted rate plays, the member stays 0, so a later fallback is
    // logged again.
    const int before = m_toneGeneratorOutputRate;
    m_toneGeneratorOutputRate = 0;
    const int rate = playableOutputRate(m_waveGeneratorSamplingRate, 1);
    if (rate != m_waveGeneratorSamplingRate) {
        m_toneGeneratorOutputRate = rate;
        // Said once per change: the choice is made again before every tone and take.
        if (rate != before)
            logMessage(QStringLiteral("The output plays no %1 Hz: the tone generator plays at %2 Hz")
                       .arg(m_waveGeneratorSamplingRate)
                       .arg(m_toneGeneratorOutputRate));
    }
    return toneGeneratorOutputRate();
}
