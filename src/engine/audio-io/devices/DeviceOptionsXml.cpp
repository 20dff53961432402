// The settings element "DeviceOptions".
#include "engine/audio-io/devices/DeviceOptionsManager.h"

#include "foundation/IO.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/XmlFieldTable.h"

#include <algorithm>
#include <cmath>

namespace DeviceOptionsXmlDetail {

// A rate outside the standard list becomes 44100.
int standardRateOr44100(int rate)
{
    const std::vector<int>& rates = DeviceOptionsManager::standardSamplingRates();
    return std::find(rates.begin(), rates.end(), rate) == rates.end() ? 44100 : rate;
}

// Numbers from a settings document come from users: out-of-range values are pulled into range.
int clampedInt(int value, int low, int high)
{
    return std::clamp(value, low, high);
}

} // namespace DeviceOptionsXmlDetail

// In the order they are written. Numbers are taken only when they have a value; the three device
// names are always taken (a missing one empties the name), the MIDI names only when given. The
// layouts: an empty or unknown value is the default, a missing one too except while the user's
// settings lie over the defaults. The recording folder is read by its own checks.
struct DeviceOptionsXml
{
    using Manager = DeviceOptionsManager;
    using Read = XmlFieldTable::Read;
    using EmptyChoice = XmlFieldTable::EmptyChoice;
    template <typename T>
    using Accessor = XmlFieldTable::Accessor<Manager, T>;

    static const XmlFieldTable::Field<Manager> fields[];
};

const XmlFieldTable::Field<DeviceOptionsManager> DeviceOptionsXml::fields[] = {
    {L"inputDevice", &Manager::m_inputDeviceName, Read::Replace},
    {L"inputFirstChannel", &Manager::m_inputFirstChannel, Read::IfValue},
    {L"inputSamplingRate2", &Manager::m_inputSamplingRate, Read::IfValue},
    {L"inputBitDepthType",
     Accessor<int32_t>{[](const Manager& m) { return static_cast<int32_t>(m.inputBitDepthType()); },
                                [](Manager& m, int32_t v) { m.setInputBitDepthType(static_cast<BitDepthType>(v)); }},
     Read::Choice, 0, 2, 0, 0, nullptr, EmptyChoice::OutOfRange},
    {L"inputChannelFormat3",
     Accessor<int32_t>{[](const Manager& m) { return static_cast<int32_t>(m.inputChannelFormat()); },
                                [](Manager& m, int32_t v) { m.setInputChannelFormat(static_cast<ChannelFormat>(v)); }},
     Read::Choice, 0, 5, 1, 1, nullptr, EmptyChoice::OutOfRange},
    {L"inputBuffers", &Manager::m_inputBuffers, Read::IfValue},
    {L"inputLatencyWin", &Manager::m_inputLatency, Read::IfValue},
    {L"outputLatency", &Manager::m_outputLatency, Read::IfValue},
    {L"midiVelocity", &Manager::m_midiVelocity, Read::IfValue},
    {L"playbackVolume", &Manager::m_playbackVolume, Read::IfValue},
    {L"enableWASAPI_Loopback", &Manager::m_enableWasapiLoopback},
    {L"enableASIO", &Manager::m_enableAsio},
    {L"enableDirectSound", &Manager::m_enableDirectSound},
    {L"waveGeneratorSamplingRate2", &Manager::m_waveGeneratorSamplingRate, Read::IfValue},
    {L"waveGeneratorLatency", &Manager::m_waveGeneratorLatency, Read::IfValue},
    {L"outputDevice", &Manager::m_outputDeviceName, Read::Replace},
    {L"signalOutDevice", &Manager::m_signalOutDeviceName, Read::Replace},
    {L"midiOutDevice3", &Manager::m_midiOutDeviceName},
    {L"midiInDevice", &Manager::m_midiInDeviceName},
    {L"midiOutInstrument", &Manager::m_midiOutInstrument, Read::IfValue},
    {L"tonePlayerInstrument", &Manager::m_tonePlayerInstrument, Read::IfValue},
    // Not written while it is the system's temporary folder.
    {L"recordingTempFolder", &Manager::m_recordingTempFolder, Read::WriteOnly, 0, 0, 0, 0,
     [](const Manager& m) { return !IO::isSamePath(m.recordingTempFolder(), IO::tempFolder()); }},
};

void DeviceOptionsManager::readFromNode(AdvXMLParser::Element* element)
{
    using namespace DeviceOptionsXmlDetail;
    if (!element || element->isNull())
        return;

    XmlFieldTable::readFields(element, *this, DeviceOptionsXml::fields);

    // A negative volume would invert the phase and NaN would silence every later sample.
    m_playbackVolume = std::isfinite(m_playbackVolume) ? std::clamp(m_playbackVolume, 0.0f, 1.0f) : 1.0f;
    m_midiVelocity = clampedInt(m_midiVelocity, 0, 127);
    m_midiOutInstrument = clampedInt(m_midiOutInstrument, 0, 127);
    m_tonePlayerInstrument = clampedInt(m_tonePlayerInstrument, 0, 127);
    m_inputLatency = clampedInt(m_inputLatency, 0, 10000);
    m_outputLatency = clampedInt(m_outputLatency, 0, 10000);
    m_waveGeneratorLatency = clampedInt(m_waveGeneratorLatency, 0, 10000);
    m_inputBuffers = clampedInt(m_inputBuffers, 1, 64);
    m_inputFirstChannel = clampedInt(m_inputFirstChannel, 0, 255);

    m_inputSamplingRate = standardRateOr44100(m_inputSamplingRate);
    m_waveGeneratorSamplingRate = standardRateOr44100(m_waveGeneratorSamplingRate);

    std::wstring folder;
    if (readXmlString(folder, element->findAttribute(L"recordingTempFolder")) && acceptsRecordingTempFolder(folder))
        m_recordingTempFolder = IO::withTrailingBackslash(folder);
}

void DeviceOptionsManager::writeToNode(AdvXMLParser::Element* element)
{
    if (!element || element->isNull())
        return;
    XmlFieldTable::writeFields(element, *this, DeviceOptionsXml::fields);
}
