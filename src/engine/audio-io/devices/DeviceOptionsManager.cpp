/*
 * Keeps the lists of sound and MIDI devices together with the user's choice in each, and works out
 * which recording formats the chosen input takes. A choice is held as a name and a position: the
 * name outlives a rescan, and the refind methods turn it back into a position, so they have to run
 * after the lists change. Supported formats come from a probe that asks the recorder; it can be
 * deferred, and then the first reader of the results sets it off. A scan made in a second manager
 * is moved in whole, with the answers it kept. The last part decides which folder may hold
 * temporary recordings.
 */
#include "engine/audio-io/devices/DeviceOptionsManager.h"

#include "engine/audio-io/devices/AudioDeviceListFingerprint.h"

#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/playback/PlayerBase.h"

#include "foundation/IO.h"
#include "foundation/Log.h"
#include "foundation/StringTable.h"
#include "machine/SystemInfoReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <utility>

// ---- DeviceInfo -------------------------------------------------------------------------------

QString backendName(int backend)
{
    // A value without a case here, such as the tone generator's back end, gives an empty string.
    switch (backend) {
    case AudioBackendPortAudio: return QStringLiteral("PortAudio");
    case AudioBackendRtAudio: return QStringLiteral("RtAudio");
    case AudioBackendQt: return QStringLiteral("Qt");
    default: return QString();
    }
}

QString deviceUiString(unsigned id)
{
    // Without a string table the few texts needed here come from the switch below, so device
    // entries can be named before, or without, a loaded table. Other ids then give an empty
    // string.
    if (StringTable::instance())
        return uiString(id);
    switch (id) {
    case 93: return QStringLiteral("no MIDI input");
    case 94: return QStringLiteral("no MIDI output");
    case 185: return QStringLiteral("Tone Generator");
    case 213: return QStringLiteral("Internal software synthesizer");
    default: return QString();
    }
}

DeviceInfo::~DeviceInfo() = default;

int DeviceInfo::defaultSamplingRate() const
{
    return defaultRate;
}

DeviceInfoSoundGenerator::DeviceInfoSoundGenerator(const DeviceOptionsManager* ownerArg)
    : owner(ownerArg)
{
    name = deviceUiString(185);
    // Host API 0 is the mark of the tone generator: isToneGeneratorInput and
    // toneGeneratorDeviceIndex test this value and not the type, so an entry for a real device
    // must not carry it.
    hostApi = 0;
    apiFamily = ApiFamilyOther;
    backend = AudioBackendToneGenerator;
}

int DeviceInfoSoundGenerator::defaultSamplingRate() const
{
    // Read from the owner on every call, so a change of the generator's rate shows without
    // rebuilding the list. The owner must outlive this entry. Without an owner the result is 0,
    // which candidateRates takes as "no rate known".
    return owner ? owner->toneGeneratorOutputRate() : 0;
}

// ---- DeviceOptionsManager ---------------------------------------------------------------------

