#pragma once
// The slider layout of a recording: the overtone sliders in use and the other set (static
// columns or temporal notes), frequency and amplitude rulers, frequency filters, the channel
// format and the label settings; with snapshots for undo, the time window, hit testing, editing
// and drawing. GUI thread only.

#include "foundation/LoadableFromXML.h"
#include "options/FrequencyFilterData.h"
#include "options/OvertoneSlider.h"
#include "options/RulerData.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class DeviceContext;

struct SliderSnapshot
{
    using Entry = SliderSnapshotEntry;

    explicit SliderSnapshot(bool temporalMode = false) { reset(temporalMode); }
    void reset(bool temporalMode);
    void addSlider(const Entry& entry);
    float lastEndTime() const { return entries.empty() ? 0.0f : entries.back().end; }
    void sortByStart();
    bool operator==(const SliderSnapshot&) const = default;

    uint32_t numSliders = 0;
    bool temporal = false;
    int activeSliderIndex = -1;
    int focusLine = 0;
    float timeStart = 0.0f;
    float timeEnd = 0.0f;
    std::vector<Entry> entries;
    std::vector<int> selectedSliders;
};

// Maps a time of the recording to a pixel of the time ruler.
struct TimeRulerMapping
{
    double centreTime = 0.0;
    double pixelsPerSecond = 1.0;
    double centrePixel = 0.0;
    double toPixel(double t) const { return (t - centreTime) * pixelsPerSecond + centrePixel; }
};

class SliderData : public LoadableFromXML
{
public:
    static constexpr int StaticSliderLimit = 16;

    SliderData();
    SliderData(const SliderData& other);
    SliderData& operator=(const SliderData& other);

    // Persistence.
    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;
    std::wstring elementName() const override { return L"SliderData"; }
    void loadFromElement(AdvXMLParser::Element* element, bool readLabelSettings, bool readSliders, bool readRulers);
    void loadLabelSettings(AdvXMLParser::Element* element, bool readLabelSettings, bool& temporalOut);
    void saveToElement(AdvXMLParser::Element* element, bool writeLabelSettings, bool writeSliders, bool writeRulers);
    void saveLabelSettings(AdvXMLParser::Element* element, bool writeLabelSettings);

    void setTemporal(bool on);
    void setNumSliders(int n, bool force);
    void takeSnapshot(SliderSnapshot& snapshot) const;
    void restoreSnapshot(const SliderSnapshot& snapshot);

    // Accessors.
    OvertoneSlider* activeSlider();
    OvertoneSlider* slider(int n);
    OvertoneSlider* hoveredSlider();
    double layoutEndTime() const;
    std::pair<double, double> sliderTimeRange(const OvertoneSlider& s) const;
    int sliderIndexAt(double r) const;
    void markAllChanged();
    void useAllSliders();
    void trimSliders();
    // Rebuilds the lines of one slider with the layout's label settings.
    void refreshSliderLines(OvertoneSlider& s) const;

    // Time window, hit testing, edges and coinciding lines.
    bool setTimeRange(double t0, double t1, const int32_t* key, bool force);
    SliderLineRef hitTest(const PixelPoint& point, const DeviceContext& context);
    void detectEdges(const PixelPoint& point, const DeviceContext& context);
    void markMatchingLines();

    // Structure and selection.
    void sortSliders();
    bool insertSlider(double t0, double t1, float fundamental, int numOvertones);
    void removeSlider(const OvertoneSlider* s);
    void removeSelectedSliders();
    void updateSelection();
    void selectAll();
    void deselectAll();
    void selectRange(std::pair<double, double> range, int startPixel, int endPixel);
    void distributeSelected();
    // Without a repaint function the sliders take their new places at once.
    void sortSelectedByPitch(const std::function<void()>& repaint);
    void flipSelected(OvertoneSlider* s);

    // Lines and limits.
    void moveLine(const SliderLineRef& ref, float f, bool snap);
    void setSliderFundamental(OvertoneSlider& s, float f, bool snap);
    void setTopLimit(OvertoneSlider& s, float f);
    void setBottomLimit(OvertoneSlider& s, float f);
    void removeOvertonesOf(OvertoneSlider& s);
    void removeUndertonesOf(OvertoneSlider& s);
    void applyLabelOverrides(OvertoneSlider* s);

