#pragma once
// A document session and an engine for the time-axis panes: real view records over a generated
// recording of ten seconds at 48 kHz, and an engine that applies selections and cursor moves
// the way the real one does (ordered, at least 100 frames, inside the file) and records every
// call the views make.

#include "engine/store/database/TimeRulerMarker.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "engine/control/viewmodel/WaveViewData.h"
#include "engine/control/viewmodel/WaveViewModelOutput.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/SearchHistoryData.h"
#include "options/ToneGeneratorOptions.h"
#include "render/DocumentHost.h"
#include "views/TimeRulerEventManager.h"

#include <algorithm>
#include <vector>

namespace ViewFakes {

constexpr int SampleRate = 48000;
constexpr int FileFrames = 10 * SampleRate;

class Environment final : public TimeRulerEventManager::Environment
{
public:
    bool engineBusy() const override { return false; }
    int cursorSample() const override { return 0; }
    int rulerCursorSample() const override { return 0; }
    double secondsPerSample() const override { return 1.0 / SampleRate; }
    int snapMode() const override { return 0; }
    bool trackPitchNoteDispatch() const override { return false; }
    bool enableHoverSpectrum() const override { return false; }
    bool viewsHidden() const override { return false; }
};

// The frequency views' range box: its range is the input's shown columns times the hop.
class RangeBox final : public TimeRulerMarker
{
public:
    explicit RangeBox(FreqViewModelInput* in) : input(in) {}
    int setRange(const FrameRange& range, bool notify) override
    {
        setCalls.push_back(range);
        (void)notify;
        current = range;
        return range.start;
    }
    void changed() override {}
    FrameRange getRange() const override { return current; }
    FrameRange secondRange() const override { return current; }
    void centerOn(std::int32_t, std::int32_t) override {}

    FreqViewModelInput* input;
    FrameRange current;
    std::vector<FrameRange> setCalls;
};

class View final : public render::MainView
{
public:
    MultiOpenGLWindow* glWindow() const override { return window; }
    int frequencyAxisPanelsSize(bool) const override { return 0; }
    void updateCommandStates() override { ++commandUpdates; }
    MultiOpenGLWindow* window = nullptr;
    int commandUpdates = 0;
};

class Session : public render::FileSession
{
public:
    Session()
        : timeRange(&input)
        , rulerModel(&waveData)
        , waveModel(&waveData)
        , waveRange(&input)
        , manager(&environment, &input, nullptr, nullptr)
        , box(&input)
    {
        input.setFrameSize(2048, 2048);
        input.setFileLength(FileFrames);
        input.secondsPerSample = 1.0 / SampleRate;
        input.hopSize = 512;
        input.fileColumns = FileFrames / 512;
        timeRange.setSampleRate(SampleRate);
        timeRange.range = FrameRange(0, FileFrames);
        timeRange.rangeMarker = &box;
        rulerModel.secondsPerFrame = 1.0 / SampleRate;
        setOverview(1000);
    }

    // The overview of the whole recording over a pane `width` pixels wide (frames 0 .. file end
    // on pixels 0 .. width).
    void setOverview(int width)
    {
        timeRange.mapping = LinearMapping::fromRanges(0.0, FileFrames, 0.0, width);
        waveRange.mapping = timeRange.mapping;
        input.columnMapping = timeRange.mapping;
        rulerModel.centreFrame = timeRange.mapping.centre;
        rulerModel.pixelsPerFrame = timeRange.mapping.pixelsPerValue;
        rulerModel.centrePixel = timeRange.mapping.centrePixel;
        waveModel.centreFrame = timeRange.mapping.centre;
        waveModel.pixelsPerFrame = timeRange.mapping.pixelsPerValue;
        waveModel.centrePixel = timeRange.mapping.centrePixel;
    }

