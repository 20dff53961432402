#include "options/AnalyzerDisplayType.h"

#include "options/XmlFieldRules.h"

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
    readChoice(node, L"spectrogramType", spectrogramType, 0, 2, 0u, spectrogramType);
    readChoice(node, L"displayPitch", displayPitch, 0, 3, 3u, displayPitch);
    readChoice(node, L"resonanceLoadType", resonanceLoadType, 0, ResonanceCurveLoadType, 0, resonanceLoadType);
    readChoice(node, L"stereoDisplay", stereoDisplay, 0, 2, 0u, stereoDisplay);

    readBool(node, L"displaySpectrogram", displaySpectrogram);
    readBool(node, L"displaySpectrum", displaySpectrum);
    readBool(node, L"showMeanPitchLine", showMeanPitchLine);
    readBool(node, L"harmonicsLabel", harmonicsLabel);
    readBool(node, L"displaySpectrogramPeaks", displaySpectrogramPeaks);
    readBool(node, L"displaySpectrogramGeneratorResonances", displaySpectrogramGeneratorResonances);
    readBool(node, L"showVibratoCycles", showVibratoCycles);
    readBool(node, L"resonanceCurve", resonanceCurve);
    readBool(node, L"colorPitchByFrequency", colorPitchByFrequency);
    readString(node, L"pitchFrequencyColorMap", pitchFrequencyColorMap);
    readBool(node, L"displayAverageSpectrum", displayAverageSpectrum);
    readBool(node, L"unfilteredSpectrum", unfilteredSpectrum);
    readBool(node, L"normalizeSpectrum", normalizeSpectrum);
    readBool(node, L"showLTASDifference", showLTASDifference);
    readBool(node, L"trackPitchOn2ndSpectrum", trackPitchOn2ndSpectrum);
    readBool(node, L"showFreqOn2ndSpectrum", showFreqOn2ndSpectrum);
    readBool(node, L"showIntensityOn2ndSpectrum", showIntensityOn2ndSpectrum);
    readBool(node, L"trackPitchNoteDispatch", trackPitchNoteDispatch);
    readBool(node, L"pitchCursorLabel", pitchCursorLabel);
    readBool(node, L"writeCursorInfo", writeCursorInfo);
    readBool(node, L"displaySmoothedCurve", displaySmoothedCurve);
    readBool(node, L"displaySmoothedAverageSpectra", displaySmoothedAverageSpectra);
    readBool(node, L"useSpectrogramShadeEffect", useSpectrogramShadeEffect);
    readDouble(node, L"reliefStrength", reliefStrength);
}

void AnalyzerDisplayType::writeToNode(AdvXMLParser::Element* node)
{
    using namespace XmlFieldRules;
    writeInt(node, L"spectrumType2", int32_t(spectrumType2));
    writeInt(node, L"spectrogramType", int32_t(spectrogramType));
    writeBool(node, L"displaySpectrogram", displaySpectrogram);
    writeBool(node, L"displaySpectrum", displaySpectrum);
    writeInt(node, L"displayPitch", int32_t(displayPitch));
    writeBool(node, L"showMeanPitchLine", showMeanPitchLine);
    writeBool(node, L"harmonicsLabel", harmonicsLabel);
    writeBool(node, L"displaySpectrogramPeaks", displaySpectrogramPeaks);
    writeBool(node, L"displaySpectrogramGeneratorResonances", displaySpectrogramGeneratorResonances);
    writeBool(node, L"showVibratoCycles", showVibratoCycles);
    writeBool(node, L"resonanceCurve", resonanceCurve);
    writeInt(node, L"resonanceLoadType", resonanceLoadType);
    writeBool(node, L"colorPitchByFrequency", colorPitchByFrequency);
    writeString(node, L"pitchFrequencyColorMap", pitchFrequencyColorMap);
    writeBool(node, L"displayAverageSpectrum", displayAverageSpectrum);
    writeBool(node, L"unfilteredSpectrum", unfilteredSpectrum);
    writeBool(node, L"normalizeSpectrum", normalizeSpectrum);
    writeBool(node, L"showLTASDifference", showLTASDifference);
    writeBool(node, L"trackPitchOn2ndSpectrum", trackPitchOn2ndSpectrum);
    writeBool(node, L"showFreqOn2ndSpectrum", showFreqOn2ndSpectrum);
    writeBool(node, L"showIntensityOn2ndSpectrum", showIntensityOn2ndSpectrum);
    writeBool(node, L"trackPitchNoteDispatch", trackPitchNoteDispatch);
    writeInt(node, L"stereoDisplay", int32_t(stereoDisplay));
    writeBool(node, L"pitchCursorLabel", pitchCursorLabel);
    writeBool(node, L"writeCursorInfo", writeCursorInfo);
    writeBool(node, L"displaySmoothedCurve", displaySmoothedCurve);
    writeBool(node, L"displaySmoothedAverageSpectra", displaySmoothedAverageSpectra);
    writeBool(node, L"useSpectrogramShadeEffect", useSpectrogramShadeEffect);
    writeDouble(node, L"reliefStrength", reliefStrength);
}

} // namespace Options
