#include "options/SliderData.h"

#include "foundation/Log.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/XmlFieldTable.h"

#include <algorithm>
#include <cmath>

namespace SliderDataFields {

using XmlFieldTable::Field;

// The label settings in attribute order.
const Field<SliderData> LabelFields[] = {
    {L"allLabelsSameWidth", &SliderData::allLabelsSameWidth},
    {L"showNoteName", &SliderData::showNoteName},
    {L"showFrequency", &SliderData::showFrequency},
    {L"hideMiddleLabels", &SliderData::hideMiddleLabels},
    {L"highlightNoteBoundaries", &SliderData::highlightNoteBoundaries},
    {L"playTopLabels", &SliderData::playTopLabels},
    {L"playBottomLabels", &SliderData::playBottomLabels},
    {L"playbackPlay", &SliderData::playbackPlay},
    {L"showSliders", &SliderData::showSliders},
    {L"drawOnlyUndertoneOctaves", &SliderData::drawOnlyUndertoneOctaves},
    {L"highlightMatchingLines", &SliderData::highlightMatchingLines},
    {L"dataPointOutputFile", &SliderData::dataPointOutputFile},
};

bool startBefore(const OvertoneSlider& a, const OvertoneSlider& b)
{
    return a.start < b.start;
}

} // namespace SliderDataFields

void SliderSnapshot::reset(bool temporalMode)
{
    numSliders = 0;
    temporal = temporalMode;
    activeSliderIndex = -1;
    focusLine = 0;
    timeStart = 0.0f;
    timeEnd = 0.0f;
    entries.clear();
    selectedSliders.clear();
}

void SliderSnapshot::addSlider(const Entry& entry)
{
    entries.push_back(entry);
    numSliders = uint32_t(entries.size());
}

void SliderSnapshot::sortByStart()
{
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.start < b.start; });
}

SliderData::SliderData()
{
    setNumSliders(0, false);
}

SliderData::SliderData(const SliderData& other) = default;
SliderData& SliderData::operator=(const SliderData& other) = default;

void SliderData::readFromNode(AdvXMLParser::Element* element)
{
    std::wstring text;
    if (XmlFieldRules::attributeText(element, L"timestamp", text) && !text.empty()) {
        wchar_t* endOfNumber = nullptr;
        const unsigned long long value = std::wcstoull(text.c_str(), &endOfNumber, 10);
        if (endOfNumber != text.c_str())
            timestamp = value;
    }
    loadFromElement(element, true, true, true);
}

void SliderData::writeToNode(AdvXMLParser::Element* element)
{
    setXmlUInt64(element->getOrAddAttribute(L"timestamp"), timestamp);
    saveToElement(element, true, true, true);
}

int SliderData::readSliderList(AdvXMLParser::Element* list, std::vector<OvertoneSlider>& into)
{
    into.clear();
    int position = 0;
    for (const auto& child : list->getChildren()) {
        if (!child->isNodeType(AdvXMLParser::ElementNode))
            continue;
        const std::wstring& tag = child->getName();
        if (tag == L"Slider" || tag == L"Note") {
            into.emplace_back();
            OvertoneSlider& s = into.back();
            s.read(static_cast<AdvXMLParser::Element*>(child.get()));
            if (s.start < 0.0f)
                s.start = float(position);
        }
        ++position;
    }
    std::stable_sort(into.begin(), into.end(), SliderDataFields::startBefore);
    for (size_t i = 0; i < into.size(); ++i) {
        if (into[i].end >= 0.0f)
            continue;
        into[i].end = i + 1 < into.size() ? into[i + 1].start : float(into.size());
    }
    into.erase(std::remove_if(into.begin(), into.end(), [](const OvertoneSlider& s) { return !(s.start < s.end); }),
               into.end());
    return int(into.size());
}

