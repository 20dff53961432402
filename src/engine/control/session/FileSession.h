// One open recording as seen through one document window. All windows of a file share one
// FileSessionImplementation (sound, undo history, caches, markers, sliders, database ids); each
// window owns its FileSessionViewData (models, time range, listeners, layout). The engine creates
// and destroys sessions; the views and the main window reach the file only through here.
// GUI thread only.
#pragma once

#include "engine/signal/dsp/FrameRange.h"
#include "engine/signal/ltas/LTASManager.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class AppEngine;
class BinToRowMap;
class CommandHistory;
class Command;
class EggHistoryAnalyzer;
class FileManager;
class FileMarker;
class FileMarkerData;
class FileMarkerDBXMLContent;
class FileSessionImplementation;
class FileSessionViewData;
class FormantEstimator;
class FrameNumberFormatter;
class FreqViewModelInput;
class FreqViewModelSpectrogram;
class FreqViewModelSpectrum;
class LinLogConverter;
struct FilterControlLayout;
class MainView;
class PitchCache;
class PlaybackDataSource;
class RecordingDestCache;
class ShortTermWaveViewModel2;
class SliderData;
class TimeRangeModel;
class ToneSelectionOwner;
class ViewUpdateHub;
class WaveViewData;
class WaveViewLoadListener;
class WaveViewModelDataSource;
namespace FileManagerCommands {
class EditingSession;
}
namespace Options {
class BrisantoGraphOptions;
}

// The window's primary interface.
class FileSessionHandle
{
public:
    virtual ~FileSessionHandle() = default;
    virtual int windowSerialNumber() const = 0;
    virtual QString title() const = 0;
    virtual QString filePathText() const = 0;
    virtual const QRect& layoutRect() const = 0;
    virtual MainView* mainView() const = 0;
    virtual bool layoutFlag() const = 0;
    // Stores the rectangle, the two flags and the value; with notify set and anything changed,
    // the view lays itself out again.
    virtual void setLayoutRect(const QRect& rect, bool notify, bool flagB, int value) = 0;
    virtual void activate() = 0;
};

// The frequency-to-row tables of a window's frequency views, by sampling rate: spectra of other
// recordings (the averages of markers) are laid along the window's spectrum pane through them.
class DrawTableSource
{
public:
    // The table for spectra at the rate (whole Hz): the spectrum model's own at the window's rate,
    // else one made on first use with the pane's height, bins and scale and kept until these
    // change.
    virtual const BinToRowMap& drawTable(int samplingRate) = 0;

protected:
    ~DrawTableSource() = default;
};

class FileSession : public FileSessionHandle, public DrawTableSource, public LTASParamSource
{
public:
    // A new window; with shareWith, a further window on that session's file.
    FileSession(AppEngine* engine, FileSession* shareWith);
    ~FileSession() override;
    FileSession(const FileSession&) = delete;
    FileSession& operator=(const FileSession&) = delete;

    // ---- FileSessionHandle
    int windowSerialNumber() const override;
    // The path (or the display name without one), followed by ":index" with two or more windows.
    QString title() const override;
    QString filePathText() const override;
    const QRect& layoutRect() const override;
    MainView* mainView() const override;
    bool layoutFlag() const override;
    void setLayoutRect(const QRect& rect, bool notify, bool flagB, int value) override;
    // Marks the file active in the database and this window as the last activated one.
    void activate() override;

    // ---- DrawTableSource
    const BinToRowMap& drawTable(int samplingRate) override;

    // ---- LTASParamSource
    const Options::AnalyzerData& analyzerData() override;
    const Options::AnalyzerDisplayType& displayType() override;
    WaveViewModelDataSource* dataSource() override;
    const SegmentBoundaries& segmentBoundaries() override;
    SpectrumSmoothingKernel* smoothingKernel() override;
    int frameLength() override;

