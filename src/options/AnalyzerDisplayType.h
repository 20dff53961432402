#pragma once
// What the frequency view draws: spectrogram and spectrum content, where the pitch goes, the
// spectrum style, average and smoothed spectra, peaks, resonance curves, read-outs, stereo and
// relief. Stored as the element "AnalyzerDisplayType".

#include "foundation/LoadableFromXML.h"

#include <cstdint>
#include <string>

namespace Options {

class AnalyzerDisplayType : public LoadableFromXML
{
public:
    static constexpr int32_t ResonanceCurveLoadType = 9999;

    AnalyzerDisplayType();
    AnalyzerDisplayType(const AnalyzerDisplayType& other) = default;
    AnalyzerDisplayType& operator=(const AnalyzerDisplayType& other) = default;
    ~AnalyzerDisplayType() override;

    void setDefaults();

    void readFromNode(AdvXMLParser::Element* node) override;
    void writeToNode(AdvXMLParser::Element* node) override;
    bool isUserDefined() const override { return true; }
    std::wstring elementName() const override { return L"AnalyzerDisplayType"; }
    std::wstring contentDescription() const override { return std::wstring(); }

    bool displaysPitch() const { return displayPitch != 0; }
    bool pitchOnSpectrogram() const { return displayPitch == 2 || displayPitch == 3; }
    bool pitchOnSpectrum() const { return displayPitch == 1 || displayPitch == 3; }
    bool showsSmoothedCurves() const { return displaySmoothedCurve || displaySmoothedAverageSpectra; }
    bool showsSecondSpectrumCursorInfo() const
    {
        return writeCursorInfo && (trackPitchOn2ndSpectrum || showFreqOn2ndSpectrum || showIntensityOn2ndSpectrum);
    }

    void setDisplayAverageSpectrum(bool on) { displayAverageSpectrum = on; }
    void setDisplaySpectrogramGeneratorResonances(bool on) { displaySpectrogramGeneratorResonances = on; }
    void setDisplaySpectrogramPeaks(bool on) { displaySpectrogramPeaks = on; }
    void setUnfilteredSpectrum(bool on) { unfilteredSpectrum = on; }
    void setShowMeanPitchLine(bool on) { showMeanPitchLine = on; }
    void setShowVibratoCycles(bool on) { showVibratoCycles = on; }
    // Also sets the resonance load type (9999 while the curve is on, else 0).
    void setResonanceCurve(bool on);
    // Turning the read-outs on with none of the three selected selects all three.
    void setWriteCursorInfo(bool on);

    uint32_t spectrumType2 = 2;
    uint32_t spectrogramType = 1;
    bool displaySpectrogram = true;
    bool displaySpectrum = true;
    uint32_t displayPitch = 3;
    bool showMeanPitchLine = true;
    bool harmonicsLabel = true;
    bool displaySpectrogramPeaks = false;
    bool displaySpectrogramGeneratorResonances = false;
    bool showVibratoCycles = false;
    bool colorPitchByFrequency = false;
    std::wstring pitchFrequencyColorMap = L"Sinebow";
    bool useSpectrogramShadeEffect = true;
    double reliefStrength = 0.01;
    bool displayAverageSpectrum = true;
    bool trackPitchOn2ndSpectrum = true;
    bool showFreqOn2ndSpectrum = true;
    bool showIntensityOn2ndSpectrum = true;
    bool trackPitchNoteDispatch = true;
    uint32_t stereoDisplay = 0;
    bool normalizeSpectrum = false;
    bool showLTASDifference = false;
    bool pitchCursorLabel = true;
    bool writeCursorInfo = true;
    bool unfilteredSpectrum = true;
    bool resonanceCurve = false;
    int32_t resonanceLoadType = 0;
    bool displaySmoothedCurve = false;
    bool displaySmoothedAverageSpectra = false;
};

} // namespace Options