    int windowNumber() const override { return 1; }
    const FrameNumberFormatter* timeFormat() const override { return format; }
    const LinLogConverter* linLogConverter(int index) const override { return index == 0 ? converter : nullptr; }
    SliderData* sliderData() const override { return sliders; }
    QString filePath() const override { return QStringLiteral("generated.wav"); }
    QString displayTitle() const override { return QStringLiteral("generated"); }
    QRect paneRect() const override { return rect; }
    render::MainView* mainView() const override { return &view; }
    void setPaneLayout(const QRect& r, bool, bool, int) override { rect = r; }
    std::pair<double, double> selectionPixelSpan() override { return {0.0, 0.0}; }

    TimeRangeModel* timeRangeModel() const override { return &timeRange; }
    WaveViewModelOutput* timeRulerWaveModel() const override { return &rulerModel; }
    WaveViewModelOutput* waveViewModelOutput() const override { return &waveModel; }
    TimeRangeModel* waveViewRange() const override { return &waveRange; }
    FreqViewModelInput* freqViewModelInput() const override { return &input; }
    TimeRulerEventManager* timeRulerEventManager() const override { return &manager; }
    void adjustDragAnchor(int& frame) override { dragAnchors.push_back(frame); }
    // What the views under test never ask of this document: markers, rulers and slider edits.
    render::RulerLists* rulerData() override { return nullptr; }
    bool rulerPixel(int, double, double&, bool&) const override { return false; }
    FileMarkerData* fileMarkers() const override { return nullptr; }
    std::int64_t fileId() const override { return 0; }
    FrameRange ltasRange() const override { return FrameRange(); }
    void jumpToMarker(const FileMarker&, bool, bool, bool) override {}
    void notifyCursorListeners(const void*, int, double, int, double) override {}
    void changeMarker(const FileMarkerProperties&, const FileMarker&) override {}
    void snapshotSliders() override {}
    void commitSliderChange(SliderChangeKind) override {}
    void updateFilterPreview() override {}
    void setFixSlidersOnScreen(bool) override {}
    void insertSliderAtSelection() override {}

    mutable FreqViewModelInput input;
    mutable TimeRangeModel timeRange;
    WaveViewData waveData;
    mutable WaveViewModelOutput rulerModel;
    mutable WaveViewModelOutput waveModel;
    mutable TimeRangeModel waveRange;
    Environment environment;
    mutable TimeRulerEventManager manager;
    RangeBox box;
    std::vector<int> dragAnchors;
    const FrameNumberFormatter* format = nullptr;
    const LinLogConverter* converter = nullptr;
    SliderData* sliders = nullptr;
    QRect rect{0, 0, 1000, 400};
    mutable View view;
};

// The engine's list of open sessions: this one session.
class Sessions final : public render::FileSessionManagerBase
{
public:
    explicit Sessions(Session* s) : session(s) {}
    void activateFileSessionByNumber(int) override {}
    int fileSessionCount() const override { return 1; }
    render::FileSession* fileSessionByNumber(int number) const override { return number == 1 ? session : nullptr; }
    render::FileSession* fileSessionAt(int index) const override { return index == 0 ? session : nullptr; }
    bool hasCurrentFileSession() const override { return true; }
    render::FileSession* currentFileSession() const override { return session; }
    Session* session;
};

struct SelectionCall
{
    FrameRange range;
    int edgeCode;
    int margin;
};

struct CursorCall
{
    int frame;
    bool clearSelection;
};

class Engine final : public render::AppEngine
{
public:
    explicit Engine(Session* s) : session(s) { render::AppEngine::setInstance(this); }
    ~Engine() override { render::AppEngine::setInstance(nullptr); }

    render::FileSession* currentFileSession() const override { return session; }
    Options::BrisantoGraphOptions* options() const override { return &appOptions; }
    // As the program's: the options' marker search record.
    SearchHistoryData* searchHistory() const override { return &appOptions.searchHistory(); }
    render::MainApp* mainAppWindow() const override { return app; }
    void setContextFrequency(double frequency) override { contextFrequency = frequency; }

