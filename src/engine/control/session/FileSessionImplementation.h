// Everything that belongs to one open file and is shared by all of its windows: the sound (file
// manager and edit list), the undo history, the caches, markers, sliders, database ids and the
// change flags. GUI thread; the caches and the file manager guard themselves against the workers.
#pragma once

#include "engine/store/database/CacheFileStore.h"
#include "engine/store/database/FileMarker.h"
#include "engine/signal/dsp/FrameRange.h"
#include "engine/signal/frames/FrameAnalysisCache.h"
#include "engine/audio-io/midi/ToneDispatcher.h"
#include "engine/signal/pitch/PitchCache.h"
#include "engine/store/storage/FileManager.h"
#include "engine/control/viewmodel/EggHistory.h"
#include "engine/control/viewmodel/ReadCaches.h"
#include "engine/control/viewmodel/WaveViewData.h"
#include "foundation/FrameNumberFormatter.h"
#include "options/SliderData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AppEngine;
class AppEngineImplementation;
namespace FileManagerCommands {
class FileSessionCommandTarget;
}
class CommandHistory;
class Command;
class DeviceOptionsManager;
class FileSession;
class SpectralFilter;
class StreamFilterCache;
struct SpectrumSmoothingKernel;
namespace Options {
class BrisantoGraphOptions;
}

// As tone-selection owner it keeps the file's selected tones: the keys selected on its keyboards
// (channel 0) and the selected overtone-slider lines (channel 1).
class FileSessionImplementation : public ToneSelectionOwner, public FilePairListener, public PitchCache::Client,
                                  public WaveViewData::Client
{
public:
    explicit FileSessionImplementation(AppEngine* engine);
    ~FileSessionImplementation() override;
    FileSessionImplementation(const FileSessionImplementation&) = delete;
    FileSessionImplementation& operator=(const FileSessionImplementation&) = delete;

    // FilePairListener: rows of the files the file manager opens, in the table of session files.
    void onFilePairOpened(SoundFileEntry& entry) override;
    void onFilePairClosed(SoundFileEntry& entry) override;
    std::int64_t onSaveFileCreated(const std::wstring& path) override;
    void onSaveFileDone(std::int64_t id) override;
    void onSaveSoundMoved() override;
    std::int64_t onSaveRenameStarting(int number, const std::wstring& target) override;
    // PitchCache::Client: a finished pitch computation is kept in the cache file.
    void pitchCacheUpdated() override;
    // WaveViewData::Client: the windows draw the grown summary; a finished one is kept in the
    // cache file.
    void waveSummaryGrown(bool finished) override;

    // Rebuilds markerRanges from the take markers and the joins of the edit list and hands them
    // to the pitch cache and to every window's spectrum and spectrogram models. GUI thread; the
    // models copy them under their own locks. Answers the first position at which the joins
    // differ from the previous ones, or -1 when they are the same.
    std::int32_t refreshMarkerRanges();
    // Gives one window's analysis models the current joins.
    void giveJoinsTo(FileSession& window);
    // Mirrors the markers, saved or not, into the marker database's search rows of this run, so
    // that a search finds them; after every change of the list.
    void mirrorMarkers();

    // The envelope of the settings copy in the sound file: the database's copy carries the same
    // tag as long as the sound file is not written again.
    struct EmbeddedStamp
    {
        std::wstring tag;
        std::wstring computer;
        std::wstring user;
        std::int64_t saveTime = 0;
    };

    // The file becomes current: the selected slider lines become the channel-1 selection and the
    // dispatcher takes this as its owner. True when that selection is not empty.
    bool takeToneSelection(ToneDispatcher& dispatcher);

    AppEngine* engine = nullptr;
    AppEngineImplementation* engineImpl = nullptr;
    Options::BrisantoGraphOptions* options = nullptr;
    DeviceOptionsManager* deviceOptions = nullptr;
    // What the file's commands change: made for one window of the file and kept as long as the
    // commands that refer to it (declared first, so it goes last).
    std::unique_ptr<FileManagerCommands::FileSessionCommandTarget> commandTarget;
    FileSession* commandTargetWindow = nullptr;
    // Undo and redo of the file; made with the limit "numUndoSteps".
    std::shared_ptr<CommandHistory> commandHistory;
    std::unique_ptr<FileManager> fileManager;
    std::unique_ptr<RecordingDestCache> recordingCache;
    std::unique_ptr<SpectralFilter> previewFilter;
    std::unique_ptr<StreamFilterCache> previewCache;
    std::unique_ptr<SpectrumSmoothingKernel> smoothingKernel;
    std::wstring displayName;
    std::unique_ptr<WaveViewData> waveSummary;
    std::unique_ptr<PitchCache> pitchCache;
    std::unique_ptr<CacheFileRecord> cacheFileRecord;
    std::unique_ptr<EggFileManagerProxy> eggSource;
    SliderData sliders;
    SliderSnapshot sliderSnapshot;
    FileMarkerData markers;
    // Where the stored sound passes from one recorded piece to the next: the starts of the takes,
    // the last take's end and the joins of the edit list. The analyses blank at them.
    SegmentBoundaries markerRanges;
    std::int64_t fileId = 0;
    std::int64_t sessionRecordId = 0;
    EmbeddedStamp embeddedStamp;
    FrameNumberFormatter timeFormatter;
    double secondsPerFrame = 0.0;
    std::vector<FileSession*> windows;
    FileSession* lastActivatedWindow = nullptr;
    bool layoutInitialised = false;
    bool filesSynced = false;
    bool soundClean = true;
    bool discardWithoutSaving = false;
    int takeCounter = 0;
    int generatedSoundCounter = 0;
    unsigned samplingRate = 0;
    double frameDuration = 0.0;
    // The last copy made from this file, the source of paste operations.
    std::shared_ptr<Command> copyCommand;
};
