#include "options/FrequencyFilterData.h"

#include "foundation/Log.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/LinLogConverter.h"
#include "options/XmlFieldTable.h"

#include <algorithm>
#include <cmath>

namespace FrequencyFilterRules {

// Band edges beyond this are no frequencies anyone can hear or analyse.
constexpr float MaxFrequency = 1.0e6f;

bool filterBefore(const FrequencyFilter& a, const FrequencyFilter& b)
{
    return a.lowerFrequency < b.lowerFrequency
           || (a.lowerFrequency == b.lowerFrequency && a.upperFrequency > b.upperFrequency);
}

int roundEdge(float value)
{
    return int(std::max(value, 0.0f) + 0.5f);
}

// Non-finite or out-of-range edges and strengths become usable values, with a log line.
void sanitise(FrequencyFilter& filter, int line)
{
    auto clampEdge = [line](float& value) {
        if (std::isfinite(value) && value >= 0.0f && value <= MaxFrequency)
            return;
        const float fixed = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, MaxFrequency);
        logPrintf(2, "Frequency filter edge %g read as %g (line %d)", double(value), double(fixed), line);
        value = fixed;
    };
    clampEdge(filter.lowerFrequency);
    clampEdge(filter.upperFrequency);
    if (!std::isfinite(filter.strength) || filter.strength < 0.0f) {
        logPrintf(2, "Frequency filter strength %g read as 1 (line %d)", double(filter.strength), line);
        filter.strength = 1.0f;
    }
}

} // namespace FrequencyFilterRules

// The stored attributes of a band, the list's switches and the channel layout, in the order they are
// written.
namespace FrequencyFilterXml {

using XmlFieldTable::Field;

const Field<FrequencyFilter> FilterFields[] = {
    {L"lowerFrequency", &FrequencyFilter::lowerFrequency},
    {L"upperFrequency", &FrequencyFilter::upperFrequency},
    {L"enabled", &FrequencyFilter::enabled},
    {L"strength", &FrequencyFilter::strength},
};

const Field<FrequencyFilterData> SwitchFields[] = {
    {L"inclusive", &FrequencyFilterData::inclusive},
    {L"active", &FrequencyFilterData::active},
    {L"useCurve", &FrequencyFilterData::useCurve},
};

// An empty value counts as missing.
const Field<FileFormatData> FileFormatFields[] = {
    {L"channelType", &FileFormatData::channelType, XmlFieldTable::Read::Choice, 0, 5, FileFormatData::None,
     FileFormatData::None, nullptr, XmlFieldTable::EmptyChoice::Absent},
};

} // namespace FrequencyFilterXml

void FrequencyFilter::normalise()
{
    if (lowerFrequency > upperFrequency)
        std::swap(lowerFrequency, upperFrequency);
}

void FrequencyFilter::readFromNode(AdvXMLParser::Element* element)
{
    XmlFieldTable::readFields(element, *this, FrequencyFilterXml::FilterFields);
    FrequencyFilterRules::sanitise(*this, element->getStartLine());
    normalise();
}

void FrequencyFilter::writeToNode(AdvXMLParser::Element* element)
{
    XmlFieldTable::writeFields(element, *this, FrequencyFilterXml::FilterFields);
}

FrequencyFilterData::FrequencyFilterData(bool inclusiveMode) : inclusive(inclusiveMode) {}

FrequencyFilterData::FrequencyFilterData(const FrequencyFilterData& other)
    : LoadableFromXML(other), filters(other.filters), inclusive(other.inclusive), active(other.active),
      useCurve(other.useCurve)
{
}

FrequencyFilterData& FrequencyFilterData::operator=(const FrequencyFilterData& other)
{
    if (this != &other) {
        filters = other.filters;
        inclusive = other.inclusive;
        active = other.active;
        useCurve = other.useCurve;
        hotFilter = nullptr;
        soloFilter = nullptr;
        hotPart = 0;
        hotFlag = false;
    }
    return *this;
}

void FrequencyFilterData::sortFilters()
{
    filters.sort(FrequencyFilterRules::filterBefore);
}