    // ---- Accessors
    AppEngine* appEngine() const;
    Options::BrisantoGraphOptions& options() const;
    FileManager* fileManager() const;
    CommandHistory* commandHistory() const;
    Command* copyCommand() const;
    PitchCache* pitchCache() const;
    WaveViewData* waveViewData() const;
    RecordingDestCache* recordingCache() const;
    SliderData& sliderData() const;
    FileMarkerData& fileMarkers() const;
    const SegmentBoundaries& markerRanges() const;
    FrameNumberFormatter& timeFormat() const;
    double frameDuration() const;
    unsigned samplingRate() const;
    std::int64_t fileId() const;
    std::int64_t sessionRecordId() const;
    const std::vector<FileSession*>& sessionsOfFile() const;
    int sessionCountOfFile() const;
    FileSessionImplementation* implementation() const { return impl.get(); }
    // The session's tone selection, which the views' sliders select into.
    ToneSelectionOwner* toneSelectionOwner() const;
    // The target of the file's editing commands (one per file, made on first use).
    FileManagerCommands::EditingSession& editingSession();
    FileSessionViewData* viewData() const { return view.get(); }
    LinLogConverter& linLogConverter(int index) const;
    // The overlay geometry of pane 0 (spectrogram) or 1 (spectrum) for a pane extent across the
    // frequency axis, its orientation and a button size (0: the sliders' handle size); made
    // again only when one of them changed since it was last laid out.
    const FilterControlLayout& overlayGeometry(int index, int size, bool vertical, int unit = 0) const;
    FreqViewModelInput& freqViewModelInput() const;
    FreqViewModelSpectrogram& spectrogramModel() const;
    FreqViewModelSpectrum& spectrumModel() const;
    TimeRangeModel& timeRangeModel() const;
    // The short-term waveform model while the window layout shows a short-term pane or the EGG
    // history; null otherwise.
    ShortTermWaveViewModel2* shortTermWaveViewModel() const;
    // The window's formant estimation; owned by the window, never null.
    FormantEstimator* formantEstimator() const;
    bool hasShortTermWaveViewModel() const;
    // The EGG history's model input and column model while the window layout shows the EGG
    // history; null otherwise.
    FreqViewModelInput* eggHistoryModel() const;
    FreqViewModelSpectrogram* eggSpectrogramModel() const;
    // The EGG history's analyser, made on first use for the rate and the current settings.
    EggHistoryAnalyzer* eggAnalyzer();
    ViewUpdateHub* timeRulerEventManager() const;
    bool isLayoutInitialised() const;
    // The value last given to setLayoutRect: where the window's time ruler sits (1 on top, 2 at
    // the bottom, anything else as the window layout says).
    int layoutValue() const;
    // The second flag last given to setLayoutRect: whether the panels along the frequency axis
    // (piano and staff view) may be shown in this window.
    bool layoutFlagB() const;
    int windowIndex() const;
    int takeCounter() const;

    // ---- Derived queries
    // The file manager's path, else the display name.
    std::wstring fileName() const;
    // The display name, else fileName.
    std::wstring displayName() const;
    // The filter preview while one is active, else the recording cache.
    WaveViewModelDataSource* analysisDataSource() const;
    // What playback plays: the filter preview while one is active (the filters are heard) and
    // delivers the playback format's channels, else the file manager. Takes no lock.
    PlaybackDataSource* playbackSource() const;
    // The selection, or the whole file when nothing is selected.
    FrameRange selectionOrWholeFile() const;
    // The window's current selection and cursor.
    FrameRange selection() const;
    int cursor() const;
    void setSelection(const FrameRange& range);
    void setCursor(int frame);

    // ---- Long-term average of the selection
    // Asks for the average of the current selection whatever "syncLTASwithSelection" says; with
    // clearIfUnchanged an unchanged selection withdraws the average instead. True when a job was
    // queued for a new range; then the display shows average spectra.
    bool requestLtas(bool clearIfUnchanged);
    // Withdraws the window's average.
    void cancelLtasRequest();
    // The range of the window's queued average; empty when there is none.
    FrameRange ltasRange() const;

    // ---- Setters and clean state
    void setMainView(MainView* view);
    void setDiscardWithoutSaving(bool discard);
    bool discardWithoutSaving() const;
    // True with discard-without-saving, or with sound and markers unchanged since open/save/new.
    bool isClean() const;
    void markClean();
    // Clears the synced and clean flags.
    void markChanged();
    bool filesSynced() const;
    void setInactive();
    bool isInactive() const;
    // The document view reports a slider change committed by the session's sliders.
    void notifySliderChange();

