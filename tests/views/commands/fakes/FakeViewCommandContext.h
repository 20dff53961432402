#pragma once
// A document view controller as the document commands see it: state the tests set, and a list of
// the operations the commands asked for, in order, with their arguments.

#include "options-gui/BrisantoGraphOptions.h"
#include "options/RulerData.h"
#include "options/SliderData.h"
#include "views/commands/ViewCommandContext.h"

#include <QElapsedTimer>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

class FakeViewCommandContext : public ViewCommandContext
{
public:
    FakeViewCommandContext();
    ~FakeViewCommandContext() override;

    // How often an operation was asked for: by its name, or by its name and arguments
    // ("requestUpdate(EngineUpdateLayout)").
    int count(const std::string& call) const;

    // ---- State the tests set ----
    bool session = true;
    bool selection = false;
    long long frames = 0;
    // The history: the next undo first; undo moves the first entry to the front of redoNames.
    std::vector<std::wstring> undoNames;
    std::vector<std::wstring> redoNames;
    int selectedMarkers = 0;
    int markers = 0;
    SliderData sliders;
    SliderData defaults;
    RulerData sharedRulers;
    bool rulersShared = false;
    Options::BrisantoGraphOptions optionRecord{false};
    bool activeFileSession = true;
    double contextFrequencyHz = 0.0;
    QWidget* parent = nullptr;
    QElapsedTimer timer;
    bool primaryView = true;
    bool secondaryView = false;
    bool contextSecondary = false;
    bool transcribing = false;
    int primaryContextSlider = -1;
    int secondaryContextSlider = -1;
    std::set<int> lockedSliders;
    std::optional<double> waveAmplitudeScaleAmplitude;
    bool mainWindow = true;
    bool amplitudeScaleIsContextPane = false;
    // The slider-file operations throw this text when set (as an NMException when nmException).
    std::optional<std::wstring> fileError;
    bool nmException = true;

    std::vector<std::string> calls;

    // ---- ViewCommandContext ----
    FileSession* fileSession() override;
    bool hasSession() override;
    bool selectionNonEmpty() override;
    long long fileFrameCount() override;
    bool canUndo() override;
    bool canRedo() override;
    std::vector<std::wstring> undoDescriptions() override;
    std::vector<std::wstring> redoDescriptions() override;
    void undo() override;
    void redo() override;
    int selectedMarkerCount() override;
    int markerCount() override;
    SliderData* sliderData() override;
    SliderData& defaultSliderData() override;
    RulerData* frequencyRulers() override;
    bool sliderLabelFormatLocked(int slider) override;
    void unlockSliderLabelFormat(int slider) override;
    void lockSliderLabelFormat(int slider) override;
    void loadSliderLayout(const QString& path) override;
    void saveSliderLayout(const QString& path) override;
    void importSlidersFromMidiFile(const QString& path) override;
    void exportSlidersAsMidi(const QString& path) override;
    Options::BrisantoGraphOptions& options() override;
    bool hasActiveFileSession() override;
    double contextFrequency() override;
    QWidget* parentWidget() override;
    QElapsedTimer& repeatTimer() override;
    bool hasFrequencyView(FrequencyViewRole role) override;
    bool contextPaneIsSecondaryFrequencyView() override;
    bool isTranscribing(FrequencyViewRole role) override;
    void toggleTranscribeTool(FrequencyViewRole role) override;
    int contextSlider(FrequencyViewRole role) override;
    bool waveAmplitudeScaleContextAmplitude(double& amplitude) override;
    bool hasMainWindow() override;
    bool timelineAmplitudeScaleIsMainWindowContextPane() override;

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
    void activateFirstMarker() override;
    void toggleFixSlidersOnScreen() override;
    void insertSliderAtSelection() override;
    void deleteActiveSlider() override;
    void spaceSlidersEvenly() override;
    void sortSlidersAscending() override;
    void useLowestUndertoneAsFundamental(int slider) override;
    void setSliderFrequency(int slider, double frequency) override;
    void deleteSlider(int slider) override;
    void commitTransparencyChangeOnAllSessions() override;
    void requestUpdate(EngineUpdateLevel level) override;
    void notifyCustomUIListeners() override;
    void notifySlidersChanged() override;
    void notifyToneGeneratorChanged() override;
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
    void repaintFrequencyView(FrequencyViewRole role) override;
    void markSliderLabelsChanged(FrequencyViewRole role) override;
    void refreshCommands() override;
    void sliderChangeCommitted(bool showSliders) override;
    void commitChangesAndUpdateViews(bool force) override;

private:
    void record(const std::string& call);
    void fileOperation(const char* name, const QString& path);
};
