#pragma once
// Analysis settings: spectrum time window and FFT lengths, window function, colour-map and
// spectrum ranges, pitch detection, LTAS, spectral peaks and smoothing. Stored as the element
// "AnalyzerData"; named analysis profiles are kept by a profile manager.

#include "foundation/LoadableFromXML.h"

#include <cstdint>
#include <string>

namespace Options {

class AnalyzerData;

// The three values the spectrum time window is derived from.
class WindowSizeCalculator
{
public:
    enum WindowSizeType
    {
        UpdatesPerSecond = 0,
        Milliseconds = 1,
        MaximumFrequencyResolution = 2,
        NotConfigured = 4,
    };

    WindowSizeCalculator() = default;
    virtual ~WindowSizeCalculator();

    // Type 4 (not configured); a frequency analyser calls it before it takes its settings.
    void reset();
    // Stores 0, 1 or 2; other values are ignored.
    void setWindowSizeType(unsigned type);
    // Type 0: updates per second; type 1: a window length in ms. Clamped to 0.01 .. 1000 per second.
    void setUpdateValue(double value);
    void copyFrom(const AnalyzerData& other);

    int32_t windowSizeType = UpdatesPerSecond;
    double updatesPerSecond = 11.984;
    double fundamentalPeriodFactor = 3.0;
};

class AnalyzerData : public SchemaBase, public WindowSizeCalculator
{
public:
    static constexpr int MinTransformOrder = 8;
    static constexpr int MaxTransformOrder = 20;
    static constexpr int MinTransformSize = 1 << MinTransformOrder;
    static constexpr int MaxTransformSize = 1 << MaxTransformOrder;
    static constexpr uint32_t DefaultWindowFunction = 6;
    static constexpr uint32_t MaxWindowFunction = 10;
    static constexpr uint32_t PitchWindowFunction = 8;

    AnalyzerData();
    AnalyzerData(const AnalyzerData& other) = default;
    AnalyzerData& operator=(const AnalyzerData& other) = default;
    ~AnalyzerData() override;

    void setDefaults();

    void readFromNode(AdvXMLParser::Element* node) override;
    void writeToNode(AdvXMLParser::Element* node) override;
    bool isUserDefined() const override { return true; }
    std::wstring elementName() const override { return L"AnalyzerData"; }
    std::wstring contentDescription() const override { return std::wstring(); }

    // Samples analysed per spectrum (not necessarily a power of two).
    int transformSize(int sampleRate) const;
    // Returns the frequency resolution in Hz; windowMs and size receive the window length and size.
    double windowInfo(int sampleRate, double& windowMs, int& size) const;
    double binWidth(int sampleRate) const;
    int pitchFrameSize(int sampleRate) const;
    void pitchFrameOrderRange(int sampleRate, int& low, int& high) const;
    // Turns a private copy into the pitch analyser's settings; returns the pitch frame size.
    int configureForPitchAnalysis(int sampleRate);
    bool pitchSettingsEqual(const AnalyzerData& other) const;

    double setColorMapTop(double value);
    double setColorMapRange(double value);
    double setNormalizedSpectrumRange(double value);
    void setNumPointsPerTransform(int n, bool clamp);
    void setNumPointsPerHDTransform(int n, bool clamp);
    void setPitchUpdatesPerSecond(double x);
    void setPitchFrameSize(int frameSize, int sampleRate);
    void setResonanceIntensityTop(double value) { resonanceIntensityTop = value; }
    void setResonanceIntensityRange(double value) { resonanceIntensityRange = value; }
    void setSmoothedCurveRadius(double value);
    double smoothedCurveRadius() const;

    static int minTransformOrder() { return MinTransformOrder; }
    static void transformOrderRange(int& low, int& high)
    {
        low = MinTransformOrder;
        high = MaxTransformOrder;
    }
    static int maxTransformSize() { return MaxTransformSize; }

    int32_t numPointsPerTransform = 8192;
    int32_t numPointsPerHDTransform = 32768;
    double colorMapTop = -20.0;
    double colorMapRange = 60.0;
    double normalizedSpectrumRange = 30.0;
    uint32_t windowFunction2 = DefaultWindowFunction;
    double pitchUpdatesPerSecond = 50.0;
    double pitchThreshold = 0.85;
    double avgPitchDuration = 0.2;
    uint32_t freqDisplayDigits = 0;
    double ltasDuration = 0.2;
    double ltasTimeResolution = 10.0;
    bool calculatePeaks = false;
    double lowestFrequency = 65.0;
    double highestFrequency = 1400.0;
    double minimumClarity = 0.5;
    double minimumIntensity = -50.0;
    bool useHighPassFilterBeforePitch = false;
    bool preferHarmonicFundamental = true;
    double vibratoTimeResolution = 100.0;
    double resonanceIntensityTop = -20.0;
    double resonanceIntensityRange = 150.0;
    int32_t numSpectrogramPeaks = 2;
    double minPeakIntensity = -60.0;
    double minPeakFrequency = 50.0;
    double maxPeakFrequency = 5000.0;
    bool useSmoothedCurvesForPeaks = false;
    bool dynamicSmoothingRadius = false;
    double smoothedCurveRadiusPercent = 100.0;
    double smoothedCurveRadiusHz = 100.0;
};

} // namespace Options
