#include "options/ResonanceNode.h"

#include "foundation/Log.h"
#include "foundation/XmlDocument.h"
#include "options/XmlFieldRules.h"

#include <algorithm>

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
    using namespace XmlFieldRules;
    // Values that are not numbers (or are out of all reason) would make every gain of the
    // resonance filter NaN: they keep the field's value.
    const auto readFinite = [node](const wchar_t* name, double& field, double low, double high) {
        if (hasValue(node, name))
            readBoundedDouble(node, name, field, low, high);
    };
    readBoolIfValue(node, L"enabled", enabled);
    readFinite(L"frequency", frequency, 0.0, 1.0e6);
    readFinite(L"bandwidth", bandwidth, 0.0, 1.0e6);
    intensity = NoIntensity;
    readFinite(L"intensity", intensity, NoIntensity, 1.0e6);
    hasIntensity = intensity > NoIntensity;
    gain = 1.0;
    readFinite(L"gain", gain, -1.0e6, 1.0e6);
}

void FilterParam::writeToNode(AdvXMLParser::Element* node)
{
    using namespace XmlFieldRules;
    writeBool(node, L"enabled", enabled);
    writeDouble(node, L"frequency", frequency);
    writeDouble(node, L"bandwidth", bandwidth);
    writeDouble(node, L"gain", gain);
    if (hasIntensity && intensity > NoIntensity)
        writeDouble(node, L"intensity", intensity);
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
    using namespace XmlFieldRules;
    // A time fraction that is not a number would leave the path unsortable.
    if (hasValue(node, L"timeFraction"))
        readBoundedDouble(node, L"timeFraction", timeFraction, 0.0, 1.0);
    readDoubleIfValue(node, L"smoothness", smoothness);
    readDoubleIfValue(node, L"duration", duration);
    readUIntIfValue(node, L"color", color);
    filterSet.lipDiameter = 0.0;
    readDoubleIfValue(node, L"lipdiameter", filterSet.lipDiameter);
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
    using namespace XmlFieldRules;
    writeDouble(node, L"timeFraction", timeFraction);
    writeDouble(node, L"smoothness", smoothness);
    writeDouble(node, L"duration", duration);
    writeUInt(node, L"color", color);
    if (filterSet.lipDiameter > 0.0)
        writeDouble(node, L"lipdiameter", filterSet.lipDiameter);
    if (!node || filterSet.filters.empty())
        return;
    AdvXMLParser::Element* list = node->addElement(L"Filters");
    for (Options::FilterParam& filter : filterSet.filters)
        filter.writeToNode(list->addElement(L"Filter"));
}
