#include "options/OvertoneSlider.h"

#include "foundation/Log.h"
#include "foundation/ScreenScale.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/ColorTable.h"
#include "options/FrequencyConverter.h"
#include "options/SliderColours.h"
#include "options/VoiceRanges.h"
#include "options/XmlFieldRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace OvertoneSliderRules {

SliderMetrics& metrics()
{
    static SliderMetrics instance;
    return instance;
}

bool& metricsReady()
{
    static bool ready = false;
    return ready;
}

bool isPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// Fundamentals outside this band are refused when read: they could not be drawn or heard.
constexpr float MaxFundamental = 100000.0f;

int boundedCount(int32_t n, const wchar_t* what)
{
    if (n < 0) {
        logPrintf(2, L"Slider with a negative number of %ls read as 0", what);
        return 0;
    }
    if (n > OvertoneSlider::MaxSeriesLines) {
        logPrintf(2, L"Slider with %d %ls limited to %d", int(n), what, OvertoneSlider::MaxSeriesLines);
        return OvertoneSlider::MaxSeriesLines;
    }
    return n;
}

int clampCount(int n)
{
    return std::clamp(n, 0, OvertoneSlider::MaxSeriesLines);
}

} // namespace OvertoneSliderRules

const SliderMetrics& SliderMetrics::get()
{
    if (!OvertoneSliderRules::metricsReady()) {
        OvertoneSliderRules::metricsReady() = true;
        recompute(ScreenScale::pixelScale());
        ScreenScale::setRefreshListener([](double s) { SliderMetrics::recompute(s); });
    }
    return OvertoneSliderRules::metrics();
}

void SliderMetrics::recompute(double s)
{
    OvertoneSliderRules::metricsReady() = true;
    SliderMetrics& m = OvertoneSliderRules::metrics();
    m.scale = s;
    m.edgeTolerance = 3.5 * s;
    m.handleOffset = int(std::lround(15.0 * s));
    m.oddHandleSize = int(std::lround(15.0 * s)) | 1;
    m.bodyHandleOffset = int(std::lround(38.0 * s));
    m.labelMargin = int(std::lround(8.0 * s));
}

void TimeWindow::set(double t0, double t1)
{
    width = t1 - t0;
    centre = (t0 + t1) / 2.0;
    inverseWidth = width != 0.0 ? 1.0 / width : 0.0;
    scale = width;
    origin = 0.5;
}

OvertoneSlider::OvertoneSlider()
{
    SliderMetrics::get();
}

void OvertoneSlider::insertSelectedNumber(int number)
{
    auto it = std::lower_bound(selectedLines.begin(), selectedLines.end(), number);
    if (it == selectedLines.end() || *it != number)
        selectedLines.insert(it, number);
}

void OvertoneSlider::read(AdvXMLParser::Element* element)
{
    using namespace XmlFieldRules;
    *this = OvertoneSlider();
    start = -1.0f;
    end = -1.0f;
    const bool shortForm = loadedReleaseVersion.load() >= 3;
    int32_t overtones = 0;
    int32_t undertones = 0;
    float f = fundamental;
    std::wstring selection;
    if (shortForm) {
        readFloat(element, L"f", f);
        readInt(element, L"o", overtones);
        readInt(element, L"u", undertones);
        readFloat(element, L"b", start);
        readFloat(element, L"e", end);
        readString(element, L"l", selection);
        readUInt(element, L"r", labelFlags);
    } else {
        readFloat(element, L"fundamental", f);
        readInt(element, L"numOvertones", overtones);
        readInt(element, L"numUndertones", undertones);
        readString(element, L"selection", selection);
    }
    if (std::isfinite(f) && f > 0.0f && f <= OvertoneSliderRules::MaxFundamental)
        fundamental = f;
    else
        logPrintf(2, "Slider with fundamental %g read as %g Hz", double(f), double(fundamental));
    numOvertones = OvertoneSliderRules::boundedCount(overtones, L"overtones");
    numUndertones = OvertoneSliderRules::boundedCount(undertones, L"undertones");
    if (!std::isfinite(start))
        start = -1.0f;
    if (!std::isfinite(end))
        end = -1.0f;

    refreshLines(false, false, false, false, true, false);
    size_t from = 0;
    while (from <= selection.size()) {
        size_t comma = selection.find(L',', from);
        if (comma == std::wstring::npos)
            comma = selection.size();
        std::wstring piece = selection.substr(from, comma - from);
        AdvXMLParser::trimWhiteSpace(piece);
        if (!piece.empty()) {
            const int number = parseInt(piece);
            if (Line* line = findLine(number)) {
                line->selected = true;
                insertSelectedNumber(number);
            }
        }
        from = comma + 1;
    }
    dirty = true;
}

