#pragma once
// One overtone slider: a fundamental with overtone lines at whole multiples and undertone lines
// at whole fractions over a span of time; the reference to one of its lines that also serves as
// the hit record of the frequency views; and the process-wide slider metrics. GUI thread only.

#include "options/DrawContexts.h"
#include "options/SelectedTone.h"
#include "options/SliderLine.h"

#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

namespace AdvXMLParser {
class Element;
}

// Sizes of slider interaction, from the screen's pixel scale s.
struct SliderMetrics
{
    double scale = 1.0;
    double edgeTolerance = 3.5;  // hit and snap distance
    int handleOffset = 15;
    int oddHandleSize = 15;
    int bodyHandleOffset = 38;
    int labelMargin = 8;

    // Computed from ScreenScale on first use and again at every screen refresh.
    static const SliderMetrics& get();
    static void recompute(double pixelScale);
};

// Mapping between absolute times and relative positions of a layout's time window.
struct TimeWindow
{
    double width = 1.0;
    double centre = 0.5;
    double inverseWidth = 1.0;
    double scale = 1.0;
    double origin = 0.5;

    void set(double t0, double t1);
    double toRelative(double t) const { return (t - centre) * inverseWidth + origin; }
    double toTime(double r) const { return (r - origin) * scale + centre; }
};

struct SliderSnapshotEntry
{
    float fundamental = 220.0f;
    float start = 0.0f;
    float end = 0.0f;
    uint32_t labelFlags = 0;
    int16_t numOvertones = 0;
    int16_t numUndertones = 0;
    std::vector<int8_t> selectedLines;
    bool operator==(const SliderSnapshotEntry&) const = default;
};

class OvertoneSlider
{
public:
    // Counts of overtones and undertones are held to this (from 20 Hz it reaches past 20 kHz):
    // every line is an object with a label, and counts come from documents.
    static constexpr int MaxSeriesLines = 1024;

    enum LabelFlag : uint32_t
    {
        OverrideLabels = 1, LabelsShown = 2,
        OverrideNoteName = 4, NoteNameShown = 8,
        OverrideFrequency = 16, FrequencyShown = 32,
        OverrideHideMiddle = 64, HideMiddle = 128,
        OverrideNumber = 256, NumberShown = 512,
        OverrideOctavesOnly = 1024, OctavesOnly = 2048,
    };

    OvertoneSlider();

    void read(AdvXMLParser::Element* element);
    void write(AdvXMLParser::Element* element, bool endEqualsNextStart) const;

    void refreshLines(bool labelsShown, bool showNoteName, bool showFrequency, bool hideMiddleLabels,
                      bool showLineNumber, bool drawOnlyUndertoneOctaves);
    Line* findLine(int k);
    const Line* findLine(int k) const;

    void setFundamental(float f, bool snap);
    void setNumOvertones(int n);
    void setNumUndertones(int n);
    void removeOvertones() { setNumOvertones(0); }
    void removeUndertones() { setNumUndertones(0); }
    void setTopFrequency(float x);
    void setBottomFrequency(float x);
    void setFundamentalFromOvertone(int n, float x, bool snap);
    void setFundamentalFromUndertone(int m, float x, bool snap);
    void flipSeries();

    float topLineFrequency() const { return float(numOvertones + 1) * fundamental; }
    float bottomLineFrequency() const { return fundamental / float(numUndertones + 1); }
    float lowestLineFrequency() const;

    void centreAt(float r);
    void setRelativeStart(float r);
    void setRelativeFromTimes(const TimeWindow& window);
    void setTimesFromRelative(const TimeWindow& window);

    void setLineSelected(Line& line, bool on);
    void clearLineSelection();
    void resetPlayingMarkers();
    void applyLabelOverrides(bool labelsShown, bool showNoteName, bool showFrequency, bool hideMiddleLabels,
                             bool showLineNumber, bool drawOnlyUndertoneOctaves);
    void clearLabelOverrides() { labelFlags = 0; }
    void collectLineFrequencies(std::vector<std::pair<float, Line*>>& list);
    void collectSelectedTones(int sliderIndex, std::vector<SelectedTone>& tones);
    void toEntry(SliderSnapshotEntry& entry) const;
    void fromEntry(const SliderSnapshotEntry& entry);
    bool isSelected() const { return selected; }

    // The line nearest to frequency-axis pixel p of the context's slot (kind 0; distance 10000
    // without lines).
    struct SliderLineRef nearestLine(const DeviceContext& context, int p, int sliderIndex);
    // edgeDrag 4 or 5 when the time-axis pixel p lies within the edge tolerance of the start or end.
    void detectEdge(const DeviceContext& context, int p);
    // Applies a resize to the grabbed edge; the edges swap when they pass each other.
    void resizeEdge(float r, const TimeWindow& window);

    // Drawing steps.
    void measureLabels(DeviceContext& context, bool showNoteName, bool showFrequency);
    void computeLinePixels(DeviceContext& context);
    void drawLabels(DeviceContext& context);
    void drawHandles(DeviceContext& context);

    std::vector<Line> overtoneLines;
    std::vector<Line> undertoneLines;
    std::vector<Line> previousLines;
    std::vector<int> drawnSelection;
    int focusedLabelLine = INT_MAX;
    int lastFocusedLabelLine = INT_MAX;
    std::vector<int> selectedLines;
    float fundamental = 220.0f;
    int numOvertones = 0;
    int numUndertones = 0;
    float relativeStart = 0.0f;
    float relativeEnd = 0.0f;
    float start = 0.0f;
    float end = 0.0f;
    PixelSize labelSize;
    PixelSize numberLabelSize;
    PixelRect topHandleRect[2];
    PixelRect bottomHandleRect[2];
    PixelRect bodyHandleRect[2];
    std::pair<int, int> bodyHandleSpan[2];
    int edgeDrag = 0;
    uint32_t handleState = 0;
    uint32_t labelFlags = 0;
    bool selected = false;
    bool dirty = true;

private:
    void insertSelectedNumber(int number);
};

struct SliderLineRef
{
    SliderLineRef() = default;
    SliderLineRef(int index, OvertoneSlider* owner, int number, Line* target = nullptr);

    void set(int index, OvertoneSlider* owner, int hitKind, int hitDistance, int number);
    float frequency() const;
    void setFrequency(float x, bool snap);
    SelectedTone toTone() const;
    SliderLineRef topLineRef() const;
    void toggleLineSelection();
    bool isLineSelected() const;

    // A transient record: the pointers are valid until the slider set changes.
    int sliderIndex = 0;
    OvertoneSlider* slider = nullptr;
    Line* line = nullptr;
    int lineNumber = 0;
    int kind = 0;
    int distance = 0;
};

// The play bits of a hit kind (bit 0 and bit 1 go to the hover display).
int hoverBits(const SliderLineRef& ref);
