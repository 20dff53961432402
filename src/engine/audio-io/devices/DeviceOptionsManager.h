// Device lists and every device-related setting (settings element "DeviceOptions"): selected
// input, outputs and MIDI ports remembered by name, the recording format, latencies, the back
// end, volumes and the folder of temporary recordings. GUI thread only.
#pragma once

#include "engine/store/audio/AudioFormat.h"
#include "engine/store/storage/RecordingInputOptions.h"
#include "foundation/LoadableFromXML.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class DeviceInfo;
class RecorderBase;
class RtAudio;

// What the engine, recorders and players ask of the device options.
class DeviceOptionsManagerBase : public RecordingInputOptions
{
public:
    // Stored channels of the input channel format.
    virtual int inputChannelCount() const = 0;
    virtual int inputFirstChannel() const = 0;
    // The selected devices, null when the index is out of range. Owned by the options.
    virtual const DeviceInfo* inputDevice() const = 0;
    virtual const DeviceInfo* outputDevice() const = 0;
    virtual int outputDeviceCount() const = 0;
    // For selector 1 the signal-output device, else the output device: its PortAudio index (and
    // its host API through hostApi when given), or -1 when out of range or not a PortAudio device.
    virtual int portAudioOutputDevice(int* hostApi, int selector) const = 0;
};

class DeviceOptionsManager : public LoadableFromXML, public DeviceOptionsManagerBase
{
public:
    // Names of the ports of the MIDI scanners, set by the MIDI layer at start-up (none until then).
    using PortNameLister = std::vector<std::wstring> (*)();
    static void setMidiPortListers(PortNameLister outputs, PortNameLister inputs);

    DeviceOptionsManager();
    ~DeviceOptionsManager() override;
    DeviceOptionsManager(const DeviceOptionsManager&) = delete;
    DeviceOptionsManager& operator=(const DeviceOptionsManager&) = delete;

    // LoadableFromXML
    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;
    std::wstring elementName() const override { return L"DeviceOptions"; }

    // DeviceOptionsManagerBase
    bool isToneGeneratorInput() const override;
    ChannelFormat inputChannelFormat() const override { return m_inputChannelFormat; }
    BitDepthType inputBitDepthType() const override { return m_inputBitDepthType; }
    int inputSamplingRate() const override { return m_inputSamplingRate; }
    int inputChannelCount() const override;
    int inputFirstChannel() const override { return m_inputFirstChannel; }
    const DeviceInfo* inputDevice() const override;
    const DeviceInfo* outputDevice() const override;
    int outputDeviceCount() const override { return static_cast<int>(m_outputDevices.size()); }
    int portAudioOutputDevice(int* hostApi, int selector) const override;

    // Enumeration. Rebuilds every list; reinitialize restarts PortAudio, which reads the
    // system's device list only when it is initialised.
    void enumerateDevices(bool reinitialize);
    // The fingerprint of PortAudio's device list as this process sees it: the digest in device
    // order (returned) and the one of the sorted list.
    std::wstring deviceListDigests(std::wstring& sortedDigest) const;
    void rescanDevices();
    // The program's start lists the devices on a worker, in a manager of its own made with this
    // one's settings (device lists, PortAudio and the MIDI ports belong to that thread meanwhile):
    // this takes its lists and the answers it kept, and finds the remembered devices in them, as
    // rescanDevices would. GUI thread.
    void takeScan(DeviceOptionsManager& scanned);
    // While kept, what the devices answered to format questions (ensureWorkingInputFormat,
    // playableOutputRate) is remembered and asked again only when not known: the set-up after a
    // scan asks the same questions as the scan did, and must not wait on the audio server twice.
    // Ending it forgets the answers (a device may answer otherwise later).
    void keepDeviceAnswers(bool keep);
    // Whether the MIDI ports offered now differ from the lists (their fixed first entries aside):
    // ports come and go without a sound-card event (JACK clients, ALSA sequencer clients).
    bool midiPortsChanged() const;
    // Reads the MIDI port lists anew and finds the chosen ports again by name.
    void rescanMidiPorts();