namespace DeviceOptionsDetail {

// Turns any index into a device or null, so callers may pass a stale position or one into an empty
// list. The pointer belongs to the list and dies when the list is rebuilt or replaced.
const DeviceInfo* deviceAt(const std::vector<std::unique_ptr<DeviceInfo>>& list, int index)
{
    if (index < 0 || index >= static_cast<int>(list.size()))
        return nullptr;
    return list[static_cast<size_t>(index)].get();
}

int indexOfName(const std::vector<std::unique_ptr<DeviceInfo>>& list, const QString& name)
{
    return findRememberedDevice(list, name);
}

// A device that is missing falls back to the system's default device, else the first one.
int fallbackIndex(const std::vector<std::unique_ptr<DeviceInfo>>& list)
{
    // defaultDeviceIndex gives -1 when no default is listed, which becomes 0 here. An empty list
    // gives 0 as well, so the result still has to be checked against the list's size before use.
    return std::max(defaultDeviceIndex(list), 0);
}

// "USB Audio: - (hw:2,0)" without its card and device numbers, which change when cards are
// renumbered (a USB interface plugged in elsewhere, another card added).
QString withoutHardwareIndex(const QString& name)
{
    // Anchored at the end, so only a closing "(hw:card,device)" goes, together with the spaces
    // around it: "USB Audio: - (hw:2,0)" becomes "USB Audio: -". Built once, as it is applied to
    // device after device in a search.
    static const QRegularExpression hw(QStringLiteral("\\s*\\(hw:\\d+,\\d+\\)\\s*$"));
    QString stripped = name;
    stripped.remove(hw);
    return stripped;
}

int portAudioIndexOf(const DeviceInfo* device, int* hostApi)
{
    // The cast also yields null for a null device, so callers need no check of their own. hostApi
    // is written only on success; after -1 it still holds what the caller put there.
    const auto* portAudio = dynamic_cast<const DeviceInfoPortAudio*>(device);
    if (!portAudio || portAudio->backend != AudioBackendPortAudio)
        return -1;
    if (hostApi)
        *hostApi = portAudio->hostApi;
    return portAudio->deviceIndex;
}

template <typename T>
int positionIn(const std::vector<T>& list, const T& value)
{
    // A missing value gives 0, the same as a match in first place, so that a selection list has
    // something to show. Whoever needs to tell the two apart must search the list itself, as
    // isSampleRateSupported does.
    const auto it = std::find(list.begin(), list.end(), value);
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

} // namespace DeviceOptionsDetail

DeviceOptionsManager::DeviceOptionsManager()
    : m_recordingTempFolder(IO::tempFolder())
{
}

// Defined here, where DeviceInfo is a complete type: the header only declares it, and the lists of
// unique_ptr need the full type to delete their entries.
DeviceOptionsManager::~DeviceOptionsManager() = default;

const std::vector<int>& DeviceOptionsManager::standardSamplingRates()
{
    // The order matters to others: waveGeneratorRateIndex and setWaveGeneratorRateByIndex use
    // positions in this list, and ensureWorkingInputFormat relies on it being ascending.
    static const std::vector<int> rates{11025, 22050, 44100, 48000, 88200, 96000, 176400, 192000};
    return rates;
}

std::wstring DeviceOptionsManager::deviceListDigests(std::wstring& sortedDigest) const
{
    const AudioDeviceListFingerprint fingerprint;
    // Hexadecimal digits: widening byte by byte is exact.
    sortedDigest.assign(fingerprint.sortedDigest.begin(), fingerprint.sortedDigest.end());
    return std::wstring(fingerprint.unsortedDigest.begin(), fingerprint.unsortedDigest.end());
}

bool DeviceOptionsManager::isToneGeneratorInput() const
{
    const DeviceInfo* device = DeviceOptionsDetail::deviceAt(m_inputDevices, m_selectedInputIndex);
    return device && device->hostApi == 0;
}

int DeviceOptionsManager::inputChannelCount() const
{
    return channelCountForFormat(m_inputChannelFormat);
}

const DeviceInfo* DeviceOptionsManager::inputDevice() const
{
    return DeviceOptionsDetail::deviceAt(m_inputDevices, m_selectedInputIndex);
}

const DeviceInfo* DeviceOptionsManager::outputDevice() const
{
    return DeviceOptionsDetail::deviceAt(m_outputDevices, m_selectedOutputIndex);
}

int DeviceOptionsManager::portAudioOutputDevice(int* hostApi, int selector) const
{
    const int index = selector == 1 ? m_selectedSignalOutIndex : m_selectedOutputIndex;
    return DeviceOptionsDetail::portAudioIndexOf(DeviceOptionsDetail::deviceAt(m_outputDevices, index), hostApi);
}

void DeviceOptionsManager::rescanDevices()
{
    // Fills the lists without restarting PortAudio. The stored positions still refer to the old
    // lists until the refind calls below have run.
    enumerateDevices(false);
    refindInputDevice();
    refindOutputDevice();
    refindSignalOutDevice();
    refindMidiOutDevice();
    refindMidiInDevice();
}

// Leaves the scanned manager without its lists, so it is of no use afterwards except to be
// destroyed. Settings stay those of this manager, apart from the MIDI output name when none was
// set.
void DeviceOptionsManager::takeScan(DeviceOptionsManager& scanned)
{
    m_inputDevices = std::move(scanned.m_inputDevices);
    m_outputDevices = std::move(scanned.m_outputDevices);
    // The tone generator's entry reads its rate from the manager that lists it.
    for (std::unique_ptr<DeviceInfo>& device : m_inputDevices) {
        // The scanned entry points to the scanned manager, which may be gone soon; a new entry
        // pointing to this manager takes its place at the same position.
        if (dynamic_cast<DeviceInfoSoundGenerator*>(device.get()))
            device = std::make_unique<DeviceInfoSoundGenerator>(this);
    }
    m_midiOutDevices = std::move(scanned.m_midiOutDevices);
    m_midiInDevices = std::move(scanned.m_midiInDevices);
    // Has to come before refindMidiOutDevice below, which would otherwise put the name of its
    // fallback port in place of the empty one.
    if (m_midiOutDeviceName.empty())
        m_midiOutDeviceName = scanned.m_midiOutDeviceName;
    m_rtAudioHolders = std::move(scanned.m_rtAudioHolders);
    // The rate the scan chose for the tone generator (chosen again with the same answers, unlogged).
    m_toneGeneratorOutputRate = scanned.m_toneGeneratorOutputRate;
    // The flag travels with the answers: if it was on in the scan, inputFormatSupported goes on
    // using them here until keepDeviceAnswers(false) drops them.
    m_keepAnswers = scanned.m_keepAnswers;
    m_inputFormatAnswers = std::move(scanned.m_inputFormatAnswers);
    m_outputRateAnswers = std::move(scanned.m_outputRateAnswers);
    // Last, since the positions are looked up in the lists just moved in, by the names this
    // manager remembers.
    refindInputDevice();
    refindOutputDevice();
    refindSignalOutDevice();
    refindMidiOutDevice();
    refindMidiInDevice();
}

void DeviceOptionsManager::keepDeviceAnswers(bool keep)
{
    m_keepAnswers = keep;
    if (!keep) {
        m_inputFormatAnswers.clear();
        m_outputRateAnswers.clear();
    }
}

bool DeviceOptionsManager::inputFormatSupported(RecorderBase& recorder, const RecordingFormat& format)
{
    // When answers are not kept the recorder is asked each time, and nothing is stored.
    if (!m_keepAnswers)
        return recorder.isFormatSupported(format);
    // The input latency is part of the key besides the device and the format, so an answer given
    // at 80 ms is not reused after the latency is set to 100 ms.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(inputDeviceName())
                            .arg(format.sampleRate)
                            .arg(static_cast<int>(format.channelFormat))
                            .arg(static_cast<int>(format.bitDepthType))
                            .arg(m_inputLatency);
    const auto known = m_inputFormatAnswers.find(key);
    if (known != m_inputFormatAnswers.end())
        return known->second;
    const bool supported = recorder.isFormatSupported(format);
    // Refusals are stored too, so a rate the device turned down is not tried on it again while
    // answers are kept.
    m_inputFormatAnswers.emplace(key, supported);
    return supported;
}

QString DeviceOptionsManager::inputDeviceName() const
{
    const DeviceInfo* device = inputDevice();
    return device ? device->name : QString();
}

int DeviceOptionsManager::selectedInputIndex() const
{
    // Differs from the raw position when that is out of range, for instance with an empty list:
    // the caller then gets 0.
    return inputDevice() ? m_selectedInputIndex : 0;
}

int DeviceOptionsManager::inputPortAudioIndex() const
{
    return DeviceOptionsDetail::portAudioIndexOf(inputDevice(), nullptr);
}

void DeviceOptionsManager::selectInputDevice(int index)
{
    const DeviceInfo* device = DeviceOptionsDetail::deviceAt(m_inputDevices, index);
    // An index outside the list forgets the remembered input and goes to position 0, whereas the
    // output and MIDI selectors ignore such an index. The position is set directly, without a
    // search by name, so the very entry chosen is kept even if another has the same name.
    if (device) {
        m_inputDeviceName = device->name;
    } else {
        m_inputDeviceName.clear();
        index = 0;
    }
    m_selectedInputIndex = index;
}

bool DeviceOptionsManager::selectInputDeviceByName(const QString& name)
{
    // refindInputDevice moves the position to the fallback device even when it fails, so the
    // position has to be saved along with the name for the old choice to be restored.
    const QString previousName = m_inputDeviceName;
    const int previousIndex = m_selectedInputIndex;
    m_inputDeviceName = name;
    if (refindInputDevice())
        return true;
    m_inputDeviceName = previousName;
    m_selectedInputIndex = previousIndex;
    return false;
}

void DeviceOptionsManager::selectOutputDevice(int index)
{
    const DeviceInfo* device = DeviceOptionsDetail::deviceAt(m_outputDevices, index);
    if (!device)
        return;
    m_outputDeviceName = device->name;
    // The position comes from a search by the new name, so of two outputs with the same name the
    // first is selected.
    refindOutputDevice();
}

void DeviceOptionsManager::selectSignalOutDevice(int index)
{
    const DeviceInfo* device = DeviceOptionsDetail::deviceAt(m_outputDevices, index);
    if (!device)
        return;
    m_signalOutDeviceName = device->name;
    refindSignalOutDevice();
}

void DeviceOptionsManager::selectMidiOutDevice(int index)
{
    if (index < 0 || index >= static_cast<int>(m_midiOutDevices.size()))
        return;
    m_midiOutDeviceName = m_midiOutDevices[static_cast<size_t>(index)];
    refindMidiOutDevice();
}

void DeviceOptionsManager::selectMidiInDevice(int index)
{
    if (index < 0 || index >= static_cast<int>(m_midiInDevices.size()))
        return;
    m_midiInDeviceName = m_midiInDevices[static_cast<size_t>(index)];
    refindMidiInDevice();
}

bool DeviceOptionsManager::refindInputDevice()
{
    // The remembered name is left alone in both cases: a missing input is replaced by the fallback
    // only in position, and a later rescan can find it again. An empty name is never found and
    // gives the fallback and false.
    const int index = DeviceOptionsDetail::indexOfName(m_inputDevices, m_inputDeviceName);
    m_selectedInputIndex = index >= 0 ? index : DeviceOptionsDetail::fallbackIndex(m_inputDevices);
    return index >= 0;
}

void DeviceOptionsManager::refindOutputDevice()
{
    // A missing output falls back to the default device but keeps its name, so that it is found
    // again when it comes back.
    const int index = DeviceOptionsDetail::indexOfName(m_outputDevices, m_outputDeviceName);
    m_selectedOutputIndex = index >= 0 ? index : DeviceOptionsDetail::fallbackIndex(m_outputDevices);
}

void DeviceOptionsManager::refindSignalOutDevice()
{
    const int index = DeviceOptionsDetail::indexOfName(m_outputDevices, m_signalOutDeviceName);
    m_selectedSignalOutIndex = index >= 0 ? index : DeviceOptionsDetail::fallbackIndex(m_outputDevices);
    // With no outputs the position is 0 but there is no entry to read, and the remembered name
    // stays. Otherwise the name follows the device really selected, unlike the main output's,
    // which is kept while its device is missing.
    if (!m_outputDevices.empty()) {
        const QString& actual = m_outputDevices[static_cast<size_t>(m_selectedSignalOutIndex)]->name;
        if (actual != m_signalOutDeviceName)
            m_signalOutDeviceName = actual;
    }
}

void DeviceOptionsManager::refindMidiOutDevice()
{
    const auto it = std::find(m_midiOutDevices.begin(), m_midiOutDevices.end(), m_midiOutDeviceName);
    // MIDI ports match by exact name only. A missing output port falls back to position 1, a
    // missing input port, in refindMidiInDevice, to position 0.
    m_selectedMidiOutIndex = it == m_midiOutDevices.end() ? 1 : static_cast<int>(it - m_midiOutDevices.begin());
    // The fallback position 1 lies past the end of a list with fewer than two entries; the name is
    // then kept as it is.
    if (m_selectedMidiOutIndex < static_cast<int>(m_midiOutDevices.size())) {
        const std::wstring& actual = m_midiOutDevices[static_cast<size_t>(m_selectedMidiOutIndex)];
        if (actual != m_midiOutDeviceName)
            m_midiOutDeviceName = actual;
    }
}

void DeviceOptionsManager::refindMidiInDevice()
{
    const auto it = std::find(m_midiInDevices.begin(), m_midiInDevices.end(), m_midiInDeviceName);
    m_selectedMidiInIndex = it == m_midiInDevices.end() ? 0 : static_cast<int>(it - m_midiInDevices.begin());
    // As for the output port, the remembered name becomes that of the entry selected, so after a
    // fallback the missing port's name is no longer held.
    if (!m_midiInDevices.empty()) {
        const std::wstring& actual = m_midiInDevices[static_cast<size_t>(m_selectedMidiInIndex)];
        if (actual != m_midiInDeviceName)
            m_midiInDeviceName = actual;
    }
}

float DeviceOptionsManager::midiVelocityFraction() const
{
    // Maps the MIDI range 0 to 127 onto 0 to 1: the default velocity of 100 gives about 0.787.
    // Values outside the range are not clamped.
    return static_cast<float>(m_midiVelocity) / 127.0f;
}

float DeviceOptionsManager::playbackGain() const
{
    // Position v of a logarithmic scale from 1 to 11, less 1, divided by 10.
    return static_cast<float>((std::pow(11.0, static_cast<double>(m_playbackVolume)) - 1.0) / 10.0);
}

void DeviceOptionsManager::deferInputFormatProbe(std::function<void()> probe)
{
    // Nothing runs yet; a probe still waiting is dropped in favour of this one. What the function
    // captures must stay alive until it is run or replaced.
    m_deferredProbe = std::move(probe);
}

// Const, with the stored probe mutable, so that the const getters can fill the lists on first
// reading. Methods that read the supported lists call this first, else they would see the results
// from before the deferral.
void DeviceOptionsManager::runDeferredProbe() const
{
    if (!m_deferredProbe)
        return;
    // Taken out first: the probe replaces it.
    const std::function<void()> probe = std::exchange(m_deferredProbe, nullptr);
    // The member is already empty here, so a probe that reads the supported lists does not start
    // itself again. Running a local copy also means that probeInputFormats can clear the member
    // without destroying the function being executed.
    probe();
}

const std::vector<int>& DeviceOptionsManager::supportedSamplingRates() const
{
    runDeferredProbe();
    // The reference is to the member itself, so a later probe changes what the caller sees; copy
    // the list to keep it.
    return m_supportedSamplingRates;
}

const std::vector<ChannelFormat>& DeviceOptionsManager::supportedChannelFormats() const
{
    runDeferredProbe();
    return m_supportedChannelFormats;
}

const std::vector<BitDepthType>& DeviceOptionsManager::supportedBitDepthTypes() const
{
    runDeferredProbe();
    return m_supportedBitDepthTypes;
}

void DeviceOptionsManager::setInputSamplingRateByIndex(int index)
{
    // The index refers to the probed list, so a waiting probe has to run before the index is
    // looked up. An index outside the list sets 44100.
    runDeferredProbe();
    m_inputSamplingRate = index >= 0 && index < static_cast<int>(m_supportedSamplingRates.size())
        ? m_supportedSamplingRates[static_cast<size_t>(index)]
        : 44100;
}

void DeviceOptionsManager::setWaveGeneratorRateByIndex(int index)
{
    const std::vector<int>& rates = standardSamplingRates();
    // Index 3 gives 48000, for example; an index outside the list gives 44100.
    m_waveGeneratorSamplingRate = index >= 0 && index < static_cast<int>(rates.size()) ? rates[static_cast<size_t>(index)] : 44100;
}

int DeviceOptionsManager::samplingRateIndex() const
{
    runDeferredProbe();
    return DeviceOptionsDetail::positionIn(m_supportedSamplingRates, m_inputSamplingRate);
}

int DeviceOptionsManager::channelFormatIndex() const
{
    runDeferredProbe();
    return DeviceOptionsDetail::positionIn(m_supportedChannelFormats, m_inputChannelFormat);
}

int DeviceOptionsManager::bitDepthIndex() const
{
    runDeferredProbe();
    return DeviceOptionsDetail::positionIn(m_supportedBitDepthTypes, m_inputBitDepthType);
}

int DeviceOptionsManager::waveGeneratorRateIndex() const
{
    // No probe is needed, as the list is fixed. A stored rate that is not in it, such as 32000,
    // gives 0.
    return DeviceOptionsDetail::positionIn(standardSamplingRates(), m_waveGeneratorSamplingRate);
}

bool DeviceOptionsManager::isSampleRateSupported(int rate) const
{
    runDeferredProbe();
    return std::find(m_supportedSamplingRates.begin(), m_supportedSamplingRates.end(), rate) != m_supportedSamplingRates.end();
}

bool DeviceOptionsManager::isChannelFormatSupported(ChannelFormat format) const
{
    runDeferredProbe();
    return std::find(m_supportedChannelFormats.begin(), m_supportedChannelFormats.end(), format) != m_supportedChannelFormats.end();
}

void DeviceOptionsManager::outputDeviceNames(QStringList& list) const
{
    list.clear();
    for (const auto& device : m_outputDevices)
        list.append(device->name);
}

int findRememberedDevice(const std::vector<std::unique_ptr<DeviceInfo>>& devices, const QString& name)
{
    if (name.isEmpty())
        return -1;
    // Exact names are tried on the whole list before any loose match. With "X (hw:1,0)" and "X
    // (hw:2,0)" listed, a remembered "X (hw:2,0)" thus finds the second; a single loose pass would
    // stop at the first.
    for (size_t i = 0; i < devices.size(); ++i) {
        if (devices[i]->name == name)
            return static_cast<int>(i);
    }
    const QString stripped = DeviceOptionsDetail::withoutHardwareIndex(name);
    // Nothing was stripped, so the name carries no card numbers and has no looser form to try.
    if (stripped == name)
        return -1;
    // Compares without numbers on both sides, so a remembered "X (hw:2,0)" finds "X (hw:1,0)".
    // Where several cards share the stripped name, the first listed is taken.
    for (size_t i = 0; i < devices.size(); ++i) {
        if (DeviceOptionsDetail::withoutHardwareIndex(devices[i]->name) == stripped)
            return static_cast<int>(i);
    }
    return -1;
}

// The names form the outer loop, so their order decides and not the order of the devices: with
// ALSA's default at position 0 and JACK's at 5, the result is 5.
int defaultDeviceIndex(const std::vector<std::unique_ptr<DeviceInfo>>& devices)
{
    // PortAudio lists the JACK server's ports only when it reached a server.
    for (const char* name : {kJackDeviceName, kDefaultDeviceName})
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i]->name == QLatin1String(name))
                return static_cast<int>(i);
    return -1;
}