void SliderData::loadLabelSettings(AdvXMLParser::Element* element, bool readLabelSettings, bool& temporalOut)
{
    if (readLabelSettings) {
        labelsShown = true;
        XmlFieldTable::readFields(element, *this, SliderDataFields::LabelFields);
    }
    if (AdvXMLParser::Attribute* attribute = element->findAttribute(L"temporal"); !attribute->isNull())
        temporalOut = attribute->getValue() == L"true";
}

void SliderData::loadFromElement(AdvXMLParser::Element* element, bool readLabelSettings, bool readSliders,
                                 bool readRulers)
{
    if (element->getName() == L"Harmexa") {
        readFromNode(element->findChildElement(L"SliderData"));
        return;
    }
    if (readSliders) {
        XmlFieldRules::readString(element, L"name", name);
        loadLabelSettings(element, readLabelSettings, temporal);
        if (temporal) {
            readSliderList(element->findChildElement(L"Sliders"), inactiveSliders);
            numSliders = readSliderList(element->findChildElement(L"Notes"), activeSliders);
            takenOverFirst = 0;
            takenOverEnd = numSliders;
        } else {
            const int count = readSliderList(element->findChildElement(L"Sliders"), activeSliders);
            numSliders = std::min(count, StaticSliderLimit);
            readSliderList(element->findChildElement(L"Notes"), inactiveSliders);
            setTimeRange(0.0, numSliders, nullptr, true);
            maxSliders = StaticSliderLimit;
        }
        int32_t n = numSliders;
        XmlFieldRules::readInt(element, L"numSliders", n);
        if (n < 0) {
            logPrintf(2, "Slider layout with numSliders %d read as 0", int(n));
            n = 0;
        }
        setNumSliders(n, false);
    }
    if (readRulers) {
        auto childOrEmpty = [element](const wchar_t* tag) { return element->findChildElement(tag); };
        rulers.readFromNode(childOrEmpty(L"Rulers"));
        amplitudeRulers.readFromNode(childOrEmpty(L"AmplitudeRulers"));
        filters.readFromNode(childOrEmpty(L"FrequencyFilter"));
        fileFormat.readFromNode(childOrEmpty(L"FileFormat"));
    }
    markAllChanged();
}

void SliderData::saveLabelSettings(AdvXMLParser::Element* element, bool writeLabelSettings)
{
    if (writeLabelSettings)
        XmlFieldTable::writeFields(element, *this, SliderDataFields::LabelFields);
    XmlFieldRules::writeBool(element, L"temporal", temporal);
}

void SliderData::writeSliderList(AdvXMLParser::Element* element, const wchar_t* listName,
                                 const std::vector<OvertoneSlider>& set)
{
    if (set.empty())
        return;
    AdvXMLParser::Element* list = element->getOrAddElement(listName);
    list->clearChildren();
    for (size_t i = 0; i < set.size(); ++i) {
        const bool endIsNextStart = i + 1 < set.size() && std::fabs(set[i].end - set[i + 1].start) < 1e-6f;
        set[i].write(list->addElement(L"Note"), endIsNextStart);
    }
}

void SliderData::saveToElement(AdvXMLParser::Element* element, bool writeLabelSettings, bool writeSliders,
                               bool writeRulers)
{
    if (writeSliders) {
        saveLabelSettings(element, writeLabelSettings);
        XmlFieldRules::writeString(element, L"name", name);
        XmlFieldRules::writeInt(element, L"numSliders", numSliders);
        if (temporal) {
            writeSliderList(element, L"Notes", activeSliders);
        } else {
            writeSliderList(element, L"Notes", inactiveSliders);
            writeSliderList(element, L"Sliders", activeSliders);
        }
    }
    if (writeRulers) {
        auto fresh = [element](const wchar_t* tag) {
            AdvXMLParser::Element* child = element->getOrAddElement(tag);
            child->clearChildren();
            return child;
        };
        if (!rulers.isEmpty())
            rulers.writeToNode(fresh(L"Rulers"));
        if (!amplitudeRulers.isEmpty())
            amplitudeRulers.writeToNode(fresh(L"AmplitudeRulers"));
        if (!filters.isEmpty())
            filters.writeToNode(fresh(L"FrequencyFilter"));
        fileFormat.writeToNode(fresh(L"FileFormat"));
    }
}

