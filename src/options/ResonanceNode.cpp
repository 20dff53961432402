#include "options/ResonanceNode.h"

#include "foundation/Log.h"
#include "foundation/XmlDocument.h"
#include "options/XmlFieldTable.h"

#include <algorithm>

// The stored attributes in the order they are written. Numbers that are not numbers (or are out
// of all reason) would make every gain of the resonance filter NaN, and a time fraction that is
// not a number would leave the path unsortable: such values keep the field's value.
namespace ResonanceNodeXml {

using Options::FilterParam;
using XmlFieldTable::Field;
using XmlFieldTable::Read;

bool storesIntensity(const FilterParam& filter)
{
    return filter.filterHasIntensity() && filter.intensity > FilterParam::NoIntensity;
}

const Field<FilterParam> FilterFields[] = {
    {L"enabled", &FilterParam::enabled, Read::IfValue},
    {L"frequency", &FilterParam::frequency, Read::BoundedIfValue, 0.0, 1.0e6},
    {L"bandwidth", &FilterParam::bandwidth, Read::BoundedIfValue, 0.0, 1.0e6},
    {L"gain", &FilterParam::gain, Read::BoundedIfValue, -1.0e6, 1.0e6},
    {L"intensity", &FilterParam::intensity, Read::BoundedIfValue, FilterParam::NoIntensity, 1.0e6, 0, 0,
     &storesIntensity},
};

// "lipdiameter" follows, written only when set; the list of filters is the record's own.
const Field<ResonanceNode> NodeFields[] = {
    {L"timeFraction", &ResonanceNode::timeFraction, Read::BoundedIfValue, 0.0, 1.0},
    {L"smoothness", &ResonanceNode::smoothness, Read::IfValue},
    {L"duration", &ResonanceNode::duration, Read::IfValue},
    {L"color", &ResonanceNode::color, Read::IfValue},
};

} // namespace ResonanceNodeXml

namespace Options {

FilterParam::FilterParam() = default;
FilterParam::FilterParam(const FilterParam& other) = default;
FilterParam& FilterParam::operator=(const FilterParam& other) = default;
FilterParam::~FilterParam() = default;

void FilterParam::setIntensity(double value)
{
    intensity = value;
    hasIntensity = value > NoIntensity;
}

bool FilterParam::orderedBefore(const FilterParam& a, const FilterParam& b)
{
    if (a.enabled != b.enabled)
        return a.enabled;
    return a.frequency < b.frequency;
}

void FilterParam::readFromNode(AdvXMLParser::Element* node)
{
    intensity = NoIntensity;
    gain = 1.0;
    XmlFieldTable::readFields(node, *this, ResonanceNodeXml::FilterFields);
    hasIntensity = intensity > NoIntensity;
}

void FilterParam::writeToNode(AdvXMLParser::Element* node)
{
    XmlFieldTable::writeFields(node, *this, ResonanceNodeXml::FilterFields);
}

} // namespace Options

ResonanceNode::ResonanceNode() = default;
ResonanceNode::ResonanceNode(const ResonanceNode& other) = default;
ResonanceNode& ResonanceNode::operator=(const ResonanceNode& other) = default;
ResonanceNode::~ResonanceNode() = default;

const Options::FilterParam& ResonanceNode::defaultFilter()
{
    static const Options::FilterParam filter;
    return filter;
}

void ResonanceNode::setTimeFraction(double t)
{
    timeFraction = std::clamp(t, 0.0, 1.0);
}

void ResonanceNode::setSmoothnessAndDuration(double smoothnessValue, double durationValue)
{
    smoothness = smoothnessValue;
    duration = durationValue;
}

void ResonanceNode::setFilters(const FilterSet& other)
{
    filterSet = other;
}

void ResonanceNode::growFiltersFrom(std::size_t count, const ResonanceNode& source)
{
    auto& list = filterSet.filters;
    for (std::size_t i = list.size(); i < count; ++i)
        list.push_back(i < source.filters().size() ? source.filters()[i] : Options::FilterParam());
}

