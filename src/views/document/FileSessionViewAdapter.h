#pragma once
// The window's FileSession as the panes of its document reach it: the document interfaces of the
// panes (ViewSession for the time-axis panes, FreqViewSession for the frequency panes) answered
// from the real session's models, scales, sliders, pitch cache and update hub. The adapter also
// keeps the document's shared cursor lists, so that the panes of one window follow each other.
// Owned by the document view controller; GUI thread only.

#include "foundation/ListenerList.h"
#include "engine/signal/dsp/BinToRowMap.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "engine/control/viewmodel/WaveViewModelOutput.h"
#include "views/FreqViewSession.h"
#include "views/ViewSession.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class BrisantoGraphView;
class FileSession;
class PitchCacheVibratoTrack;

class FileSessionViewAdapter final : public ViewSession, public FreqViewSession
{
public:
    FileSessionViewAdapter(::FileSession* session, BrisantoGraphView* controller);
    ~FileSessionViewAdapter() override;

    ::FileSession* fileSession() const { return session; }
    // The pixel widths of the time ruler's overview and of the waveform strips after a layout;
    // the window's hub recomputes their columns at its next view update.
    void refreshWaveModels(int rulerWidth, int waveWidth);

    // ---- render::FileSession
    int windowNumber() const override;
    QString filePath() const override;
    QString displayTitle() const override;
    QRect paneRect() const override;
    render::MainView* mainView() const override;
    void setPaneLayout(const QRect& rect, bool visible, bool showsFrequencyPanels, int place) override;
    std::pair<double, double> selectionPixelSpan() override;
    TimeRangeModel* timeRangeModel() const override;
    WaveViewModelOutput* timeRulerWaveModel() const override { return rulerModel.get(); }
    WaveViewModelOutput* waveViewModelOutput() const override { return waveModel.get(); }
    TimeRangeModel* waveViewRange() const override { return waveRange.get(); }
    FreqViewModelInput* freqViewModelInput() const override;
    TimeRulerEventManager* timeRulerEventManager() const override;
    const LinLogConverter* linLogConverter(int index) const override;
    const FrameNumberFormatter* timeFormat() const override;
    SliderData* sliderData() const override;
    // The session's frequency-filter preview.
    void adjustDragAnchor(int& frame) override;
    void updateFilterPreview() override;
    FileMarkerData* fileMarkers() const override;
    std::int64_t fileId() const override;
    // The session's own frequency rulers (its slider record's), for both pane interfaces.
    render::RulerLists* rulerData() override;
    // Along frequency scale 0 or 1, unrounded; from the top on a vertical (flipped) axis.
    bool rulerPixel(int converter, double frequency, double& pixel, bool& vertical) const override;
    void notifyCursorListeners(const void* sender, int flags, double frequency, int pixel, double level) override;
    // The window's session makes the marker current and brings it into view.
    void jumpToMarker(const FileMarker& marker, bool fitRange, bool selectRange, bool animate) override;
    // Edits made with the mouse in the panes become undoable commands of the window's session.
    void changeMarker(const FileMarkerProperties& before, const FileMarker& marker) override;
    void snapshotSliders() override;
    void commitSliderChange(SliderChangeKind kind) override;

    // ---- ViewSession
    LinLogConverter* frequencyAxis(int index) override;
    ToneDispatcher* toneDispatcher() override;
    ToneSelectionOwner* toneSelectionOwner() override;
    // The main window's context menu of that kind, at the pane position mapped to the screen.
    void showContextMenu(int kind, const QPoint& position, OpenGLChildWindow* pane) override;
    bool engineWaiting() const override;
    void notifyViewRangeListeners(const void* sender, int kind, double value) override;
    void addCursorListener(ViewCursorListener* listener) override;
    void removeCursorListener(ViewCursorListener* listener) override;
    void requestEngineUpdate(EngineUpdateLevel level) override;
    void updateViews() override;
    int soundFrames() const override;
    SpectrogramColumnStore* eggHistoryStore() override;
    FreqViewModelInput* eggHistoryInput() override;
    bool lacksEggChannel() const override;
    bool isMonoRecording() const override;
    const VibratoTrack* vibratoTrack() override;
    FrameRange currentVibratoCycle() const override;
    bool prepareShortTerm(int paneWidth, ShortTermPicture& picture) override;
    void setShortTermDelayMs(double ms) override;
    void setShortTermPeriodZoom(double zoom) override;
    void invalidateTimeRange(TimeChangeLevel level) override;