int toneGeneratorDeviceIndex(const std::vector<std::unique_ptr<DeviceInfo>>& devices)
{
    for (size_t i = 0; i < devices.size(); ++i) {
        if (devices[i]->hostApi == 0)
            return static_cast<int>(i);
    }
    return -1;
}

std::vector<int> DeviceOptionsManager::candidateRates() const
{
    std::vector<int> rates = standardSamplingRates();
    const DeviceInfo* device = inputDevice();
    const int deviceRate = device ? device->defaultSamplingRate() : 0;
    // The device's own rate is added only if it is known and not standard, and goes at the end:
    // 32000 follows 192000. ensureWorkingInputFormat walks this list backwards and depends on that
    // place.
    if (deviceRate > 0 && std::find(rates.begin(), rates.end(), deviceRate) == rates.end())
        rates.push_back(deviceRate);
    return rates;
}

void DeviceOptionsManager::probeInputFormats(RecorderBase& recorder)
{
    // Drops a waiting probe first, or it would run at the next reading and do this work over
    // again.
    m_deferredProbe = nullptr;
    m_supportedSamplingRates.clear();
    m_supportedChannelFormats.clear();
    m_supportedBitDepthTypes.clear();

    // A set, because a rate accepted in both mono and stereo must be listed once, and because it
    // sorts: a device rate of 32000, asked last, ends up between 22050 and 44100.
    std::set<int> accepted;
    bool monoAccepted = false;
    bool stereoAccepted = false;
    // Two questions for each of the eight standard rates, and two more for a device rate of its
    // own: 16 or 18 in all. They go straight to the recorder, so kept answers are neither used nor
    // added to.
    for (int rate : candidateRates()) {
        for (ChannelFormat format : {ChannelFormat::Mono, ChannelFormat::Stereo}) {
            // Rate and layout are noted separately. With 44100 accepted only in mono and 48000
            // only in stereo, both rates and both layouts are listed; whether one pair works is
            // settled by ensureWorkingInputFormat.
            if (recorder.isFormatSupported(RecordingFormat{rate, format, BitDepthType::Float32})) {
                accepted.insert(rate);
                (format == ChannelFormat::Mono ? monoAccepted : stereoAccepted) = true;
            }
        }
    }
    m_supportedSamplingRates.assign(accepted.begin(), accepted.end());
    if (monoAccepted)
        m_supportedChannelFormats.push_back(ChannelFormat::Mono);
    // One stereo answer stands for all five layouts listed here; they are not asked about one by
    // one.
    if (stereoAccepted) {
        for (ChannelFormat format : {ChannelFormat::Stereo, ChannelFormat::StereoLeft, ChannelFormat::StereoRight,
                                     ChannelFormat::AudioLeftEggRight, ChannelFormat::AudioRightEggLeft})
            m_supportedChannelFormats.push_back(format);
    }
    // The bit depths are not probed: all three are listed, even when no rate was accepted.
    m_supportedBitDepthTypes = {BitDepthType::Int16, BitDepthType::Int24, BitDepthType::Float32};
}