    // Device lists (owned here).
    const std::vector<std::unique_ptr<DeviceInfo>>& inputDevices() const { return m_inputDevices; }
    const std::vector<std::unique_ptr<DeviceInfo>>& outputDevices() const { return m_outputDevices; }
    const std::vector<std::wstring>& midiOutDevices() const { return m_midiOutDevices; }
    const std::vector<std::wstring>& midiInDevices() const { return m_midiInDevices; }

    // Selections.
    QString inputDeviceName() const;
    int selectedInputIndex() const;
    int inputPortAudioIndex() const;
    void selectInputDevice(int index);
    bool selectInputDeviceByName(const QString& name);
    void selectOutputDevice(int index);
    void selectSignalOutDevice(int index);
    void selectMidiOutDevice(int index);
    void selectMidiInDevice(int index);
    const QString& rememberedInputName() const { return m_inputDeviceName; }
    const QString& rememberedOutputName() const { return m_outputDeviceName; }
    const QString& rememberedSignalOutName() const { return m_signalOutDeviceName; }
    const std::wstring& rememberedMidiOutName() const { return m_midiOutDeviceName; }
    const std::wstring& rememberedMidiInName() const { return m_midiInDeviceName; }
    int selectedOutputIndex() const { return m_selectedOutputIndex; }
    int selectedSignalOutIndex() const { return m_selectedSignalOutIndex; }
    int selectedMidiOutIndex() const { return m_selectedMidiOutIndex; }
    int selectedMidiInIndex() const { return m_selectedMidiInIndex; }

    // Re-finding remembered devices by exact name after a rescan or a selection change.
    bool refindInputDevice();
    void refindOutputDevice();
    void refindSignalOutDevice();
    void refindMidiOutDevice();
    void refindMidiInDevice();

    // Options.
    int backend() const { return m_backend; }
    void setBackend(int backend) { m_backend = backend; }
    bool directSoundEnabled() const { return m_enableDirectSound; }
    bool wasapiLoopbackEnabled() const { return m_enableWasapiLoopback; }
    void setWasapiLoopbackEnabled(bool enabled) { m_enableWasapiLoopback = enabled; }
    bool asioEnabled() const { return m_enableAsio; }
    void setAsioEnabled(bool enabled) { m_enableAsio = enabled; }
    bool toneGeneratorInputEnabled() const { return m_toneGeneratorEnabled; }
    void setInputSamplingRate(int rate) { m_inputSamplingRate = rate; }
    void setInputChannelFormat(ChannelFormat format) { m_inputChannelFormat = format; }
    void setInputBitDepthType(BitDepthType type) { m_inputBitDepthType = type; }
    // The first channel (from 0) recorded from a device with more channels than are stored.
    void setInputFirstChannel(int channel) { m_inputFirstChannel = channel; }
    int inputBuffers() const { return m_inputBuffers; }
    int inputLatencyMs() const { return m_inputLatency; }
    int outputLatencyMs() const { return m_outputLatency; }
    int waveGeneratorSamplingRate() const { return m_waveGeneratorSamplingRate; }
    // The rate the tone generator plays at: its own setting, unless chooseToneGeneratorOutputRate
    // found that the output device cannot open it.
    int toneGeneratorOutputRate() const
    {
        return m_toneGeneratorOutputRate > 0 ? m_toneGeneratorOutputRate : m_waveGeneratorSamplingRate;
    }
    // Asks the output device whether it plays the generator's rate and, where it does not (a JACK
    // server, or ALSA's JACK plug-in, runs at its own rate only), takes the device's own rate, so
    // that the tone is heard rather than failing to open. Call before the tone starts.
    int chooseToneGeneratorOutputRate();
    // GUI thread. The rate the selected output opens for sound of this rate and channel count:
    // the rate itself where the device plays it, else the device's own rate (a JACK server's),
    // to which the sound must be converted. The rate itself when no output is known.
    int playableOutputRate(int rate, int channels);
    int waveGeneratorLatencyMs() const { return m_waveGeneratorLatency; }
    void setInputLatencyMs(int ms) { m_inputLatency = ms; }
    void setOutputLatencyMs(int ms) { m_outputLatency = ms; }
    void setWaveGeneratorLatencyMs(int ms) { m_waveGeneratorLatency = ms; }
    int midiVelocity() const { return m_midiVelocity; }
    void setMidiVelocity(int velocity) { m_midiVelocity = velocity; }
    float midiVelocityFraction() const;
    int midiOutInstrument() const { return m_midiOutInstrument; }
    void setMidiOutInstrument(int instrument) { m_midiOutInstrument = instrument; }
    int tonePlayerInstrument() const { return m_tonePlayerInstrument; }
    void setTonePlayerInstrument(int instrument) { m_tonePlayerInstrument = instrument; }
    float playbackVolume() const { return m_playbackVolume; }
    void setPlaybackVolume(float volume) { m_playbackVolume = volume; }
    // (11^v - 1) / 10: 0 -> 0, 1 -> 1, 0.5 -> about 0.232.
    float playbackGain() const;