void SliderData::refreshSliderLines(OvertoneSlider& s) const
{
    s.refreshLines(labelsShown, showNoteName, showFrequency, hideMiddleLabels, true, drawOnlyUndertoneOctaves);
}

void SliderData::setVisibleAll()
{
    firstVisible = 0;
    endVisible = numSliders;
}

void SliderData::recomputeVisibleSpans()
{
    for (int i = firstVisible; i < endVisible && i < int(activeSliders.size()); ++i)
        activeSliders[size_t(i)].setRelativeFromTimes(timeWindow);
}

void SliderData::rebuildUsedLines()
{
    for (int i = 0; i < numSliders && i < int(activeSliders.size()); ++i)
        refreshSliderLines(activeSliders[size_t(i)]);
}

void SliderData::setNumSliders(int n, bool force)
{
    if (!force && (temporal || n == numSliders))
        return;
    n = std::clamp(n, 0, maxSliders);
    numSliders = n;
    for (int i = int(activeSliders.size()); i < n; ++i) {
        activeSliders.emplace_back();
        activeSliders.back().start = float(i);
        activeSliders.back().end = float(i + 1);
    }
    setVisibleAll();
    rebuildUsedLines();
    markMatchingLines();
    if (n > 0) {
        timeWindow.set(activeSliders.front().start, activeSliders[size_t(n - 1)].end);
        recomputeVisibleSpans();
    }
    markAllChanged();
}

void SliderData::setTemporal(bool on)
{
    if (on == temporal)
        return;
    temporal = on;
    if (on) {
        if (inactiveSliders.empty()) {
            for (int i = firstVisible; i < endVisible && i < int(activeSliders.size()); ++i) {
                OvertoneSlider note = activeSliders[size_t(i)];
                const double span = timeEnd - timeStart;
                const double mid = (timeStart + timeEnd) / 2.0;
                note.start = float((note.relativeStart - 0.5) * span + mid);
                note.end = float((note.relativeEnd - 0.5) * span + mid);
                inactiveSliders.push_back(note);
            }
        }
        std::swap(activeSliders, inactiveSliders);
        setTimeRange(timeStart, timeEnd, nullptr, false);
    } else {
        std::swap(activeSliders, inactiveSliders);
        auto firstAtOrAfter = [this](double t) {
            return int(std::lower_bound(inactiveSliders.begin(), inactiveSliders.end(), float(t),
                                        [](const OvertoneSlider& s, float value) { return s.start < value; })
                       - inactiveSliders.begin());
        };
        takenOverFirst = firstAtOrAfter(timeStart);
        takenOverEnd = std::max(takenOverFirst, firstAtOrAfter(timeEnd));
        activeSliders.assign(inactiveSliders.begin() + takenOverFirst, inactiveSliders.begin() + takenOverEnd);
        const int n = int(activeSliders.size());
        firstVisible = 0;
        endVisible = n;
        maxSliders = std::max(n, StaticSliderLimit);
        markMatchingLines();
    }
    changed = true;
    numSliders = int(activeSliders.size());
    for (OvertoneSlider& s : activeSliders)
        s.dirty = true;
}

void SliderData::takeSnapshot(SliderSnapshot& snapshot) const
{
    snapshot.reset(false);
    snapshot.numSliders = uint32_t(numSliders);
    snapshot.temporal = temporal;
    snapshot.activeSliderIndex = activeSliderIndex;
    snapshot.focusLine = focusLine;
    for (size_t i = 0; i < activeSliders.size(); ++i) {
        SliderSnapshot::Entry entry;
        activeSliders[i].toEntry(entry);
        snapshot.entries.push_back(std::move(entry));
        if (activeSliders[i].selected)
            snapshot.selectedSliders.push_back(int(i));
    }
    if (!temporal) {
        snapshot.timeStart = float(timeWindow.toTime(0.0));
        snapshot.timeEnd = float(timeWindow.toTime(1.0));
    }
}