    void clearHoverPosition() override { ++hoverClears; }
    void setHoverFrame(int frame) override { hoverFrames.push_back(frame); }
    void updateViews() override { ++viewUpdates; }
    void setSelection(const FrameRange& range, int edgeCode, int margin, bool) override
    {
        selections.push_back({range, edgeCode, margin});
        int a = std::min(range.start, range.end);
        int b = std::max(range.start, range.end);
        if (b - a < 100)
            b = a + 100;
        if (a < 0) {
            b -= a;
            a = 0;
        }
        if (b > FileFrames) {
            a = std::max(0, a - (b - FileFrames));
            b = FileFrames;
        }
        session->timeRange.markerPair = FrameRange(a, b);
        session->rulerModel.selection = FrameRange(a, b);
    }
    void setCursor(int frame, bool clearSelection, bool) override
    {
        cursors.push_back({frame, clearSelection});
        session->timeRange.cursorFrame = frame;
    }
    void setCursorInState(int sample, bool) override { stateCursors.push_back(sample); }
    bool extendSelectionInState(int, int, bool) override { return acceptsCursorMoves; }
    void animateTimeRange(int, int, int frame, bool) override { animations.push_back(frame); }
    void notifySelectionDragged(bool cursorMoved) override { draggedNotes.push_back(cursorMoved); }
    void scrollToCursor(render::FileSession*) override { ++scrollsToCursor; }
    void zoomTimeAtPosition(int delta, int pixel, double seconds, bool control) override
    {
        zooms.push_back({delta, pixel, seconds, control});
    }
    void scrollTimeByWheel(int delta) override { wheelScrolls.push_back(delta); }
    void addFileMarkerListener(FileMarkerListener* listener) override { markerListeners.push_back(listener); }
    void removeFileMarkerListener(FileMarkerListener* listener) override
    {
        markerListeners.erase(std::remove(markerListeners.begin(), markerListeners.end(), listener),
                              markerListeners.end());
    }
    void activateFileSessionByFileId(std::int64_t fileId) override { activatedFiles.push_back(fileId); }
    void setActiveMarker(std::int64_t markerId, bool, bool) override { activeMarkers.push_back(markerId); }
    void notifySingleMarkerChange(FileMarker* marker) override { changedMarkers.push_back(marker); }
    void notifySlidersChanged() override { ++sliderNotes; }
    Options::ToneGeneratorOptions* toneGeneratorOptions() const override { return &toneOptions; }
    void notifyToneGeneratorChanged() override { ++toneGeneratorNotes; }
    void commitToneGeneratorDisplaySync(const void*, bool) override { ++toneGeneratorCommits; }
    void setFrequencyRange(int index, const LinLogConverter&) override { frequencyRanges.push_back(index); }
    void requestUpdate(EngineUpdateLevel level, bool) override { updateRequests.push_back(level); }

    struct Zoom
    {
        int delta;
        int pixel;
        double seconds;
        bool control;
    };

    Session* session;
    mutable Options::BrisantoGraphOptions appOptions;
    std::vector<FileMarkerListener*> markerListeners;
    std::vector<std::int64_t> activatedFiles;
    std::vector<std::int64_t> activeMarkers;
    std::vector<FileMarker*> changedMarkers;
    bool acceptsCursorMoves = false;
    int hoverClears = 0;
    int viewUpdates = 0;
    int scrollsToCursor = 0;
    std::vector<int> hoverFrames;
    std::vector<SelectionCall> selections;
    std::vector<CursorCall> cursors;
    std::vector<int> stateCursors;
    std::vector<int> animations;
    std::vector<bool> draggedNotes;
    std::vector<Zoom> zooms;
    std::vector<int> wheelScrolls;
    mutable Options::ToneGeneratorOptions toneOptions;
    render::MainApp* app = nullptr;
    double contextFrequency = -1.0;
    int sliderNotes = 0;
    int toneGeneratorNotes = 0;
    int toneGeneratorCommits = 0;
    std::vector<int> frequencyRanges;
    std::vector<EngineUpdateLevel> updateRequests;
};

} // namespace ViewFakes
