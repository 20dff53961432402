/*
 * Builds, wires and takes down the state that the windows of one open file share, and passes news
 * between its parts. The constructor links the file manager, recording cache, wave summary and
 * pitch cache by bare pointers, so each must outlive what is built on it; the destructor stops the
 * workers first and frees that chain from its far end. In between, callbacks turn file events into
 * database rows and finished computations into cache saves, while refreshMarkerRanges recomputes
 * the joins for the analyses.
 */
#include "engine/control/session/FileSessionImplementation.h"

#include "engine/control/commands/CommandHistory.h"
#include "engine/control/commands/FileSessionCommandTarget.h"
#include "engine/store/database/MarkerDB.h"
#include "engine/store/database/TempIdProvider.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/signal/dsp/SpectralFilter.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/ViewUpdateHub.h"
#include "engine/control/viewmodel/FreqViewModelSpectrogram.h"
#include "engine/control/viewmodel/StreamFilterCache.h"
#include "foundation/Log.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <QThread>

#include <algorithm>
#include <mutex>

FileSessionImplementation::FileSessionImplementation(AppEngine* engine)
    : engine(engine)
{
    AppEngineImplementation* e = EngineInternals::implementationOf(*engine);
    engineImpl = e;
    options = &e->options();
    deviceOptions = &e->deviceOptions();
    MarkerDB* db = e->markerDB();

    // Made before the file manager, whose reset callback keeps a bare pointer to it: the history
    // has to live at least as long as the manager.
    commandHistory = std::make_shared<CommandHistory>(options->numUndoSteps);
    fileManager = createFileManager(deviceOptions, 0);
    if (!fileManager)
        fileManager = std::make_unique<FileManager>(deviceOptions);
    // Resetting the file manager empties the history while the edit list is being cleared.
    fileManager->setCommandHistoryReset([history = commandHistory.get()] { history->reset(); });
    recordingCache = std::make_unique<RecordingDestCache>(fileManager.get());
    waveSummary = std::make_unique<WaveViewData>(recordingCache.get());
    // A long file's summary is built on a worker so that its window appears before it is done.
    waveSummary->setClient(this);
    // Workers for 0.6 of the cores (the cache's own count): they run on the global thread pool,
    // and Qt's image conversions and scaling wait on that pool too. Workers on every one of its
    // threads held the first picture of a long recording back until its whole pitch track was done.
    pitchCache = std::make_unique<PitchCache>(recordingCache.get(), 0, this);
    // Passed by address: refreshMarkerRanges refills this same object in place and makes no
    // further call to the pitch cache, whereas the windows' models are given the joins again
    // through giveJoinsTo.
    pitchCache->setBoundaries(&markerRanges);
    cacheFileRecord = std::make_unique<CacheFileRecord>(QString(), &e->cacheFiles(), db);
    eggSource = std::make_unique<EggFileManagerProxy>(fileManager.get());
    sliders = e->defaultSliderData();
    markers.idSource = db ? static_cast<TempIdProvider*>(db) : &TempIdProvider::sharedDefault();

    soundClean = true;
    sliders.setNumSliders(options->initialNumSliders, true);

    // Without a database or an app instance id no listener is set and sessionRecordId stays 0,
    // which onFilePairOpened, onSaveFileCreated and onSaveRenameStarting take to mean that there
    // is no session to write rows for.
    if (db && e->appInstanceId() != 0) {
        fileManager->setFileListener(this);
        sessionRecordId = db->openFileSession(e->appInstanceId());
    }
    fileManager->createTempFolder(FileManager::recordingTempBase(deviceOptions->recordingTempFolder()));
    markers.setTypeFilter(-1);
    markers.filterEnabled = false;
}

FileSessionImplementation::~FileSessionImplementation()
{
    // Saving goes through a window and needs the caches and the file manager intact, so it comes
    // before anything is stopped or reset.
    if (!fileManager->path().empty() && soundClean && !windows.empty())
        windows.front()->saveCacheFiles(true, true);
    if (pitchCache)
        pitchCache->stopAllThreads();
    if (waveSummary)
        waveSummary->stopBuild();
    // Raised before the lock is requested; GetFileMarkers tests this flag and passes over a
    // session whose edit list is being emptied.
    fileManager->dataManager().clearing = true;
    copyCommand.reset();
    {
        std::lock_guard<std::recursive_mutex> lock(fileManager->fileLock());
        // The listener is still set at this point, so a close reported during the reset can still
        // end its row before the session's own record is closed below.
        fileManager->reset(true);
    }
    MarkerDB* db = engineImpl->markerDB();
    if (db) {
        if (fileId != 0)
            db->deactivateFile(fileId);
        if (sessionRecordId != 0)
            db->closeFileSession(sessionRecordId);
    }
    fileManager->setFileListener(nullptr);
    // The pitch cache's workers read the recording cache, which reads the file manager.
    pitchCache.reset();
    waveSummary.reset();
    previewCache.reset();
    previewFilter.reset();
    eggSource.reset();
    recordingCache.reset();
    // Goes last: recordingCache and eggSource were built on its bare pointer, and waveSummary and
    // pitchCache on the recording cache's.
    fileManager.reset();
}

void FileSessionImplementation::onFilePairOpened(SoundFileEntry& entry)
{
    if (sessionRecordId == 0)
        return;
    MarkerDB* db = engineImpl->markerDB();
    if (!db)
        return;
    // The row id is kept in the entry itself, so that onFilePairClosed can find the row again
    // without a search.
    entry.databaseId =
        db->openAppFile(sessionRecordId, entry.number, !entry.isSourceFile, entry.ownsFile, entry.path);
}