    // ---- FreqViewSession
    LinLogConverter& linLogConverter(int index) override;
    const FilterControlLayout& overlayGeometry(int index, int size, bool vertical, int unit) override;
    FreqViewModelInput& inputModel() override;
    FreqViewModelSpectrogram* spectrogramModel() override;
    FreqViewModelSpectrum* spectrumModel() override;
    SliderData* sliderData() override;
    PitchTrackSource* pitchTrack() override;
    TimeRulerEventManager* eventManager() override { return timeRulerEventManager(); }
    FrameRange selection() const override;
    int soundLength() const override;
    double secondsPerFrame() const override;
    void addCursorListener(FrequencyCursorListener* listener) override;
    void removeCursorListener(FrequencyCursorListener* listener) override;
    void notifyCursorListeners(FrequencyCursorListener* sender, int flags, double frequency, int pixel,
                               double intensity) override;
    int viewNumber() const override { return windowNumber(); }
    void updateAllViews() override { updateViews(); }
    // The cursor is the play position: the playback state moves it while the sound plays.
    int playbackFrame() const override;
    bool playbackCursorHidden() const override;
    bool linkedViews() const override { return true; }
    // The engine adopts the zoomed scale for every window; each keeps its extent and orientation.
    void commitFrequencyRange(int converterIndex, const LinLogConverter& converter) override;
    // The engine zooms this window's time axis (it becomes the current window first).
    void zoomTimeAtPosition(int delta, int pixel, double seconds, bool control) override;

private:
    class ViewForPanes;

    ::FileSession* session;
    BrisantoGraphView* controller;
    std::unique_ptr<ViewForPanes> paneView;
    std::unique_ptr<WaveViewModelOutput> rulerModel;
    std::unique_ptr<WaveViewModelOutput> waveModel;
    std::unique_ptr<TimeRangeModel> waveRange;
    std::unique_ptr<TimeRangeModel> rulerRange;
    int rulerColumns = 0;
    int waveColumns = 0;
    // The short-term model's curves as the panes read them, refilled in place at every paint.
    std::vector<float> shortTermAudio;
    std::vector<float> shortTermAudioDerivative;
    std::vector<float> shortTermEgg;
    std::vector<float> shortTermDegg;
    std::unique_ptr<PitchCacheTrack> track;
    ListenerList<FrequencyCursorListener> frequencyCursorListeners;
    ListenerList<ViewCursorListener> viewCursorListeners;
    std::unique_ptr<PitchCacheVibratoTrack> vibratoSource;

public:
    // ---- Statistics read-outs, context pane and long-term averages (both pane interfaces)
    bool vibratoReadoutActive() const override;
    void setContextPane(QObject* pane) override;
    FrameRange ltasRange() const override;
    void visitAverageSpectra(AverageSpectrumVisitor& visitor) override;
    FileSessionViewData* viewData() override;
    FormantEstimator* formantEstimator() override;
    render::RulerLists* frequencyRulers() override { return rulerData(); }

private:
    // The bins of an average of `bins` values at `rate` along the spectrum pane: the window's
    // table for the rate when the sizes agree, else one kept per analysis size and rebuilt only
    // when the pane's geometry changes.
    const BinToRowMap* averageMap(int bins, int rate);

    struct AverageMapGeometry
    {
        int rows = -1;
        int fixedCount = 0;
        int scaleMode = 0;
        double scaledMin = 0, scaledMax = 0, pixelExtent = 0;
        bool flipped = false;
        bool operator==(const AverageMapGeometry&) const = default;
    };
    AverageMapGeometry averageGeometry;
    std::map<std::pair<int, int>, BinToRowMap> averageMaps;

public:
    // ---- The note-transcription tool's slider edits (render::FileSession)
    // Sliders that follow the recording in time (temporal) or stay fixed on screen.
    void setFixSlidersOnScreen(bool temporal) override;
    // An overtone slider over the selection at its pitch, as one undoable command.
    void insertSliderAtSelection() override;
};