void DeviceOptionsManager::ensureWorkingInputFormat(RecorderBase& recorder)
{
    // Asks about the exact combination in force and changes nothing if the device takes it. The
    // bit depth is never altered here, only asked about.
    if (inputFormatSupported(recorder, RecordingFormat{m_inputSamplingRate, m_inputChannelFormat, m_inputBitDepthType}))
        return;

    // 44100 and 48000 first, then every other candidate from the last to the first: the device's
    // own rate (when not standard) right after 48000, then the high rates, then the low ones.
    std::vector<int> preference{44100, 48000};
    const std::vector<int> candidates = candidateRates();
    // For a device rate of 32000 the order becomes 44100, 48000, 32000, 192000, 176400, 96000,
    // 88200, 22050, 11025.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        if (*it != 44100 && *it != 48000)
            preference.push_back(*it);
    }

    // Stops at the first accepted rate and stores it. On failure the rate setting is untouched, so
    // the caller can try another layout from the same state.
    const auto tryRates = [&](ChannelFormat format) {
        for (int rate : preference) {
            if (inputFormatSupported(recorder, RecordingFormat{rate, format, m_inputBitDepthType})) {
                m_inputSamplingRate = rate;
                return true;
            }
        }
        return false;
    };
    // Every rate is tried with the chosen layout before the layout itself is given up.
    if (tryRates(m_inputChannelFormat))
        return;
    // Mono changes to stereo, and any other layout, including the left, right and egg ones, to
    // mono. The setting is changed only after a rate was found for it; if none is, rate and layout
    // stay as they were.
    const ChannelFormat switched = m_inputChannelFormat == ChannelFormat::Mono ? ChannelFormat::Stereo : ChannelFormat::Mono;
    if (tryRates(switched))
        m_inputChannelFormat = switched;
}