    // Supported formats of the selected input (probe results) and positions in them.
    const std::vector<int>& supportedSamplingRates() const;
    const std::vector<ChannelFormat>& supportedChannelFormats() const;
    const std::vector<BitDepthType>& supportedBitDepthTypes() const;
    void setInputSamplingRateByIndex(int index);
    void setWaveGeneratorRateByIndex(int index);
    // The generator window's rate list offers any positive rate (the stored one may be unlisted).
    void setWaveGeneratorSamplingRate(int rate)
    {
        if (rate > 0)
            m_waveGeneratorSamplingRate = rate;
        m_toneGeneratorOutputRate = 0;
    }
    int samplingRateIndex() const;
    int channelFormatIndex() const;
    int bitDepthIndex() const;
    int waveGeneratorRateIndex() const;
    bool isSampleRateSupported(int rate) const;
    bool isChannelFormatSupported(ChannelFormat format) const;
    void outputDeviceNames(QStringList& list) const;

    // Asks the recorder which rates and channel layouts the selected input accepts.
    void probeInputFormats(RecorderBase& recorder);
    // The probe opens a stream for every candidate rate and layout (a second and more on some
    // servers): probe runs it the first time the lists above are read, on the reading thread. A
    // later call or a direct probe replaces it. GUI thread.
    void deferInputFormatProbe(std::function<void()> probe);
    bool inputFormatProbePending() const { return static_cast<bool>(m_deferredProbe); }
    // Moves the input rate (and, when needed, the channel layout) to one the device accepts.
    void ensureWorkingInputFormat(RecorderBase& recorder);
    // One message-level log entry listing every device.
    void writeDeviceReport() const;

    // Folder of temporary recordings, with a trailing separator.
    const std::wstring& recordingTempFolder() const { return m_recordingTempFolder; }
    // False, keeping the folder in force, for an empty path, one inside the program's or the
    // system's program folder, or one that is not writable.
    bool setRecordingTempFolder(const std::wstring& path);
    // The folder above followed by "kelmar-qmwp-Temp/".
    std::wstring recordingTempPath() const;