void OvertoneSlider::write(AdvXMLParser::Element* element, bool endEqualsNextStart) const
{
    using namespace XmlFieldRules;
    writeFloat(element, L"f", fundamental);
    if (numOvertones != 0)
        writeInt(element, L"o", numOvertones);
    if (numUndertones != 0)
        writeInt(element, L"u", numUndertones);
    writeFloat(element, L"b", start);
    if (!endEqualsNextStart)
        writeFloat(element, L"e", end);
    if (labelFlags != 0)
        writeUInt(element, L"r", labelFlags);
    std::wstring text;
    for (int number : selectedLines) {
        if (findLine(number))
            text += std::to_wstring(number) + L",";
    }
    if (!text.empty())
        writeString(element, L"l", text);
}

void OvertoneSlider::refreshLines(bool labelsShown, bool showNoteName, bool showFrequency, bool hideMiddleLabels,
                                  bool showLineNumber, bool drawOnlyUndertoneOctaves)
{
    if (labelFlags != 0) {
        auto apply = [this](uint32_t overrideBit, bool& setting) {
            if (labelFlags & overrideBit)
                setting = (labelFlags & (overrideBit << 1)) != 0;
        };
        apply(OverrideLabels, labelsShown);
        apply(OverrideNoteName, showNoteName);
        apply(OverrideFrequency, showFrequency);
        apply(OverrideHideMiddle, hideMiddleLabels);
        apply(OverrideNumber, showLineNumber);
        apply(OverrideOctavesOnly, drawOnlyUndertoneOctaves);
    }

    previousLines.clear();
    for (auto it = undertoneLines.rbegin(); it != undertoneLines.rend(); ++it)
        previousLines.push_back(std::move(*it));
    for (Line& line : overtoneLines)
        previousLines.push_back(std::move(line));
    overtoneLines.clear();
    undertoneLines.clear();

    const uint32_t normalLine = ColorTable::color(SliderColour::NormalLine);
    const uint32_t octaveLine = ColorTable::color(SliderColour::OctaveLine);
    const uint32_t labelColour = ColorTable::color(SliderColour::LabelBackground);
    const Options::AmbitusData* ranges = sliderVoiceRanges();
    const bool byRange = ranges && ranges->displayMode != 0;

    auto makeLine = [&](int number, float frequency, uint32_t lineColour, uint32_t background, bool reduced) {
        int rangeIndex = -1;
        float rangeCents = 0.0f;
        if (byRange) {
            RgbaF colour;
            background = uint32_t(ranges->nearestTone(frequency, rangeIndex, rangeCents, colour));
        }
        const int mark = number == 0 ? 0 : INT_MIN;
        Line line = reduced ? Line(number, frequency, labelsShown, false, false, lineColour, background, mark, rangeIndex,
                                   rangeCents, true)
                            : Line(number, frequency, labelsShown, showNoteName, showFrequency, lineColour, background,
                                   mark, rangeIndex, rangeCents, showLineNumber);
        if (reduced)
            line.labelVisible = false;
        return line;
    };

    const int undertones = OvertoneSliderRules::clampCount(numUndertones);
    for (int i = 0; i < undertones; ++i) {
        const int divisor = i + 2;
        const bool octave = OvertoneSliderRules::isPowerOfTwo(divisor);
        if (!octave && drawOnlyUndertoneOctaves)
            continue;
        const bool reduced = hideMiddleLabels
                             && (drawOnlyUndertoneOctaves ? 2 * i < undertones - 1 : i != undertones - 1);
        undertoneLines.push_back(makeLine(-(i + 1), fundamental / float(divisor), octave ? octaveLine : normalLine,
                                          labelColour, reduced));
    }
    overtoneLines.push_back(makeLine(0, fundamental, octaveLine,
                                     ColorTable::color(SliderColour::FundamentalLabelBackground), false));
    const int overtones = OvertoneSliderRules::clampCount(numOvertones);
    for (int n = 1; n <= overtones; ++n) {
        const bool octave = OvertoneSliderRules::isPowerOfTwo(n + 1);
        overtoneLines.push_back(makeLine(n, float(n + 1) * fundamental, octave ? octaveLine : normalLine, labelColour,
                                         hideMiddleLabels && n != overtones));
    }

    selectedLines.clear();
    for (const Line& old : previousLines) {
        if (Line* line = findLine(old.harmonic)) {
            line->selected = old.selected;
            line->highlighted = old.highlighted;
            // The keyboard focus stays on its line too, or a rebuild would silence the focus tone.
            line->focused = old.focused;
            if (old.selected)
                insertSelectedNumber(old.harmonic);
        }
    }
    previousLines.clear();
    dirty = false;
}

