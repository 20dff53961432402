#include "options/AnalyzerData.h"

#include "options/XmlFieldRules.h"

#include <algorithm>
#include <cmath>

namespace Options {

namespace AnalyzerDataLimits {
constexpr double MinUpdatesPerSecond = 0.01;
constexpr double MaxUpdatesPerSecond = 1000.0;
constexpr double MinPitchUpdates = 5.0;
constexpr double MaxPitchUpdates = 1000.0;
constexpr int32_t AbsentTransformLength = 1024;
constexpr int32_t AbsentHDTransformLength = 32768;
// Plausible use: more digits than a double carries, or more peaks than a column can show
// apart, only cost time.
constexpr uint32_t MaxFreqDisplayDigits = 10;
constexpr int32_t MaxSpectrogramPeaks = 100;

// 2^ceil(log2(ratio)) with the exponent kept inside the transform orders, so that a zero or
// absurd rate read from a document cannot overflow the shift.
int powerOfTwoAtLeast(double ratio)
{
    double exponent = std::ceil(std::log2(ratio));
    if (!(exponent >= 0.0))
        exponent = 0.0;
    exponent = std::min(exponent, double(AnalyzerData::MaxTransformOrder));
    return 1 << int(exponent);
}
} // namespace AnalyzerDataLimits

// ---- WindowSizeCalculator

WindowSizeCalculator::~WindowSizeCalculator() = default;

void WindowSizeCalculator::reset()
{
    windowSizeType = NotConfigured;
    updatesPerSecond = 11.984;
    fundamentalPeriodFactor = 3.0;
}

void WindowSizeCalculator::setWindowSizeType(unsigned type)
{
    if (type <= MaximumFrequencyResolution)
        windowSizeType = int32_t(type);
}

void WindowSizeCalculator::setUpdateValue(double value)
{
    if (windowSizeType == UpdatesPerSecond) {
        updatesPerSecond = std::clamp(value, AnalyzerDataLimits::MinUpdatesPerSecond, AnalyzerDataLimits::MaxUpdatesPerSecond);
    } else if (windowSizeType == Milliseconds && value > 0.0) {
        updatesPerSecond = std::clamp(1000.0 / value, AnalyzerDataLimits::MinUpdatesPerSecond, AnalyzerDataLimits::MaxUpdatesPerSecond);
    }
}

void WindowSizeCalculator::copyFrom(const AnalyzerData& other)
{
    windowSizeType = other.windowSizeType;
    updatesPerSecond = other.updatesPerSecond;
    fundamentalPeriodFactor = other.fundamentalPeriodFactor;
}

// ---- AnalyzerData

// The member initialisers are the defaults.
AnalyzerData::AnalyzerData() = default;

AnalyzerData::~AnalyzerData() = default;

void AnalyzerData::setDefaults()
{
    // The profile fields keep their values.
    const SchemaBase profile = *this;
    *this = AnalyzerData();
    static_cast<SchemaBase&>(*this) = profile;
}

int AnalyzerData::transformSize(int sampleRate) const
{
    const int r = std::min(numPointsPerTransform, numPointsPerHDTransform);
    if (windowSizeType == MaximumFrequencyResolution)
        return r;
    const double halfHop = std::round(double(sampleRate) / updatesPerSecond * 0.5);
    if (!(halfHop * 2.0 < double(r)))
        return r;
    return int(halfHop) * 2;
}

double AnalyzerData::windowInfo(int sampleRate, double& windowMs, int& size) const
{
    size = transformSize(sampleRate);
    windowMs = 1000.0 / sampleRate * size;
    return 1000.0 / windowMs;
}

double AnalyzerData::binWidth(int sampleRate) const
{
    return double(sampleRate) / numPointsPerTransform;
}

int AnalyzerData::pitchFrameSize(int sampleRate) const
{
    return AnalyzerDataLimits::powerOfTwoAtLeast(double(sampleRate) / pitchUpdatesPerSecond);
}

void AnalyzerData::pitchFrameOrderRange(int sampleRate, int& low, int& high) const
{
    const int shortest = int(double(sampleRate) / 200.0);
    const int longest = int(double(sampleRate) / 5.0);
    if (shortest >= 1 && longest >= 1) {
        low = int(std::ceil(std::log2(double(shortest))));
        high = int(std::floor(std::log2(double(longest))));
        if (high - low >= 3)
            return;
    }
    low = 8;
    high = 13;
}

int AnalyzerData::configureForPitchAnalysis(int sampleRate)
{
    windowSizeType = UpdatesPerSecond;
    windowFunction2 = PitchWindowFunction;
    const int b = pitchFrameSize(sampleRate);
    setNumPointsPerTransform(std::max(2 * b, 8192), true);
    updatesPerSecond = std::clamp(double(sampleRate) / b * 0.5, AnalyzerDataLimits::MinUpdatesPerSecond,
                                  AnalyzerDataLimits::MaxUpdatesPerSecond);
    return b;
}

bool AnalyzerData::pitchSettingsEqual(const AnalyzerData& o) const
{
    return pitchUpdatesPerSecond == o.pitchUpdatesPerSecond && pitchThreshold == o.pitchThreshold
           && avgPitchDuration == o.avgPitchDuration && lowestFrequency == o.lowestFrequency
           && highestFrequency == o.highestFrequency && minimumClarity == o.minimumClarity
           && minimumIntensity == o.minimumIntensity && preferHarmonicFundamental == o.preferHarmonicFundamental
           && vibratoTimeResolution == o.vibratoTimeResolution;
}

double AnalyzerData::setColorMapTop(double value)
{
    colorMapTop = std::clamp(value, -50.0, 0.0);
    return colorMapTop;
}

double AnalyzerData::setColorMapRange(double value)
{
    colorMapRange = std::clamp(value, 5.0, 200.0);
    return colorMapRange;
}

double AnalyzerData::setNormalizedSpectrumRange(double value)
{
    normalizedSpectrumRange = std::clamp(value, 5.0, 200.0);
    return normalizedSpectrumRange;
}

void AnalyzerData::setNumPointsPerTransform(int n, bool clamp)
{
    if (clamp)
        n = std::clamp(n, MinTransformSize, MaxTransformSize);
    numPointsPerTransform = n;
    if (numPointsPerHDTransform < n)
        numPointsPerHDTransform = n;
}

void AnalyzerData::setNumPointsPerHDTransform(int n, bool clamp)
{
    if (clamp)
        n = std::clamp(n, MinTransformSize, MaxTransformSize);
    numPointsPerHDTransform = n;
}

void AnalyzerData::setPitchUpdatesPerSecond(double x)
{
    pitchUpdatesPerSecond = std::clamp(x, AnalyzerDataLimits::MinPitchUpdates, AnalyzerDataLimits::MaxPitchUpdates);
}

void AnalyzerData::setPitchFrameSize(int frameSize, int sampleRate)
{
    if (frameSize > 0 && sampleRate > 0)
        setPitchUpdatesPerSecond(double(sampleRate) / frameSize);
}

void AnalyzerData::setSmoothedCurveRadius(double value)
{
    (dynamicSmoothingRadius ? smoothedCurveRadiusPercent : smoothedCurveRadiusHz) = value;
}

double AnalyzerData::smoothedCurveRadius() const
{
    return dynamicSmoothingRadius ? smoothedCurveRadiusPercent : smoothedCurveRadiusHz;
}

void AnalyzerData::readFromNode(AdvXMLParser::Element* node)
{
    using namespace XmlFieldRules;
    const bool overlay = overlayActive();
    if (!overlay)
        setDefaults();
    SchemaBase::readFromNode(node);

    // Values that size transforms and frames are bounded as the setters bound them.
    readBoundedDouble(node, L"updatesPerSecond", updatesPerSecond, AnalyzerDataLimits::MinUpdatesPerSecond,
                      AnalyzerDataLimits::MaxUpdatesPerSecond);
    readDouble(node, L"fundamentalPeriodFactor", fundamentalPeriodFactor);

    // A present but empty value keeps what the field had.
    std::wstring text;
    if (attributeText(node, L"windowSizeType", text)) {
        if (!text.empty())
            windowSizeType = std::max(parseInt(text), 0);
    } else if (!overlay) {
        windowSizeType = UpdatesPerSecond;
    }
    bool maximumResolution = false;
    if (readBool(node, L"useMaximumFreqResolution", maximumResolution) && maximumResolution)
        windowSizeType = MaximumFrequencyResolution;

    int32_t points = AnalyzerDataLimits::AbsentTransformLength;
    readInt(node, L"numPointsPerTransform", points);
    setNumPointsPerTransform(points, true);
    int32_t hdPoints = AnalyzerDataLimits::AbsentHDTransformLength;
    readInt(node, L"numPointsPerHDTransform", hdPoints);
    setNumPointsPerHDTransform(hdPoints, true);

    readDouble(node, L"colorMapTop", colorMapTop);
    readDouble(node, L"colorMapRange", colorMapRange);
    readDouble(node, L"normalizedSpectrumRange", normalizedSpectrumRange);

    readChoice(node, L"windowFunction2", windowFunction2, 0, MaxWindowFunction, DefaultWindowFunction, DefaultWindowFunction);

    readBoundedDouble(node, L"pitchUpdatesPerSecond", pitchUpdatesPerSecond, AnalyzerDataLimits::MinPitchUpdates,
                      AnalyzerDataLimits::MaxPitchUpdates);
    readDouble(node, L"pitchThreshold", pitchThreshold);
    readDouble(node, L"avgPitchDuration", avgPitchDuration);
    readBoundedUInt(node, L"freqDisplayDigits", freqDisplayDigits, 0, AnalyzerDataLimits::MaxFreqDisplayDigits);
    readDouble(node, L"ltasDuration", ltasDuration);
    readDouble(node, L"ltasTimeResolution", ltasTimeResolution);
    readBool(node, L"calculatePeaks", calculatePeaks);
    readDouble(node, L"lowestFrequency", lowestFrequency);
    readDouble(node, L"highestFrequency", highestFrequency);
    readDouble(node, L"minimumClarity", minimumClarity);
    readDouble(node, L"minimumIntensity", minimumIntensity);

    // Written for older readers; this program never filters before pitch detection.
    useHighPassFilterBeforePitch = false;

    readBool(node, L"preferHarmonicFundamental", preferHarmonicFundamental);
    readDouble(node, L"vibratoTimeResolution", vibratoTimeResolution);
    readDouble(node, L"resonanceIntensityTop", resonanceIntensityTop);
    readDouble(node, L"resonanceIntensityRange", resonanceIntensityRange);
    readBoundedInt(node, L"numSpectrogramPeaks", numSpectrogramPeaks, 0, AnalyzerDataLimits::MaxSpectrogramPeaks);
    readDouble(node, L"minPeakIntensity", minPeakIntensity);
    readDouble(node, L"minPeakFrequency", minPeakFrequency);
    readDouble(node, L"maxPeakFrequency", maxPeakFrequency);
    readBool(node, L"useSmoothedCurvesForPeaks", useSmoothedCurvesForPeaks);
    readBool(node, L"dynamicSmoothingRadius", dynamicSmoothingRadius);
    readDouble(node, L"smoothedCurveRadiusPercent", smoothedCurveRadiusPercent);
    readDouble(node, L"smoothedCurveRadiusHz", smoothedCurveRadiusHz);
}

void AnalyzerData::writeToNode(AdvXMLParser::Element* node)
{
    using namespace XmlFieldRules;
    SchemaBase::writeToNode(node);
    writeDouble(node, L"fundamentalPeriodFactor", fundamentalPeriodFactor);
    writeDouble(node, L"updatesPerSecond", updatesPerSecond);
    writeInt(node, L"numPointsPerTransform", numPointsPerTransform);
    writeInt(node, L"numPointsPerHDTransform", numPointsPerHDTransform);
    writeDouble(node, L"colorMapTop", colorMapTop);
    writeDouble(node, L"colorMapRange", colorMapRange);
    writeDouble(node, L"normalizedSpectrumRange", normalizedSpectrumRange);
    writeInt(node, L"windowFunction2", int32_t(windowFunction2));
    writeInt(node, L"windowSizeType", windowSizeType);
    writeDouble(node, L"pitchUpdatesPerSecond", pitchUpdatesPerSecond);
    writeDouble(node, L"pitchThreshold", pitchThreshold);
    writeDouble(node, L"avgPitchDuration", avgPitchDuration);
    writeInt(node, L"freqDisplayDigits", int32_t(freqDisplayDigits));
    writeDouble(node, L"ltasDuration", ltasDuration);
    writeDouble(node, L"ltasTimeResolution", ltasTimeResolution);
    writeBool(node, L"calculatePeaks", calculatePeaks);
    writeDouble(node, L"lowestFrequency", lowestFrequency);
    writeDouble(node, L"highestFrequency", highestFrequency);
    writeDouble(node, L"minimumClarity", minimumClarity);
    writeDouble(node, L"minimumIntensity", minimumIntensity);
    writeBool(node, L"useHighPassFilterBeforePitch", useHighPassFilterBeforePitch);
    writeBool(node, L"preferHarmonicFundamental", preferHarmonicFundamental);
    writeDouble(node, L"vibratoTimeResolution", vibratoTimeResolution);
    writeDouble(node, L"resonanceIntensityTop", resonanceIntensityTop);
    writeDouble(node, L"resonanceIntensityRange", resonanceIntensityRange);
    writeInt(node, L"numSpectrogramPeaks", numSpectrogramPeaks);
    writeDouble(node, L"minPeakIntensity", minPeakIntensity);
    writeDouble(node, L"minPeakFrequency", minPeakFrequency);
    writeDouble(node, L"maxPeakFrequency", maxPeakFrequency);
    writeBool(node, L"useSmoothedCurvesForPeaks", useSmoothedCurvesForPeaks);
    writeBool(node, L"dynamicSmoothingRadius", dynamicSmoothingRadius);
    writeDouble(node, L"smoothedCurveRadiusPercent", smoothedCurveRadiusPercent);
    writeDouble(node, L"smoothedCurveRadiusHz", smoothedCurveRadiusHz);
}

} // namespace Options