    // 11025 ... 192000, ascending.
    static const std::vector<int>& standardSamplingRates();

private:
    // Enumeration steps.
    void enumerateInputDevicesPortAudio();
    void enumerateOutputDevicesPortAudio();
    void enumeratePortAudioLoopbackDevices();
    // api: an RtAudio::Api value; the API behind "enableASIO" only when that is on.
    void enumerateRtAudioDevices(int api, bool inputs, bool outputs);
    void appendRtAudioReport(QString& report) const;
    void rebuildMidiLists();
    std::vector<int> candidateRates() const;
    bool inputFormatSupported(RecorderBase& recorder, const RecordingFormat& format);
    int askPlayableOutputRate(int index, int hostApi, int deviceRate, int rate, int channels);
    void runDeferredProbe() const;
    bool acceptsRecordingTempFolder(const std::wstring& path) const;

    // The table of the stored attributes.
    friend struct DeviceOptionsXml;

    int m_backend = 0; // PortAudio
    bool m_enableDirectSound = false;
    bool m_enableWasapiLoopback = true;
    bool m_enableAsio = false;
    bool m_toneGeneratorEnabled = true;
    std::vector<std::unique_ptr<DeviceInfo>> m_inputDevices;
    QString m_inputDeviceName;
    int m_selectedInputIndex = 0;
    int m_inputFirstChannel = 0;
    int m_inputSamplingRate = 44100;
    std::vector<int> m_supportedSamplingRates;
    std::vector<ChannelFormat> m_supportedChannelFormats;
    std::vector<BitDepthType> m_supportedBitDepthTypes;
    mutable std::function<void()> m_deferredProbe;
    BitDepthType m_inputBitDepthType = BitDepthType::Int16;
    ChannelFormat m_inputChannelFormat = ChannelFormat::Mono;
    int m_inputBuffers = 4;
    int m_inputLatency = 80;
    std::vector<std::unique_ptr<DeviceInfo>> m_outputDevices;
    QString m_outputDeviceName;
    int m_selectedOutputIndex = 0;
    int m_outputLatency = 100;
    QString m_signalOutDeviceName;
    int m_selectedSignalOutIndex = 0;
    std::vector<std::wstring> m_midiOutDevices;
    std::wstring m_midiOutDeviceName;
    int m_selectedMidiOutIndex = 0;
    std::vector<std::wstring> m_midiInDevices;
    std::wstring m_midiInDeviceName;
    int m_selectedMidiInIndex = 0;
    int m_midiOutInstrument = 0;
    int m_tonePlayerInstrument = 92;
    int m_waveGeneratorSamplingRate = 44100;
    int m_toneGeneratorOutputRate = 0; // 0: the setting
    int m_waveGeneratorLatency = 80;
    int m_midiVelocity = 100;
    float m_playbackVolume = 1.0f;
    std::wstring m_recordingTempFolder;
    // RtAudio API -> the shared instance the enumeration and the report use; mutable because the
    // report fetches it.
    mutable std::map<int, std::shared_ptr<RtAudio>> m_rtAudioHolders;
    // See keepDeviceAnswers: keyed by the device's name and the format asked about.
    bool m_keepAnswers = false;
    std::map<QString, bool> m_inputFormatAnswers;
    std::map<QString, int> m_outputRateAnswers;
};

// The system's default device, where a remembered device that is gone falls back to: the JACK
// server's ports while a server runs (no ALSA plug-in between the streams and the server), else
// ALSA's default device.
inline constexpr const char* kJackDeviceName = "JACK Audio Connection Kit: system";
inline constexpr const char* kDefaultDeviceName = "ALSA: default";
// Position of the device remembered by name: the exact name, else the same ALSA hardware device
// under other card and device numbers ("... (hw:1,0)" for "... (hw:2,0)"); -1 when none.
int findRememberedDevice(const std::vector<std::unique_ptr<DeviceInfo>>& devices, const QString& name);
// Position of the default device (the JACK server's, else ALSA's), -1 when neither is listed.
int defaultDeviceIndex(const std::vector<std::unique_ptr<DeviceInfo>>& devices);
// Position of the first device whose hostApi is 0 (the tone generator), -1 when none.
int toneGeneratorDeviceIndex(const std::vector<std::unique_ptr<DeviceInfo>>& devices);