Line* OvertoneSlider::findLine(int k)
{
    return const_cast<Line*>(static_cast<const OvertoneSlider*>(this)->findLine(k));
}

const Line* OvertoneSlider::findLine(int k) const
{
    if (k >= 0)
        return size_t(k) < overtoneLines.size() ? &overtoneLines[size_t(k)] : nullptr;
    for (auto it = undertoneLines.rbegin(); it != undertoneLines.rend(); ++it) {
        if (it->harmonic == k)
            return &*it;
    }
    return nullptr;
}

void OvertoneSlider::setFundamental(float f, bool snap)
{
    fundamental = snap ? float(FrequencyConverter::instance().temperedFrequency(f)) : f;
    dirty = true;
}

void OvertoneSlider::setNumOvertones(int n)
{
    numOvertones = OvertoneSliderRules::clampCount(n);
    dirty = true;
}

void OvertoneSlider::setNumUndertones(int n)
{
    numUndertones = OvertoneSliderRules::clampCount(n);
    dirty = true;
}

void OvertoneSlider::setTopFrequency(float x)
{
    int n = 0;
    if (fundamental > 0.0f) {
        float next = 2.0f * fundamental;
        while (next <= x && n < MaxSeriesLines) {
            ++n;
            next += fundamental;
        }
    }
    numOvertones = n;
    dirty = true;
}

void OvertoneSlider::setBottomFrequency(float x)
{
    int m = 0;
    if (x > 0.0f && x <= fundamental / 2.0f) {
        while (m < MaxSeriesLines && fundamental / float(m + 2) >= x)
            ++m;
    }
    numUndertones = m;
    dirty = true;
}

void OvertoneSlider::setFundamentalFromOvertone(int n, float x, bool snap)
{
    if (snap)
        x = float(FrequencyConverter::instance().temperedFrequency(x));
    fundamental = x / float(n + 1);
    dirty = true;
}

void OvertoneSlider::setFundamentalFromUndertone(int m, float x, bool snap)
{
    if (snap)
        x = float(FrequencyConverter::instance().temperedFrequency(x));
    fundamental = float(m + 1) * x;
    dirty = true;
}

void OvertoneSlider::flipSeries()
{
    const float old = fundamental;
    if (numUndertones <= 0) {
        if (numOvertones < 2)
            return;
        fundamental = overtoneLines.size() > 1 ? overtoneLines.back().frequency : topLineFrequency();
        numOvertones = 0;
        numUndertones = OvertoneSliderRules::clampCount(int(std::lround(fundamental / old)) - 1);
    } else {
        fundamental = !undertoneLines.empty() ? undertoneLines.back().frequency : bottomLineFrequency();
        numUndertones = 0;
        numOvertones = OvertoneSliderRules::clampCount(int(std::lround(old / fundamental)) - 1);
    }
    dirty = true;
}

float OvertoneSlider::lowestLineFrequency() const
{
    if (numUndertones <= 0)
        return fundamental;
    return !undertoneLines.empty() ? undertoneLines.back().frequency : bottomLineFrequency();
}