void DeviceOptionsManager::writeDeviceReport() const
{
    QString report = QStringLiteral("Input Devices:\n");
    for (const auto& device : m_inputDevices) {
        report += QStringLiteral("   ")
            + QStringLiteral("%1 (Api: %2, ID: %3)")
                  .arg(device->name)
                  .arg(device->apiFamily)
                  .arg(QString::fromStdWString(device->endpointId))
            + QLatin1Char('\n');
    }
    report += QStringLiteral("Output Devices:\n");
    for (const auto& device : m_outputDevices)
        report += QStringLiteral("   ") + device->name + QLatin1Char('\n');
    report += QStringLiteral("Midiout Devices:\n");
    for (const std::wstring& name : m_midiOutDevices)
        report += QStringLiteral("   ") + QString::fromStdWString(name) + QLatin1Char('\n');
    report += QStringLiteral("Midiin Devices:\n");
    for (const std::wstring& name : m_midiInDevices)
        report += QStringLiteral("   ") + QString::fromStdWString(name) + QLatin1Char('\n');
    appendRtAudioReport(report);
    // Logged once, after the whole text is built, so the lists stay together in one entry.
    logMessage(report);
}

// ---- Folder of temporary recordings -----------------------------------------------------------

namespace DeviceOptionsDetail {

// A folder of the user's own (not root's, for whom every folder would count): the prefix rule
// protects installed files, never the user's.
bool ownedByUser(const QString& folder)
{
    const uid_t user = getuid();
    if (user == 0)
        return false;
    // A folder that does not exist yet belongs to whoever owns the nearest existing parent.
    QFileInfo info(folder);
    QDir dir(QFileInfo(folder).absoluteFilePath());
    while (!info.exists() && dir.cdUp())
        info = QFileInfo(dir.absolutePath());
    return info.exists() && info.ownerId() == user;
}

bool insideFolder(const QString& folder, const QString& path)
{
    // A folder that does not exist has no canonical form and is inside nothing.
    if (folder.isEmpty() || path.isEmpty())
        return false;
    // Canonical paths have links and ".." resolved, so a link in the home folder that leads into
    // the given folder counts as inside it.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    if (canonicalFolder.isEmpty() || canonicalPath.isEmpty())
        return false;
    return IO::isInsideFolder(canonicalFolder, canonicalPath);
}

} // namespace DeviceOptionsDetail

