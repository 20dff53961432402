#include "options/AnalyzerDisplayType.h"

#include "options/XmlFieldTable.h"

// The stored attributes in the order they are written. An enumerated attribute that is absent
// takes its default, as every other absent attribute does; spectrumType2 has a reader of its own.
namespace AnalyzerDisplayTypeXml {

using Options::AnalyzerDisplayType;
using XmlFieldTable::Field;
using XmlFieldTable::Read;

const AnalyzerDisplayType Defaults;

const Field<AnalyzerDisplayType> Fields[] = {
    {L"spectrumType2", &AnalyzerDisplayType::spectrumType2, Read::WriteOnly},
    {L"spectrogramType", &AnalyzerDisplayType::spectrogramType, Read::Choice, 0, 2, 0, Defaults.spectrogramType},
    {L"displaySpectrogram", &AnalyzerDisplayType::displaySpectrogram},
    {L"displaySpectrum", &AnalyzerDisplayType::displaySpectrum},
    {L"displayPitch", &AnalyzerDisplayType::displayPitch, Read::Choice, 0, 3, 3, Defaults.displayPitch},
    {L"showMeanPitchLine", &AnalyzerDisplayType::showMeanPitchLine},
    {L"harmonicsLabel", &AnalyzerDisplayType::harmonicsLabel},
    {L"displaySpectrogramPeaks", &AnalyzerDisplayType::displaySpectrogramPeaks},
    {L"displaySpectrogramGeneratorResonances", &AnalyzerDisplayType::displaySpectrogramGeneratorResonances},
    {L"showVibratoCycles", &AnalyzerDisplayType::showVibratoCycles},
    {L"resonanceCurve", &AnalyzerDisplayType::resonanceCurve},
    {L"resonanceLoadType", &AnalyzerDisplayType::resonanceLoadType, Read::Choice, 0,
     AnalyzerDisplayType::ResonanceCurveLoadType, 0, Defaults.resonanceLoadType},
    {L"colorPitchByFrequency", &AnalyzerDisplayType::colorPitchByFrequency},
    {L"pitchFrequencyColorMap", &AnalyzerDisplayType::pitchFrequencyColorMap},
    {L"displayAverageSpectrum", &AnalyzerDisplayType::displayAverageSpectrum},
    {L"unfilteredSpectrum", &AnalyzerDisplayType::unfilteredSpectrum},
    {L"normalizeSpectrum", &AnalyzerDisplayType::normalizeSpectrum},
    {L"showLTASDifference", &AnalyzerDisplayType::showLTASDifference},
    {L"trackPitchOn2ndSpectrum", &AnalyzerDisplayType::trackPitchOn2ndSpectrum},
    {L"showFreqOn2ndSpectrum", &AnalyzerDisplayType::showFreqOn2ndSpectrum},
    {L"showIntensityOn2ndSpectrum", &AnalyzerDisplayType::showIntensityOn2ndSpectrum},
    {L"trackPitchNoteDispatch", &AnalyzerDisplayType::trackPitchNoteDispatch},
    {L"stereoDisplay", &AnalyzerDisplayType::stereoDisplay, Read::Choice, 0, 2, 0, Defaults.stereoDisplay},
    {L"pitchCursorLabel", &AnalyzerDisplayType::pitchCursorLabel},
    {L"writeCursorInfo", &AnalyzerDisplayType::writeCursorInfo},
    {L"displaySmoothedCurve", &AnalyzerDisplayType::displaySmoothedCurve},
    {L"displaySmoothedAverageSpectra", &AnalyzerDisplayType::displaySmoothedAverageSpectra},
    {L"useSpectrogramShadeEffect", &AnalyzerDisplayType::useSpectrogramShadeEffect},
    {L"reliefStrength", &AnalyzerDisplayType::reliefStrength},
};

} // namespace AnalyzerDisplayTypeXml

namespace Options {

// The member initialisers are the defaults.
AnalyzerDisplayType::AnalyzerDisplayType() = default;

AnalyzerDisplayType::~AnalyzerDisplayType() = default;

void AnalyzerDisplayType::setDefaults()
{
    *this = AnalyzerDisplayType();
}

void AnalyzerDisplayType::setResonanceCurve(bool on)
{
    resonanceCurve = on;
    resonanceLoadType = on ? ResonanceCurveLoadType : 0;
}

void AnalyzerDisplayType::setWriteCursorInfo(bool on)
{
    writeCursorInfo = on;
    if (on && !trackPitchOn2ndSpectrum && !showFreqOn2ndSpectrum && !showIntensityOn2ndSpectrum) {
        trackPitchOn2ndSpectrum = true;
        showFreqOn2ndSpectrum = true;
        showIntensityOn2ndSpectrum = true;
    }
}

void AnalyzerDisplayType::readFromNode(AdvXMLParser::Element* node)
{
    using namespace XmlFieldRules;
    // Every absent attribute takes its default, in both reading modes.
    setDefaults();

    std::wstring text;
    if (attributeText(node, L"spectrumType2", text) && !text.empty()) {
        int32_t type = parseInt(text);
        if (type < 0)
            type = 0;
        if (type == 1)
            type = 2;
        else if (type == 3)
            type = 4;
        spectrumType2 = uint32_t(type);
    }
    XmlFieldTable::readFields(node, *this, AnalyzerDisplayTypeXml::Fields);
}

void AnalyzerDisplayType::writeToNode(AdvXMLParser::Element* node)
{
    XmlFieldTable::writeFields(node, *this, AnalyzerDisplayTypeXml::Fields);
}

} // namespace Options
