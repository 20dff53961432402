// What the document commands need from the document view controller that runs them: its session,
// the option records, its frequency views and scales, its repeat timer, the engine and the main
// window. The controller implements it by forwarding to the objects it holds; tests use a fake.
// Every operation is called on the GUI thread. Operations that need a session do nothing (or
// answer a neutral value) when the document has none.
#pragma once

#include "engine/control/facade/UpdateLevels.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class FileSession;
class QElapsedTimer;
class QWidget;
class RulerData;
class SliderData;

namespace Options {
class BrisantoGraphOptions;
}

// Which of the document's two frequency views an operation addresses.
enum class FrequencyViewRole
{
    Primary,
    Secondary,
};

class ViewCommandContext
{
public:
    virtual ~ViewCommandContext() = default;

    // ---- The document's session ----

    // The session; null while the document has none. Not owned.
    virtual FileSession* fileSession() = 0;
    virtual bool hasSession() = 0;
    // Selection start < selection end in the session's time-range model.
    virtual bool selectionNonEmpty() = 0;
    // Frames of the recording (0 without a session).
    virtual long long fileFrameCount() = 0;

    // The session's command history.
    virtual bool canUndo() = 0;
    virtual bool canRedo() = 0;
    // Descriptions of the commands that can be undone (redone), the next one first.
    virtual std::vector<std::wstring> undoDescriptions() = 0;
    virtual std::vector<std::wstring> redoDescriptions() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;

    // Editing of the session's sound; each checks the selection itself.
    virtual void cropToSelection() = 0;
    virtual void replaceSelectionWithSilence() = 0;
    virtual void fadeSelection(bool fadeIn) = 0;
    // Inserts seconds of silence at the cursor.
    virtual void insertSilence(double seconds) = 0;
    virtual void replayLastTake() = 0;

    // Frequency filters of the session.
    // Adds a filter at the analysed pitch.
    virtual void addFilter() = 0;
    virtual void updateFilterPreview() = 0;
    virtual void applyFilters() = 0;

    // Markers of the session. colorCode: one of FileMarker.h's codes kMarkerCodeAuto (plain),
    // kMarkerCodeFixed3 (thumb up), kMarkerCodeFixed4 (thumb down), kMarkerCodeAutoAroundCursor.
    virtual void addMarker(bool openForEditing, std::int32_t colorCode) = 0;
    virtual void mergeSelectedMarkers() = 0;
    virtual void removeSelectedMarkers() = 0;
    virtual int selectedMarkerCount() = 0;
    virtual int markerCount() = 0;
    // Hands the first marker of the file to the engine as the active marker (no originator); the
    // caller checks that there is one.
    virtual void activateFirstMarker() = 0;

    // The session's slider layout (sliders, rulers, filters and their flags); null without a
    // session. Owned by the session.
    virtual SliderData* sliderData() = 0;
    // The engine's default slider layout, which new documents copy. Owned by the engine.
    virtual SliderData& defaultSliderData() = 0;
    // The frequency rulers the session uses: its own, or the global ones when rulers are shared
    // across windows. Null without a session.
    virtual RulerData* frequencyRulers() = 0;
    virtual void toggleFixSlidersOnScreen() = 0;
    virtual void insertSliderAtSelection() = 0;
    virtual void deleteActiveSlider() = 0;
    virtual void spaceSlidersEvenly() = 0;
    virtual void sortSlidersAscending() = 0;
    // slider: index in the session's slider layout, -1 for none.
    virtual void useLowestUndertoneAsFundamental(int slider) = 0;
    virtual void setSliderFrequency(int slider, double frequency) = 0;
    virtual void deleteSlider(int slider) = 0;
    virtual bool sliderLabelFormatLocked(int slider) = 0;
    virtual void unlockSliderLabelFormat(int slider) = 0;
    // Copies the layout's current label settings into the slider and locks them.
    virtual void lockSliderLabelFormat(int slider) = 0;
    // Slider files. These throw an NMException (or another std::exception) when the file cannot
    // be read or written; the commands catch them.
    virtual void loadSliderLayout(const QString& path) = 0;
    virtual void saveSliderLayout(const QString& path) = 0;
    virtual void importSlidersFromMidiFile(const QString& path) = 0;
    virtual void exportSlidersAsMidi(const QString& path) = 0;
    // Runs the transparency-change operation on every open session, this one first.
    virtual void commitTransparencyChangeOnAllSessions() = 0;

