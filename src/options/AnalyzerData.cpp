#include "options/AnalyzerData.h"

#include "options/XmlFieldTable.h"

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

// 2^round(log2(ratio)), the power of two whose length is nearest the one asked for (halves
// upwards), with the exponent kept inside the transform orders, so that a zero or absurd rate read
// from a document cannot overflow the shift.
int nearestPowerOfTwo(double ratio)
{
    double exponent = std::floor(std::log2(ratio) + 0.5);
    if (!(exponent >= 0.0))
        exponent = 0.0;
    exponent = std::min(exponent, double(AnalyzerData::MaxTransformOrder));
    return 1 << int(exponent);
}
} // namespace AnalyzerDataLimits

// The stored attributes after the schema's, in the order they are written. The transform lengths
// and the window size type have readers of their own; the high-pass flag is only written.
namespace AnalyzerDataXml {

using XmlFieldTable::Field;
using XmlFieldTable::Read;

const Field<AnalyzerData> Fields[] = {
    {L"fundamentalPeriodFactor", &AnalyzerData::fundamentalPeriodFactor},
    {L"updatesPerSecond", &AnalyzerData::updatesPerSecond,
     Read::Bounded, AnalyzerDataLimits::MinUpdatesPerSecond, AnalyzerDataLimits::MaxUpdatesPerSecond},
    {L"numPointsPerTransform", &AnalyzerData::numPointsPerTransform, Read::WriteOnly},
    {L"numPointsPerHDTransform", &AnalyzerData::numPointsPerHDTransform, Read::WriteOnly},
    {L"colorMapTop", &AnalyzerData::colorMapTop},
    {L"colorMapRange", &AnalyzerData::colorMapRange},
    {L"normalizedSpectrumRange", &AnalyzerData::normalizedSpectrumRange},
    {L"windowFunction2", &AnalyzerData::windowFunction2,
     Read::Choice, 0, AnalyzerData::MaxWindowFunction, AnalyzerData::DefaultWindowFunction,
     AnalyzerData::DefaultWindowFunction},
    {L"windowSizeType", &AnalyzerData::windowSizeType, Read::WriteOnly},
    {L"pitchUpdatesPerSecond", &AnalyzerData::pitchUpdatesPerSecond,
     Read::Bounded, AnalyzerDataLimits::MinPitchUpdates, AnalyzerDataLimits::MaxPitchUpdates},
    {L"pitchThreshold", &AnalyzerData::pitchThreshold},
    {L"avgPitchDuration", &AnalyzerData::avgPitchDuration},
    {L"freqDisplayDigits", &AnalyzerData::freqDisplayDigits,
     Read::Bounded, 0, AnalyzerDataLimits::MaxFreqDisplayDigits},
    {L"ltasDuration", &AnalyzerData::ltasDuration},
    {L"ltasTimeResolution", &AnalyzerData::ltasTimeResolution},
    {L"calculatePeaks", &AnalyzerData::calculatePeaks},
    {L"lowestFrequency", &AnalyzerData::lowestFrequency},
    {L"highestFrequency", &AnalyzerData::highestFrequency},
    {L"minimumClarity", &AnalyzerData::minimumClarity},
    {L"minimumIntensity", &AnalyzerData::minimumIntensity},
    {L"useHighPassFilterBeforePitch", &AnalyzerData::useHighPassFilterBeforePitch, Read::WriteOnly},
    {L"preferHarmonicFundamental", &AnalyzerData::preferHarmonicFundamental},
    {L"vibratoTimeResolution", &AnalyzerData::vibratoTimeResolution},
    {L"resonanceIntensityTop", &AnalyzerData::resonanceIntensityTop},
    {L"resonanceIntensityRange", &AnalyzerData::resonanceIntensityRange},
    {L"numSpectrogramPeaks", &AnalyzerData::numSpectrogramPeaks,
     Read::Bounded, 0, AnalyzerDataLimits::MaxSpectrogramPeaks},
    {L"minPeakIntensity", &AnalyzerData::minPeakIntensity},
    {L"minPeakFrequency", &AnalyzerData::minPeakFrequency},
    {L"maxPeakFrequency", &AnalyzerData::maxPeakFrequency},
    {L"useSmoothedCurvesForPeaks", &AnalyzerData::useSmoothedCurvesForPeaks},
    {L"dynamicSmoothingRadius", &AnalyzerData::dynamicSmoothingRadius},
    {L"smoothedCurveRadiusPercent", &AnalyzerData::smoothedCurveRadiusPercent},
    {L"smoothedCurveRadiusHz", &AnalyzerData::smoothedCurveRadiusHz},
};

} // namespace AnalyzerDataXml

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
    // The pitch resolution is a time: its frame is the power of two nearest that time at the
    // rate. Rounding up instead would double the frame wherever rate / updates lies just above a
    // power of two, as the profiles' 44 updates per second do at 48 kHz (1091 samples -> 2048,
    // 43 ms where 44.1 kHz has 23 ms), and the longer frame flattens the vibrato.
    return AnalyzerDataLimits::nearestPowerOfTwo(double(sampleRate) / pitchUpdatesPerSecond);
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
    XmlFieldTable::readFields(node, *this, AnalyzerDataXml::Fields);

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

    // Written for older readers; this program never filters before pitch detection.
    useHighPassFilterBeforePitch = false;
}

void AnalyzerData::writeToNode(AdvXMLParser::Element* node)
{
    SchemaBase::writeToNode(node);
    XmlFieldTable::writeFields(node, *this, AnalyzerDataXml::Fields);
}

} // namespace Options