void ResonanceNode::setFiltersWithFormants(double f1, double f2, const ResonanceNode& source)
{
    auto& list = filterSet.filters;
    if (&source != this) {
        const std::size_t count = source.filters().size();
        if (list.size() > count)
            list.resize(count);
        else
            growFiltersFrom(count, source);
    }
    const auto setFormant = [&list](std::size_t index, double f) {
        if (f <= 0.0 || list.size() <= index)
            return;
        list[index].frequency = f;
        list[index].bandwidth = formantBandwidthForFrequency(f);
        list[index].enabled = true;
    };
    setFormant(0, f1);
    setFormant(1, f2);
}

double formantBandwidthForFrequency(double f)
{
    return f / 61.0 + 42.0 + f * f / 240000.0;
}

void ResonanceNode::sortFilters(bool firstTwoOnly)
{
    auto& list = filterSet.filters;
    if (firstTwoOnly) {
        if (list.size() >= 2 && Options::FilterParam::orderedBefore(list[1], list[0]))
            std::swap(list[0], list[1]);
        return;
    }
    std::stable_sort(list.begin(), list.end(), Options::FilterParam::orderedBefore);
}

void ResonanceNode::formantPair(double& f1, double& f2) const
{
    if (filters().size() < 2) {
        f1 = f2 = 0.0;
        return;
    }
    f1 = filters()[0].frequency;
    f2 = filters()[1].frequency;
}

const Options::FilterParam& ResonanceNode::filterAt(const ControlPoint& point) const
{
    if (point.filterIndex < 0 || std::size_t(point.filterIndex) >= filters().size())
        return defaultFilter();
    return filters()[std::size_t(point.filterIndex)];
}

bool ResonanceNode::moveFilter(const ControlPoint& point, bool withIntensity)
{
    if (point.filterIndex < 0 || std::size_t(point.filterIndex) >= filters().size())
        return false;
    Options::FilterParam& filter = filters()[std::size_t(point.filterIndex)];
    filter.frequency = point.frequency;
    if (withIntensity) {
        filter.intensity = point.intensity;
        filter.hasIntensity = true;
    }
    return true;
}

void ResonanceNode::readFromNode(AdvXMLParser::Element* node)
{
    XmlFieldTable::readFields(node, *this, ResonanceNodeXml::NodeFields);
    filterSet.lipDiameter = 0.0;
    XmlFieldRules::readDoubleIfValue(node, L"lipdiameter", filterSet.lipDiameter);
    filterSet.filters.clear();
    if (node) {
        AdvXMLParser::Element* list = node->findChildElement(L"Filters");
        for (const auto& child : list->getChildren()) {
            if (!child->isNodeType(AdvXMLParser::ElementNode) || child->getName() != L"Filter")
                continue;
            if (filterSet.filters.size() >= kMaxFilters) {
                logPrintf(LogWarning, "Resonance node: filters beyond %d are skipped", int(kMaxFilters));
                break;
            }
            Options::FilterParam filter;
            filter.readFromNode(static_cast<AdvXMLParser::Element*>(child.get()));
            filterSet.filters.push_back(filter);
        }
    }
    sortFilters(false);
}

void ResonanceNode::writeToNode(AdvXMLParser::Element* node)
{
    XmlFieldTable::writeFields(node, *this, ResonanceNodeXml::NodeFields);
    if (filterSet.lipDiameter > 0.0)
        XmlFieldRules::writeDouble(node, L"lipdiameter", filterSet.lipDiameter);
    if (!node || filterSet.filters.empty())
        return;
    AdvXMLParser::Element* list = node->addElement(L"Filters");
    for (Options::FilterParam& filter : filterSet.filters)
        filter.writeToNode(list->addElement(L"Filter"));
}