void OvertoneSlider::centreAt(float r)
{
    const float half = (relativeEnd - relativeStart) / 2.0f;
    relativeStart = r - half;
    relativeEnd = r + half;
}

void OvertoneSlider::setRelativeStart(float r)
{
    const float widthNow = relativeEnd - relativeStart;
    relativeStart = r;
    relativeEnd = r + widthNow;
}

void OvertoneSlider::setRelativeFromTimes(const TimeWindow& window)
{
    relativeStart = float(window.toRelative(start));
    relativeEnd = float(window.toRelative(end));
}

void OvertoneSlider::setTimesFromRelative(const TimeWindow& window)
{
    start = float(window.toTime(relativeStart));
    end = float(window.toTime(relativeEnd));
}

void OvertoneSlider::setLineSelected(Line& line, bool on)
{
    line.selected = on;
    if (on) {
        insertSelectedNumber(line.harmonic);
    } else {
        selectedLines.erase(std::remove(selectedLines.begin(), selectedLines.end(), line.harmonic), selectedLines.end());
    }
}

void OvertoneSlider::clearLineSelection()
{
    selectedLines.clear();
    for (Line& line : overtoneLines)
        line.selected = false;
    for (Line& line : undertoneLines)
        line.selected = false;
}

void OvertoneSlider::resetPlayingMarkers()
{
    for (Line& line : overtoneLines)
        line.playStamp = 0;
    for (Line& line : undertoneLines)
        line.playStamp = 0;
}

void OvertoneSlider::applyLabelOverrides(bool labelsShown, bool showNoteName, bool showFrequency,
                                         bool hideMiddleLabels, bool showLineNumber, bool drawOnlyUndertoneOctaves)
{
    labelFlags = 0x555;
    if (labelsShown) labelFlags |= LabelsShown;
    if (showNoteName) labelFlags |= NoteNameShown;
    if (showFrequency) labelFlags |= FrequencyShown;
    if (hideMiddleLabels) labelFlags |= HideMiddle;
    if (showLineNumber) labelFlags |= NumberShown;
    if (drawOnlyUndertoneOctaves) labelFlags |= OctavesOnly;
}

void OvertoneSlider::collectLineFrequencies(std::vector<std::pair<float, Line*>>& list)
{
    for (Line& line : undertoneLines) {
        line.highlighted = false;
        list.emplace_back(line.frequency, &line);
    }
    for (Line& line : overtoneLines) {
        line.highlighted = false;
        list.emplace_back(line.frequency, &line);
    }
}

void OvertoneSlider::collectSelectedTones(int sliderIndex, std::vector<SelectedTone>& tones)
{
    for (int number : selectedLines) {
        SliderLineRef ref(sliderIndex, this, number);
        if (ref.line)
            tones.push_back(ref.toTone());
    }
}

void OvertoneSlider::toEntry(SliderSnapshotEntry& entry) const
{
    entry.fundamental = fundamental;
    entry.start = start;
    entry.end = end;
    entry.labelFlags = labelFlags;
    entry.numOvertones = int16_t(std::min(numOvertones, 32767));
    entry.numUndertones = int16_t(std::min(numUndertones, 32767));
    entry.selectedLines.clear();
    // Line numbers are stored in 8 bits; lines beyond that range cannot be kept selected.
    for (int number : selectedLines) {
        if (number >= -128 && number <= 127)
            entry.selectedLines.push_back(int8_t(number));
    }
}

void OvertoneSlider::fromEntry(const SliderSnapshotEntry& entry)
{
    *this = OvertoneSlider();
    fundamental = entry.fundamental;
    numOvertones = OvertoneSliderRules::clampCount(entry.numOvertones);
    numUndertones = OvertoneSliderRules::clampCount(entry.numUndertones);
    labelFlags = entry.labelFlags;
    start = entry.start;
    end = entry.end;
    refreshLines(false, false, false, false, true, false);
    for (int8_t number : entry.selectedLines) {
        if (Line* line = findLine(number))
            setLineSelected(*line, true);
    }
    dirty = true;
}