    // ---- The engine ----

    virtual Options::BrisantoGraphOptions& options() = 0;
    // level: 2 options and analyzers, 3 options and main-window refresh, 4 full re-layout.
    virtual void requestUpdate(EngineUpdateLevel level) = 0;
    virtual void notifyCustomUIListeners() = 0;
    virtual void notifySlidersChanged() = 0;
    virtual void notifyToneGeneratorChanged() = 0;
    virtual bool hasActiveFileSession() = 0;

    virtual void stopAll() = 0;
    virtual void cutSelection() = 0;
    virtual void copySelection() = 0;
    virtual void selectAll() = 0;
    virtual void selectVisibleRange() = 0;
    virtual void clearSelection() = 0;
    virtual void zoomToSelection() = 0;
    virtual void zoomOutFully() = 0;
    virtual void centerOnReticule() = 0;
    // The visible range of the time zoom, in seconds.
    virtual void setDesiredVisibleSeconds(double seconds) = 0;
    // The engine's frequency converter range, snapped to piano-key boundaries.
    virtual void setFrequencyRange(double minimumHz, double maximumHz) = 0;

    virtual void deleteAllFrequencyRulers() = 0;
    virtual void selectSliderTimeRange(int slider) = 0;
    // The frequency at which the frequency scale's context menu was opened; 0 or less for none.
    virtual double contextFrequency() = 0;

    virtual void playSelectedFrequencies() = 0;
    virtual void playSelectedFrequenciesOff() = 0;
    virtual void stopPlayingSelectedFrequencies() = 0;
    virtual void deselectAllTones() = 0;

    virtual void goToBeginning() = 0;
    virtual void goToEnd() = 0;
    virtual void rewind() = 0;
    virtual void rewindPage() = 0;
    virtual void forward() = 0;
    virtual void forwardPage() = 0;
    virtual void togglePlayback() = 0;
    // The record command in the engine's current state: waiting or playing starts a recording
    // (into an empty document, else a new one), recording stops it.
    virtual void toggleRecordingInCurrentState() = 0;
    virtual void setLoopSelection(bool loop) = 0;

    virtual void exportData() = 0;
    virtual void beep() = 0;

    // ---- The controller and its panes ----

    // Parent of the dialogs and boxes the commands show. Not owned.
    virtual QWidget* parentWidget() = 0;
    // Times the Play command's key repeat; owned by the controller, invalid until first started.
    virtual QElapsedTimer& repeatTimer() = 0;

    virtual bool hasFrequencyView(FrequencyViewRole role) = 0;
    // The secondary frequency view is the pane that opened the last context menu.
    virtual bool contextPaneIsSecondaryFrequencyView() = 0;
    virtual void repaintFrequencyView(FrequencyViewRole role) = 0;
    // Marks the view's slider labels for rebuilding.
    virtual void markSliderLabelsChanged(FrequencyViewRole role) = 0;
    virtual bool isTranscribing(FrequencyViewRole role) = 0;
    virtual void toggleTranscribeTool(FrequencyViewRole role) = 0;
    // The slider under the view's last context menu; -1 for none (also without the view).
    virtual int contextSlider(FrequencyViewRole role) = 0;

    // The amplitude at which the wave view's amplitude scale opened its context menu; false when
    // the document has no such scale.
    virtual bool waveAmplitudeScaleContextAmplitude(double& amplitude) = 0;

    // The main window, through the controller.
    virtual bool hasMainWindow() = 0;
    // This document's timeline amplitude scale is the pane on which the main window opened its
    // context menu.
    virtual bool timelineAmplitudeScaleIsMainWindowContextPane() = 0;
    // The main window's update pass over its actions.
    virtual void refreshCommands() = 0;
    // The session's view callback: the sliders changed (showSliders = the new visibility).
    virtual void sliderChangeCommitted(bool showSliders) = 0;
    virtual void commitChangesAndUpdateViews(bool force) = 0;
};