void SliderData::restoreSnapshot(const SliderSnapshot& snapshot)
{
    if (snapshot.temporal != temporal)
        std::swap(activeSliders, inactiveSliders);
    temporal = snapshot.temporal;
    activeSliderIndex = snapshot.activeSliderIndex;
    focusLine = snapshot.focusLine;
    activeSliders.resize(snapshot.entries.size());
    for (size_t i = 0; i < snapshot.entries.size(); ++i) {
        activeSliders[i].fromEntry(snapshot.entries[i]);
        refreshSliderLines(activeSliders[i]);
        activeSliders[i].dirty = true;
    }
    // A snapshot from elsewhere may claim more sliders than it holds.
    numSliders = int(std::min<size_t>(snapshot.numSliders, activeSliders.size()));
    for (int index : snapshot.selectedSliders) {
        if (index >= 0 && size_t(index) < activeSliders.size())
            activeSliders[size_t(index)].selected = true;
    }
    updateSelection();
    if (temporal) {
        setTimeRange(timeStart, timeEnd, nullptr, false);
        return;
    }
    setVisibleAll();
    timeWindow.set(snapshot.timeStart, snapshot.timeEnd);
    recomputeVisibleSpans();
    markMatchingLines();
    changed = true;
}

OvertoneSlider* SliderData::activeSlider()
{
    return slider(activeSliderIndex);
}

OvertoneSlider* SliderData::slider(int n)
{
    if (n < 0 || n >= numSliders || size_t(n) >= activeSliders.size())
        return nullptr;
    return &activeSliders[size_t(n)];
}

OvertoneSlider* SliderData::hoveredSlider()
{
    if (hoveredSliderIndex < 0 || size_t(hoveredSliderIndex) >= activeSliders.size())
        return nullptr;
    return &activeSliders[size_t(hoveredSliderIndex)];
}

double SliderData::layoutEndTime() const
{
    if (!temporal && !inactiveSliders.empty())
        return inactiveSliders.back().end;
    return activeSliders.empty() ? 0.0 : activeSliders.back().end;
}

std::pair<double, double> SliderData::sliderTimeRange(const OvertoneSlider& s) const
{
    if (temporal)
        return {s.start, s.end};
    const double span = timeEnd - timeStart;
    const double mid = (timeStart + timeEnd) / 2.0;
    return {(s.relativeStart - 0.5) * span + mid, (s.relativeEnd - 0.5) * span + mid};
}

int SliderData::sliderIndexAt(double r) const
{
    for (int i = firstVisible; i < endVisible && i < int(activeSliders.size()); ++i) {
        const OvertoneSlider& s = activeSliders[size_t(i)];
        if (r >= s.relativeStart && r <= s.relativeEnd)
            return i;
    }
    return -1;
}

void SliderData::markAllChanged()
{
    changed = true;
    for (int i = 0; i < numSliders && i < int(activeSliders.size()); ++i)
        activeSliders[size_t(i)].dirty = true;
}

void SliderData::useAllSliders()
{
    numSliders = int(activeSliders.size());
    setVisibleAll();
    sortSliders();
}

void SliderData::trimSliders()
{
    activeSliders.resize(size_t(std::max(0, numSliders)));
}

void SliderData::LoadSettingsProxy::readFromNode(AdvXMLParser::Element* element)
{
    bool temporalMode = data.temporal;
    data.loadLabelSettings(element, true, temporalMode);
    data.setTemporal(temporalMode);
    if (layout && !temporalMode)
        data.loadFromElement(element, false, true, true);
}