    // ---- Life cycle
    // Turns the session into an empty new recording with a new temporary file id.
    void newFile();
    // Opens a sound file; the application is asked when the file's own markers disagree with the
    // database's. False when the file cannot be opened or the user cancels.
    bool openFile(const std::wstring& path, WaveViewLoadListener* progress);
    bool finishOpen(bool slidersLoaded, bool loadCachesFromFiles, bool wasModified, WaveViewLoadListener* progress);
    // Crash recovery from the session row; false leaves a new empty recording.
    bool restoreSession(std::int64_t sessionRow, WaveViewLoadListener* progress);
    // The recording tick's new samples: recording cache, waveform summary and pitch cache.
    void addRecordedSamples(const float* samples, int frames, std::int32_t endFrame);
    bool prepareRecordingTempFile();
    // Fits the generator profile's resonances to the smoothed spectrum at the cursor: at most 16
    // resonances placed at its peaks and fitted by least squares go into the current node's
    // filters (unchanged without a smoothed spectrum). The smoothed curve is switched on first
    // when it is not shown. flag is not used. GUI thread.
    void matchSmoothedSpectrum(int flag);
    void prepareForPlayback();
    // Saves sound, database rows and markers; false (flags and ids unchanged) when the sound
    // could not be written.
    bool saveAs(const std::wstring& path, WaveViewLoadListener* progress, bool updateCacheRecord);
    // Why the last saveAs failed (a full disk, a missing permission, with the path); empty when
    // nothing said why.
    QString lastSaveProblem() const;
    void saveCacheFiles(bool withWaveSummary, bool withPitchCache);
    void setDisplayName(const std::wstring& name);
    bool setChannelMode(int mode);
    // Writes the session record (edit list, sliders, markers) into the open-sessions table.
    void writeSessionRecord();
    // For a session that began while the marker database could not be opened: takes a session
    // record of the engine's instance, with its files and state, so that a crash from now on
    // restores it. Nothing when the session has a record or the engine has no instance.
    void adoptMarkerDatabase();
    void ensureFileDescriptionMarker();
    void normaliseFileDescriptionMarker();
    // Numbers the windows of the file again (0 alone, 1, 2, ... by serial number otherwise).
    void renumberWindows();

    // ---- View data
    void initializeAnalyzer();
    void setViewGeometry(bool spectrogramOrientation, int spectrogramWidth, int spectrogramHeight,
                         bool spectrumOrientation, int spectrumWidth, int spectrumHeight);
    void resetVisibleRange();
    // The models that depend on the sampling rate take the rate and the current settings.
    void refreshRateModels();
    // Sizes the EGG history for its pane: `height` columns along the time axis (the pane's extent
    // there) and the two wavegram sizes of the EGG display settings down each column. Nothing
    // without an EGG history; nothing when neither changed.
    void setEggViewHeight(int height);
    void setFrequencyScale(const LinLogConverter& converter);
    void updateTimeFormat(int frames);
    // The per-tick view update of the window.
    void updateViews();
    void stopUpdateThreads();
    // At the end of the program: bounded by the devices' shutdown deadline (see ViewUpdateHub).
    void stopUpdateThreadsAtExit();
    // Every other window of the file takes the first window's range, selection and cursor.
    void syncWindows();

    // ---- Jumping to markers
    // Makes the marker the current one of the file's list and brings it into view with a margin
    // of 1/80 of its length (the file-description entry shows at most its first 30 s): with
    // zoomToMarker the view becomes the marker, otherwise it moves only as far as needed. With
    // selectRange a marker of non-zero length becomes the selection; with animate the view glides
    // there, otherwise it jumps and the cursor goes to the marker's start.
    void jumpToMarker(const FileMarker& marker, bool zoomToMarker, bool selectRange, bool animate);

private:
    // The step of openFile that enters the opened file in the marker database: the session takes
    // the file's id, its stored markers and, when stored, its sliders (slidersLoaded is then set)
    // and the envelope of the stored markers. Without the database's answer the file goes on under
    // a temporary id, and the user is told.
    void takeStoredMarkers(const std::wstring& path, FileMarkerDBXMLContent& databaseEnvelope, bool& slidersLoaded);

    std::shared_ptr<FileSessionImplementation> impl;
    std::unique_ptr<FileSessionViewData> view;

public:
    // ---- Frequency-filter preview (shared by the windows of the file)
    // After a change of the sliders' frequency filters: builds, refilters or removes the filtered
    // sound that every window of the file analyses. Stops playback and recording (and resumes
    // them) around a change of the analysed source.
    void updateFilterPreview();
    // Hands the sliders' filters to the preview over the selection and recomputes; with keepPitch
    // only the pitch of a changed filter range is computed again.
    void applyFilterPreview(bool keepPitch);
    // A drag anchor on the selection's start moves past the preview's fade-in, like the cursor.
    void adjustDragAnchor(int& anchor) const;
    // The sliders take the time range (seconds) with its key; a preview that takes the current
    // selection as its new filter range recomputes the analysis there.
    void updateAnalysisRange(std::pair<double, double> range, int a, int b);
    bool hasFilterPreview() const;

private:
    void buildFilterPreview();
    // Binds this window's spectrogram, spectrum and pitch chain to the source.
    void bindAnalysisSource(WaveViewModelDataSource* source);
    // The frames the preview moves a cursor or anchor on the selection's start; 0 when none.
    int filterPreviewShift(int frame) const;
};