bool DeviceOptionsManager::acceptsRecordingTempFolder(const std::wstring& path) const
{
    if (path.empty())
        return false;
    const QString folder = QString::fromStdWString(path);
    // Ownership lifts this rule only: a folder of the user's own below the program files folder
    // goes on to the next tests.
    if (DeviceOptionsDetail::insideFolder(programFilesFolder(), folder)
        && !DeviceOptionsDetail::ownedByUser(folder))
        return false;
    // Holds for the owner too: a folder inside the program's own directory is refused whoever it
    // belongs to.
    if (DeviceOptionsDetail::insideFolder(QCoreApplication::applicationDirPath(), folder))
        return false;
    return IO::isLocationWritable(folder);
}

bool DeviceOptionsManager::setRecordingTempFolder(const std::wstring& path)
{
    // Tested before anything is stored, so a refused path leaves the current folder in force.
    if (!acceptsRecordingTempFolder(path))
        return false;
    m_recordingTempFolder = IO::withTrailingBackslash(path);
    return true;
}

std::wstring DeviceOptionsManager::recordingTempPath() const
{
    // Joined without adding a separator, which is why the stored folder must end in one;
    // setRecordingTempFolder sees to that. This only builds the path and creates no folder.
    return m_recordingTempFolder + L"kelmar-qmwp-Temp/";
}
