#pragma once
// Frequency bands laid over the frequency views, which filter what is heard: one band and the
// list of a slider layout with its switches. The list is node-stable, so the hot and solo
// filters keep pointing at the same band while others are added, removed or sorted. GUI thread.

#include "foundation/LoadableFromXML.h"

#include <list>
#include <utility>
#include <vector>

class LinLogConverter;

class FrequencyFilter : public LoadableFromXML
{
public:
    // Swaps the edges when the lower lies above the upper.
    void normalise();
    // Absent attributes leave their fields.
    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;

    float lowerFrequency = 0.0f;
    float upperFrequency = 0.0f;
    float strength = 1.0f;
    bool enabled = true;
};

class FrequencyFilterData : public LoadableFromXML
{
public:
    explicit FrequencyFilterData(bool inclusive = true);
    FrequencyFilterData(const FrequencyFilterData& other);
    FrequencyFilterData& operator=(const FrequencyFilterData& other);

    // Adds a band around frequency (or above the last band when it is not on show) and sorts.
    FrequencyFilter* addFilterAt(const LinLogConverter& scale, double frequency);
    void setInclusive(bool on);
    void enableAll();
    void disableAll();
    void removeAll();
    void removeHotFilter();
    void toggleSolo();
    void setHot(FrequencyFilter* filter, int part, bool marked);
    // Rounded band edges of the filters that count as enabled, in list order.
    void enabledBands(std::vector<std::pair<int, int>>& out) const;
    void sortFilters();
    bool isEmpty() const { return filters.empty(); }
    int count() const { return int(filters.size()); }

    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;

    std::list<FrequencyFilter> filters;
    FrequencyFilter* hotFilter = nullptr;
    FrequencyFilter* soloFilter = nullptr;
    int hotPart = 0;
    // Set while the pointer rests on the hot filter or the filter is being modified.
    bool hotFlag = false;
    bool inclusive = true;
    bool active = true;
    bool useCurve = false;
};

// The channel layout a recording is shown and analysed with.
class FileFormatData : public LoadableFromXML
{
public:
    static constexpr int None = 7;

    void setChannelType(int type) { channelType = type; }
    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;

    int channelType = None;
};
