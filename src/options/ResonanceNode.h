#pragma once
// One node of a resonance path with its formant filters. Used by the tone generator's profiles,
// the file sessions' formant sets and the main options record's default formant node.
// Written as an element with "Filters"/"Filter" children (node form).

#include "foundation/LoadableFromXML.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Options {

// Read accessors the filter editor of the resonances page uses.
class FilterParamBase
{
public:
    double filterFrequency() const { return frequency; }
    double filterBandwidth() const { return bandwidth; }
    double filterGain() const { return gain; }
    bool filterEnabled() const { return enabled; }
    bool filterHasIntensity() const { return hasIntensity; }
    double filterIntensity() const { return intensity; }

    double frequency = 0.0;
    double bandwidth = 50.0;
    double gain = 1.0;
    bool enabled = false;
    bool hasIntensity = false;
    double intensity = -10000.0; // -10000: no intensity
};

// One formant (resonance) filter, element "Filter".
class FilterParam : public LoadableFromXML, public FilterParamBase
{
public:
    static constexpr double NoIntensity = -10000.0;

    FilterParam();
    FilterParam(const FilterParam& other);
    FilterParam& operator=(const FilterParam& other);
    ~FilterParam() override;

    void setIntensity(double value);

    void readFromNode(AdvXMLParser::Element* node) override;
    void writeToNode(AdvXMLParser::Element* node) override;
    std::wstring elementName() const override { return L"Filter"; }

    // Enabled before disabled, then ascending frequency.
    static bool orderedBefore(const FilterParam& a, const FilterParam& b);
};

} // namespace Options

// The filters and lip diameter of a node, handed around and copied as one unit.
struct FilterSet
{
    std::vector<Options::FilterParam> filters;
    double lipDiameter = 0.0; // 0: not set
};

// The handle of a formant filter as the frequency view passes it.
struct ControlPoint
{
    float frequency = 0.0f;
    float intensity = 0.0f;
    int32_t filterIndex = 0;
};

class ResonanceNode : public LoadableFromXML
{
public:
    // Nodes come from files users exchange: filters beyond this many are not read.
    static constexpr std::size_t kMaxFilters = 64;

    ResonanceNode();
    ResonanceNode(const ResonanceNode& other);
    ResonanceNode& operator=(const ResonanceNode& other);
    ~ResonanceNode() override;

    const std::vector<Options::FilterParam>& filters() const { return filterSet.filters; }
    std::vector<Options::FilterParam>& filters() { return filterSet.filters; }
    double lipDiameter() const { return filterSet.lipDiameter; }
    void setLipDiameter(double value) { filterSet.lipDiameter = value; }

    void setTimeFraction(double t);
    void setSmoothnessAndDuration(double smoothnessValue, double durationValue);
    // The filter list and lip diameter become copies of another node's.
    void setFilters(const FilterSet& other);
    void growFiltersFrom(std::size_t count, const ResonanceNode& source);
    // Sizes the list to source's (new entries copied from source, existing ones kept; nothing
    // when source is this node), then sets filter 0 to f1 and filter 1 to f2 with their default
    // bandwidths, enabled; a frequency of 0 or less leaves its filter alone.
    void setFiltersWithFormants(double f1, double f2, const ResonanceNode& source);
    void sortFilters(bool firstTwoOnly);
    // Frequencies of filters 0 and 1; both 0 with fewer than two filters.
    void formantPair(double& f1, double& f2) const;
    // The filter at the point's index, or the shared default filter for an invalid index.
    const Options::FilterParam& filterAt(const ControlPoint& point) const;
    bool moveFilter(const ControlPoint& point, bool withIntensity);

    static const Options::FilterParam& defaultFilter();

    void readFromNode(AdvXMLParser::Element* node) override;
    void writeToNode(AdvXMLParser::Element* node) override;

    double timeFraction = 0.0;
    double smoothness = 20.0;
    double duration = 0.0;
    uint32_t color = 0;
    FilterSet filterSet;
};

// The default bandwidth in Hz of a formant at frequency f in Hz: f/61 + 42 + f²/240000.
double formantBandwidthForFrequency(double f);
