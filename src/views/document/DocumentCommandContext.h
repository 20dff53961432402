#pragma once
// What the document commands and the save procedure reach of one document view controller: its
// session's editing, markers, sliders and history, the engine, the frequency views and the main
// window. A separate object of the controller, because the command context and the session's view
// callbacks share operation names with different meanings. GUI thread only.

#include "views/commands/DocumentSaveController.h"
#include "views/commands/ViewCommandContext.h"

class BrisantoGraphView;

class DocumentCommandContext final : public ViewCommandContext, public DocumentSaveHost
{
public:
    explicit DocumentCommandContext(BrisantoGraphView& view) : view(view) {}

    // ---- ViewCommandContext: the session
    FileSession* fileSession() override;
    bool hasSession() override { return fileSession() != nullptr; }
    bool selectionNonEmpty() override;
    long long fileFrameCount() override;
    bool canUndo() override;
    bool canRedo() override;
    std::vector<std::wstring> undoDescriptions() override;
    std::vector<std::wstring> redoDescriptions() override;
    void undo() override;
    void redo() override;
    void cropToSelection() override;
    void replaceSelectionWithSilence() override;
    void fadeSelection(bool fadeIn) override;
    void insertSilence(double seconds) override;
    void replayLastTake() override;
    void addFilter() override;
    void updateFilterPreview() override;
    void applyFilters() override;
    void addMarker(bool openForEditing, std::int32_t colorCode) override;
    void mergeSelectedMarkers() override;
    void removeSelectedMarkers() override;
    int selectedMarkerCount() override;
    int markerCount() override;
    void activateFirstMarker() override;
    SliderData* sliderData() override;
    SliderData& defaultSliderData() override;
    RulerData* frequencyRulers() override;
    void toggleFixSlidersOnScreen() override;
    void insertSliderAtSelection() override;
    void deleteActiveSlider() override;
    void spaceSlidersEvenly() override;
    void sortSlidersAscending() override;
    void useLowestUndertoneAsFundamental(int slider) override;
    void setSliderFrequency(int slider, double frequency) override;
    void deleteSlider(int slider) override;
    bool sliderLabelFormatLocked(int slider) override;
    void unlockSliderLabelFormat(int slider) override;
    void lockSliderLabelFormat(int slider) override;
    void loadSliderLayout(const QString& path) override;
    void saveSliderLayout(const QString& path) override;
    void importSlidersFromMidiFile(const QString& path) override;
    void exportSlidersAsMidi(const QString& path) override;
    void commitTransparencyChangeOnAllSessions() override;

    // ---- ViewCommandContext: the engine
    Options::BrisantoGraphOptions& options() override;
    void requestUpdate(EngineUpdateLevel level) override;
    void notifyCustomUIListeners() override;
    void notifySlidersChanged() override;
    void notifyToneGeneratorChanged() override;
    bool hasActiveFileSession() override;
    void stopAll() override;
    void cutSelection() override;
    void copySelection() override;
    void selectAll() override;
    void selectVisibleRange() override;
    void clearSelection() override;
    void zoomToSelection() override;
    void zoomOutFully() override;
    void centerOnReticule() override;
    void setDesiredVisibleSeconds(double seconds) override;
    void setFrequencyRange(double minimumHz, double maximumHz) override;
    void deleteAllFrequencyRulers() override;
    void selectSliderTimeRange(int slider) override;
    double contextFrequency() override;
    void playSelectedFrequencies() override;
    void playSelectedFrequenciesOff() override;
    void stopPlayingSelectedFrequencies() override;
    void deselectAllTones() override;
    void goToBeginning() override;
    void goToEnd() override;
    void rewind() override;
    void rewindPage() override;
    void forward() override;
    void forwardPage() override;
    void togglePlayback() override;
    void toggleRecordingInCurrentState() override;
    void setLoopSelection(bool loop) override;
    void exportData() override;
    void beep() override;

    // ---- ViewCommandContext: the controller, its panes and the main window
    QWidget* parentWidget() override;
    QElapsedTimer& repeatTimer() override;
    bool hasFrequencyView(FrequencyViewRole role) override;
    bool contextPaneIsSecondaryFrequencyView() override;
    void repaintFrequencyView(FrequencyViewRole role) override;
    void markSliderLabelsChanged(FrequencyViewRole role) override;
    bool isTranscribing(FrequencyViewRole role) override;
    void toggleTranscribeTool(FrequencyViewRole role) override;
    int contextSlider(FrequencyViewRole role) override;
    bool waveAmplitudeScaleContextAmplitude(double& amplitude) override;
    bool hasMainWindow() override;
    bool timelineAmplitudeScaleIsMainWindowContextPane() override;
    void refreshCommands() override;
    void sliderChangeCommitted(bool showSliders) override;
    void commitChangesAndUpdateViews(bool force) override;

    // ---- DocumentSaveHost
    void setDocumentPath(const QString& path) override;
    void refreshTitleAndSaveActions() override;

private:
    BrisantoGraphView& view;
};