// An id of 0 or less means that the entry has no row. The id is set to -1 after closing, even when
// the database is gone, so a second close of the same entry does nothing.
void FileSessionImplementation::onFilePairClosed(SoundFileEntry& entry)
{
    if (entry.databaseId <= 0)
        return;
    if (MarkerDB* db = engineImpl->markerDB())
        db->closeAppFile(entry.databaseId);
    entry.databaseId = -1;
}

// Answers the id of the new row, or 0 when there is no session record or database; onSaveFileDone
// ignores 0, so the pair also works without one.
std::int64_t FileSessionImplementation::onSaveFileCreated(const std::wstring& path)
{
    MarkerDB* db = sessionRecordId != 0 ? engineImpl->markerDB() : nullptr;
    return db ? db->openUnfinishedSave(sessionRecordId, path) : 0;
}

void FileSessionImplementation::onSaveSoundMoved()
{
    if (!windows.empty())
        windows.front()->writeSessionRecord();
}

std::int64_t FileSessionImplementation::onSaveRenameStarting(int number, const std::wstring& target)
{
    MarkerDB* db = sessionRecordId != 0 ? engineImpl->markerDB() : nullptr;
    return db ? db->openSaveRename(sessionRecordId, number, target) : 0;
}

void FileSessionImplementation::onSaveFileDone(std::int64_t id)
{
    if (id <= 0)
        return;
    if (MarkerDB* db = engineImpl->markerDB())
        db->closeAppFile(id);
}

void FileSessionImplementation::pitchCacheUpdated()
{
    if (!windows.empty())
        windows.front()->saveCacheFiles(false, true);
}

// Every window's hub is told at each growth step, but only the finished summary is saved, and only
// once, through the first window.
void FileSessionImplementation::waveSummaryGrown(bool finished)
{
    for (FileSession* window : windows)
        if (ViewUpdateHub* hub = window->timeRulerEventManager())
            hub->waveSummaryGrown();
    if (finished && !windows.empty())
        windows.front()->saveCacheFiles(true, false);
}

namespace sessionJoins {

// Takes the take boundaries of the marker list and, before the list is finished, adds the
// joins of the edit list: the start of every piece that does not continue the piece before it,
// and the end of the last piece.
struct JoinCollector
{
    SegmentBoundaries& joins;
    const BlockList* edits;

    void clear() { joins.clear(); }
    void add(std::int32_t position) { joins.add(position); }
    void finish()
    {
        if (edits) {
            const std::vector<DataBlock>& blocks = edits->blocks;
            // The first piece has no predecessor and is always a join. With pieces starting at 0,
            // 1000 and 2500, where only the second continues the one before it, and an end frame
            // of 4000, the joins added are 0, 2500 and 4000.
            for (std::size_t i = 0; i < blocks.size(); ++i)
                if (i == 0 || !blocks[i].continues(blocks[i - 1]))
                    joins.add(blocks[i].start);
            if (!blocks.empty() && edits->endFrame > 0)
                joins.add(edits->endFrame);
        }
        joins.finish();
    }
};

} // namespace sessionJoins

std::int32_t FileSessionImplementation::refreshMarkerRanges()
{
    const std::vector<std::int32_t> before = markerRanges.sorted;
    {
        // Starts out owning nothing and takes the file lock only if there is a file manager. It is
        // held while the collector reads the edit list and let go at the end of this block, before
        // the windows' models are called.
        std::unique_lock<std::recursive_mutex> fileLock;
        const BlockList* edits = nullptr;
        if (fileManager) {
            fileLock = std::unique_lock<std::recursive_mutex>(fileManager->fileLock());
            edits = &fileManager->dataManager().main;
        }
        sessionJoins::JoinCollector collector{markerRanges, edits};
        markers.takeBoundaries(collector);
    }
    const std::vector<std::int32_t>& after = markerRanges.sorted;
    if (after == before)
        return -1;
    // The lists may differ in length, so both ends are passed. From {0, 1000, 4000} to {0, 2500,
    // 4000} the first difference is 1000 against 2500, and the smaller, 1000, is the answer. From
    // {0, 4000} to {0, 4000, 5000} the old list runs out and the answer is 5000. Both cannot run
    // out together, as equal lists have already returned.
    const auto [a, b] = std::mismatch(before.begin(), before.end(), after.begin(), after.end());
    std::int32_t firstChange = 0;
    if (a != before.end() && b != after.end())
        firstChange = std::min(*a, *b);
    else if (a != before.end())
        firstChange = *a;
    else
        firstChange = *b;
    for (FileSession* window : windows)
        giveJoinsTo(*window);
    // Kept at 0 or above so that a changed list cannot be mistaken for the -1 that means no
    // change.
    return std::max(firstChange, 0);
}

// A window without view data is skipped. As refreshMarkerRanges hands out joins only when they
// change, such a window needs its own call once it has view data.
void FileSessionImplementation::giveJoinsTo(FileSession& window)
{
    if (!window.viewData())
        return;
    window.spectrumModel().setBoundaries(markerRanges);
    window.spectrogramModel().setBoundaries(markerRanges);
}

void FileSessionImplementation::mirrorMarkers()
{
    MarkerDB* db = engineImpl ? engineImpl->markerDB() : nullptr;
    if (db && fileId != 0)
        db->saveTempMarkers(fileId, markers);
}

// Refills channel 1 from the sliders and leaves channel 0 alone. The list is complete before
// activate makes this the dispatcher's owner, so the old selection is not what the dispatcher
// meets.
bool FileSessionImplementation::takeToneSelection(ToneDispatcher& dispatcher)
{
    ToneList& sliderTones = tones[1];
    ToneList lines;
    sliders.collectSelectedTones(lines);
    sliderTones.clear();
    for (const SelectedTone& tone : lines)
        insertSortedTone(sliderTones, tone);
    activate(dispatcher);
    return !sliderTones.empty();
}