    // Time position.
    void moveSlider(const SliderLineRef& ref, double r, bool snap, const DeviceContext& context);
    double snapToEdge(double r, const DeviceContext& context);
    bool snapSliderEdges(OvertoneSlider& s, const DeviceContext& context);
    void resizeSliders(double r, bool snap, const DeviceContext& context);
    void endDrag();
    void setHoveredHandle(const OvertoneSlider* s, int handle);
    void setTopHandleActive(OvertoneSlider& s, bool on);
    void setBottomHandleActive(OvertoneSlider& s, bool on);

    OvertoneSlider* comparisonSlider(const OvertoneSlider* s, int& index, bool preferPrevious);

    // Keyboard focus.
    void focusSelectedLine();
    void moveFocusLine(bool up);
    void moveFocusSlider(bool next);
    void setFocus(const SliderLineRef& ref);

    // Tones.
    void setPlayFocusFrequency(bool on);
    void setPlaySelectedFrequencies(bool on);
    void collectSelectedTones(std::vector<SelectedTone>& list);
    bool collectPlayTones(int mode, std::vector<SelectedTone>& list);
    void resetPlayingMarkers();
    void clearLineSelections();

    // Drawing.
    // The lines and labels of the visible sliders; labelOption goes to DeviceContext::beginLabels.
    void drawSliders(DeviceContext& context, bool labelOption);
    void drawBoundariesAndHandles(DeviceContext& context);
    void drawOnTimeRuler(DeviceContext& context, const TimeRulerMapping& mapping);

    // Reads the label settings and mode of pasted sound data's stored settings into a layout, and
    // its static sliders and rulers when asked; writes nothing.
    class LoadSettingsProxy : public LoadableFromXML
    {
    public:
        LoadSettingsProxy(SliderData& target, bool readLayout) : data(target), layout(readLayout) {}
        void readFromNode(AdvXMLParser::Element* element) override;
        void writeToNode(AdvXMLParser::Element*) override {}
        std::wstring elementName() const override { return L"SliderData"; }

    private:
        SliderData& data;
        bool layout;
    };

    bool temporal = false;
    int32_t timeRangeKey[2] = {0, 0};
    double timeStart = 0.0;
    double timeEnd = 0.0;
    TimeWindow timeWindow;
    int timeAxisPixels = 1;
    int firstVisible = 0;
    int endVisible = 0;
    int takenOverFirst = 0;
    int takenOverEnd = 0;
    int maxSliders = StaticSliderLimit;
    std::vector<OvertoneSlider> inactiveSliders;
    uint64_t timestamp = 0;
    std::wstring name;
    std::vector<OvertoneSlider> activeSliders;
    int hoveredSliderIndex = -1;  // an index: the vector is sorted and grown
    int hoveredHandle = 0;
    std::vector<int> selectedSliders;
    std::vector<double> selectionRatios;
    std::pair<double, double> selectionTimeRange{0.0, 0.0};
    bool changed = true;
    int numSliders = 0;
    bool labelsShown = true;
    bool allLabelsSameWidth = true;
    bool showNoteName = true;
    bool showFrequency = true;
    bool hideMiddleLabels = false;
    bool playTopLabels = false;
    bool playBottomLabels = true;
    bool playbackPlay = false;
    bool showSliders = true;
    bool drawOnlyUndertoneOctaves = false;
    bool highlightMatchingLines = true;
    bool highlightNoteBoundaries = false;
    int activeSliderIndex = -1;
    int focusLine = 0;
    bool playFocusLine = false;
    bool playSelectedLines = false;
    bool currentSession = false;
    std::wstring dataPointOutputFile;
    RulerData rulers;
    RulerData amplitudeRulers;
    FrequencyFilterData filters{true};
    FileFormatData fileFormat;

private:
    int readSliderList(AdvXMLParser::Element* list, std::vector<OvertoneSlider>& into);
    void writeSliderList(AdvXMLParser::Element* element, const wchar_t* listName, const std::vector<OvertoneSlider>& set);
    void recomputeVisibleSpans();
    void rebuildUsedLines();
    void setVisibleAll();
    void sortActiveByStart();
};