FrequencyFilter* FrequencyFilterData::addFilterAt(const LinLogConverter& scale, double frequency)
{
    LinLogConverter unflipped(scale);
    unflipped.setFlipped(false);
    const double w = std::round(scale.pixelExtent() / 15.0);
    const double lo = unflipped.fromPixel(scale.pixelStart());
    const double hi = unflipped.fromPixel(scale.pixelEnd());
    auto valueAt = [&unflipped](double pixel) { return unflipped.fromPixel(pixel); };
    double from = 0.0;
    double to = 0.0;
    if (lo < frequency && frequency < hi) {
        const double p = std::max(double(scale.toPixel(frequency)), w);
        from = valueAt(p - w);
        to = valueAt(p + w);
    } else {
        double p = 0.0;
        if (!filters.empty())
            p = scale.toPixel(std::max(lo, std::min(double(filters.back().upperFrequency), hi)));
        from = valueAt(p + w);
        to = valueAt(p + 1.6 * w);
    }
    FrequencyFilter filter;
    filter.lowerFrequency = float(from);
    filter.upperFrequency = float(to);
    filter.strength = inclusive ? 1.0f : 0.0f;
    filter.enabled = true;
    filter.normalise();
    filters.push_back(filter);
    FrequencyFilter* added = &filters.back();
    sortFilters();
    return added;
}

void FrequencyFilterData::setInclusive(bool on)
{
    inclusive = on;
    for (FrequencyFilter& filter : filters)
        filter.strength = on ? 1.0f : 0.0f;
}

void FrequencyFilterData::enableAll()
{
    for (FrequencyFilter& filter : filters)
        filter.enabled = true;
}

void FrequencyFilterData::disableAll()
{
    for (FrequencyFilter& filter : filters)
        filter.enabled = false;
}

void FrequencyFilterData::removeAll()
{
    hotFilter = nullptr;
    soloFilter = nullptr;
    filters.clear();
}

void FrequencyFilterData::removeHotFilter()
{
    if (hotFilter) {
        if (soloFilter == hotFilter)
            soloFilter = nullptr;
        filters.remove_if([this](const FrequencyFilter& f) { return &f == hotFilter; });
    }
    hotFilter = nullptr;
}

void FrequencyFilterData::toggleSolo()
{
    if (!hotFilter || filters.size() < 2)
        return;
    soloFilter = soloFilter == hotFilter ? nullptr : hotFilter;
}

void FrequencyFilterData::setHot(FrequencyFilter* filter, int part, bool marked)
{
    hotFilter = filter;
    hotPart = part;
    hotFlag = marked;
}

void FrequencyFilterData::enabledBands(std::vector<std::pair<int, int>>& out) const
{
    out.clear();
    for (const FrequencyFilter& filter : filters) {
        const bool counts = soloFilter ? &filter == soloFilter : filter.enabled;
        if (counts)
            out.emplace_back(FrequencyFilterRules::roundEdge(filter.lowerFrequency),
                             FrequencyFilterRules::roundEdge(filter.upperFrequency));
    }
}

void FrequencyFilterData::readFromNode(AdvXMLParser::Element* element)
{
    removeAll();
    hotPart = 0;
    hotFlag = false;
    for (const auto& child : element->getChildren()) {
        if (!child->isNodeType(AdvXMLParser::ElementNode) || child->getName() != L"Filter")
            continue;
        FrequencyFilter filter;
        filter.readFromNode(static_cast<AdvXMLParser::Element*>(child.get()));
        filters.push_back(filter);
    }
    XmlFieldTable::readFields(element, *this, FrequencyFilterXml::SwitchFields);
    sortFilters();
}

void FrequencyFilterData::writeToNode(AdvXMLParser::Element* element)
{
    for (FrequencyFilter& filter : filters)
        filter.writeToNode(element->addElement(L"Filter"));
    XmlFieldTable::writeFields(element, *this, FrequencyFilterXml::SwitchFields);
}

void FileFormatData::readFromNode(AdvXMLParser::Element* element)
{
    XmlFieldTable::readFields(element, *this, FrequencyFilterXml::FileFormatFields);
}

void FileFormatData::writeToNode(AdvXMLParser::Element* element)
{
    XmlFieldTable::writeFields(element, *this, FrequencyFilterXml::FileFormatFields);
}
