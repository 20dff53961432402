// The settings element "DeviceOptions".
#include "Engine/devices/DeviceOptionsManager.h"

#include "foundation/IO.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"

#include <algorithm>
#include <cmath>

namespace DeviceOptionsXmlDetail {

using AdvXMLParser::Element;

// A rate outside the standard list becomes 44100.
int standardRateOr44100(int rate)
{
    const std::vector<int>& rates = DeviceOptionsManager::standardSamplingRates();
    return std::find(rates.begin(), rates.end(), rate) == rates.end() ? 44100 : rate;
}

// An enumeration value in [0, highest]: an absent attribute gives the default (kept while the
// user's settings are laid over the defaults), an empty or out-of-range value the default.
int readEnumAttribute(const Element* element, const wchar_t* name, int current, int highest, int fallback)
{
    const AdvXMLParser::Attribute* attribute = element->findAttribute(name);
    if (attribute->isNull())
        return userSettingsOverlay.load() ? current : fallback;
    if (attribute->getValue().empty())
        return fallback;
    int32_t value = fallback;
    readXmlInt(value, attribute);
    return value < 0 || value > highest ? fallback : value;
}

// A missing or empty attribute leaves the value.
void readInt(const Element* element, const wchar_t* name, int32_t& field)
{
    const AdvXMLParser::Attribute* attribute = element->findAttribute(name);
    if (!attribute->isNull() && !attribute->getValue().empty())
        readXmlInt(field, attribute);
}

void readFloat(const Element* element, const wchar_t* name, float& field)
{
    const AdvXMLParser::Attribute* attribute = element->findAttribute(name);
    if (!attribute->isNull() && !attribute->getValue().empty())
        readXmlFloat(field, attribute);
}

// Numbers from a settings document come from users: out-of-range values are pulled into range.
int clampedInt(int value, int low, int high)
{
    return std::clamp(value, low, high);
}

QString readName(const Element* element, const wchar_t* name)
{
    QString value;
    readXmlQString(value, element->findAttribute(name));
    return value;
}

} // namespace DeviceOptionsXmlDetail

void DeviceOptionsManager::readFromNode(AdvXMLParser::Element* element)
{
    using namespace DeviceOptionsXmlDetail;
    if (!element || element->isNull())
        return;

    readXmlBool(m_enableDirectSound, element->findAttribute(L"enableDirectSound"));
    readXmlBool(m_enableWasapiLoopback, element->findAttribute(L"enableWASAPI_Loopback"));
    readXmlBool(m_enableAsio, element->findAttribute(L"enableASIO"));

    m_inputDeviceName = readName(element, L"inputDevice");
    m_outputDeviceName = readName(element, L"outputDevice");
    m_signalOutDeviceName = readName(element, L"signalOutDevice");

    readInt(element, L"inputFirstChannel", m_inputFirstChannel);
    readInt(element, L"inputSamplingRate2", m_inputSamplingRate);
    readInt(element, L"waveGeneratorSamplingRate2", m_waveGeneratorSamplingRate);
    readInt(element, L"waveGeneratorLatency", m_waveGeneratorLatency);
    readInt(element, L"inputBuffers", m_inputBuffers);
    readInt(element, L"inputLatencyWin", m_inputLatency);
    readInt(element, L"outputLatency", m_outputLatency);
    readInt(element, L"midiVelocity", m_midiVelocity);
    readInt(element, L"midiOutInstrument", m_midiOutInstrument);
    readInt(element, L"tonePlayerInstrument", m_tonePlayerInstrument);
    readFloat(element, L"playbackVolume", m_playbackVolume);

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

    m_inputBitDepthType = static_cast<BitDepthType>(
        readEnumAttribute(element, L"inputBitDepthType", static_cast<int>(m_inputBitDepthType), 2, 0));
    m_inputChannelFormat = static_cast<ChannelFormat>(
        readEnumAttribute(element, L"inputChannelFormat3", static_cast<int>(m_inputChannelFormat), 5, 1));

    readXmlString(m_midiOutDeviceName, element->findAttribute(L"midiOutDevice3"));
    readXmlString(m_midiInDeviceName, element->findAttribute(L"midiInDevice"));

    std::wstring folder;
    if (readXmlString(folder, element->findAttribute(L"recordingTempFolder")) && acceptsRecordingTempFolder(folder))
        m_recordingTempFolder = IO::withTrailingBackslash(folder);
}

void DeviceOptionsManager::writeToNode(AdvXMLParser::Element* element)
{
    if (!element || element->isNull())
        return;
    const auto attribute = [element](const wchar_t* name) { return element->getOrAddAttribute(name); };
    setAttributeString(attribute(L"inputDevice"), m_inputDeviceName.toStdWString());
    setXmlInt(attribute(L"inputFirstChannel"), m_inputFirstChannel);
    setXmlInt(attribute(L"inputSamplingRate2"), m_inputSamplingRate);
    setXmlInt(attribute(L"inputBitDepthType"), static_cast<int32_t>(m_inputBitDepthType));
    setXmlInt(attribute(L"inputChannelFormat3"), static_cast<int32_t>(m_inputChannelFormat));
    setXmlInt(attribute(L"inputBuffers"), m_inputBuffers);
    setXmlInt(attribute(L"inputLatencyWin"), m_inputLatency);
    setXmlInt(attribute(L"outputLatency"), m_outputLatency);
    setXmlInt(attribute(L"midiVelocity"), m_midiVelocity);
    setXmlFloat(attribute(L"playbackVolume"), m_playbackVolume);
    setXmlBool(attribute(L"enableWASAPI_Loopback"), m_enableWasapiLoopback);
    setXmlBool(attribute(L"enableASIO"), m_enableAsio);
    setXmlBool(attribute(L"enableDirectSound"), m_enableDirectSound);
    setXmlInt(attribute(L"waveGeneratorSamplingRate2"), m_waveGeneratorSamplingRate);
    setXmlInt(attribute(L"waveGeneratorLatency"), m_waveGeneratorLatency);
    setAttributeString(attribute(L"outputDevice"), m_outputDeviceName.toStdWString());
    setAttributeString(attribute(L"signalOutDevice"), m_signalOutDeviceName.toStdWString());
    setAttributeString(attribute(L"midiOutDevice3"), m_midiOutDeviceName);
    setAttributeString(attribute(L"midiInDevice"), m_midiInDeviceName);
    setXmlInt(attribute(L"midiOutInstrument"), m_midiOutInstrument);
    setXmlInt(attribute(L"tonePlayerInstrument"), m_tonePlayerInstrument);
    if (!IO::isSamePath(m_recordingTempFolder, IO::tempFolder()))
        setAttributeString(attribute(L"recordingTempFolder"), m_recordingTempFolder);
}