SliderLineRef OvertoneSlider::nearestLine(const DeviceContext& context, int p, int sliderIndex)
{
    SliderLineRef ref;
    ref.sliderIndex = sliderIndex;
    ref.slider = this;
    ref.distance = 10000;
    const int slot = context.drawingSlot & 1;
    int best = 10000;
    Line* found = nullptr;
    for (Line& line : overtoneLines) {
        const int d = std::abs(line.position[slot] - p);
        if (d > best)
            break;
        if (d < best || !found) {
            best = d;
            found = &line;
        }
    }
    for (Line& line : undertoneLines) {
        const int d = std::abs(line.position[slot] - p);
        if (d > best)
            break;
        if (d < best) {
            best = d;
            found = &line;
        }
    }
    if (found) {
        ref.line = found;
        ref.lineNumber = found->harmonic;
        ref.distance = best;
    }
    return ref;
}

void OvertoneSlider::detectEdge(const DeviceContext& context, int p)
{
    const double tolerance = SliderMetrics::get().edgeTolerance;
    if (std::abs(context.timeToPixel(relativeStart) - p) <= tolerance)
        edgeDrag = 4;
    else if (std::abs(context.timeToPixel(relativeEnd) - p) <= tolerance)
        edgeDrag = 5;
    else
        edgeDrag = 0;
}

void OvertoneSlider::resizeEdge(float r, const TimeWindow& window)
{
    if (edgeDrag == 4) {
        if (r > relativeEnd) {
            relativeStart = relativeEnd;
            relativeEnd = r;
            edgeDrag = 5;
        } else {
            relativeStart = r;
        }
    } else if (edgeDrag == 5) {
        if (r < relativeStart) {
            relativeEnd = relativeStart;
            relativeStart = r;
            edgeDrag = 4;
        } else {
            relativeEnd = r;
        }
    } else {
        return;
    }
    setTimesFromRelative(window);
    dirty = true;
}

SliderLineRef::SliderLineRef(int index, OvertoneSlider* owner, int number, Line* target)
    : sliderIndex(index), slider(owner), line(target), lineNumber(number)
{
    if (!line && slider)
        line = slider->findLine(number);
}

void SliderLineRef::set(int index, OvertoneSlider* owner, int hitKind, int hitDistance, int number)
{
    sliderIndex = index;
    slider = owner;
    line = nullptr;
    kind = hitKind;
    distance = hitDistance;
    lineNumber = number;
}

float SliderLineRef::frequency() const
{
    if (!slider)
        return 0.0f;
    if (lineNumber > 0)
        return float(lineNumber + 1) * slider->fundamental;
    if (lineNumber < 0)
        return slider->fundamental / float(-lineNumber + 1);
    return slider->fundamental;
}

void SliderLineRef::setFrequency(float x, bool snap)
{
    if (!slider)
        return;
    if (!(x >= 1.0f))
        x = 1.0f;
    const int k = lineNumber;
    if (k == 0) {
        slider->setFundamental(x, snap);
        return;
    }
    if (snap)
        x = float(FrequencyConverter::instance().temperedFrequency(x));
    slider->fundamental = k < 0 ? float(-k + 1) * x : x / float(k + 1);
    slider->dirty = true;
}

SelectedTone SliderLineRef::toTone() const
{
    if (!slider || !line)
        return SelectedTone();
    const float centre = (slider->relativeEnd - slider->relativeStart) / 2.0f + slider->relativeStart;
    return SelectedTone::fromNoteAndCents(sliderIndex * 1000 + line->harmonic + 1000, line->frequency, line->noteIndex,
                                       line->cents, centre < 0.5f ? 1 : 2);
}

SliderLineRef SliderLineRef::topLineRef() const
{
    if (!slider)
        return SliderLineRef();
    return SliderLineRef(sliderIndex, slider, slider->numOvertones);
}

void SliderLineRef::toggleLineSelection()
{
    if (slider && line)
        slider->setLineSelected(*line, !line->selected);
}

bool SliderLineRef::isLineSelected() const
{
    return line && line->selected;
}

int hoverBits(const SliderLineRef& ref)
{
    switch (ref.kind) {
    case 0:
    case 1:
    case 13:
        return 3;
    case 11:
        return 2;
    case 12:
        return 1;
    default:
        return 0;
    }
}
