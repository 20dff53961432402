/*
 * Carries out, for one session at a time, the changes and questions that are sent round the open
 * sessions. Most operations change the session's data first and then tell its main view or update
 * hub, either of which may be absent, in which case that step is left out. Results that outlast a
 * single visit, such as collected markers or a matching window's number, are kept in the visitor
 * or in the object it refers to.
 */
#include "engine/control/session/FileSessionOperations.h"

#include "engine/store/database/MarkerDB.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/MainView.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionImplementation.h"
#include "engine/control/session/FileSessionViewData.h"
#include "foundation/FrameNumberFormatter.h"
#include "options/SliderData.h"

#include <mutex>

namespace FileSessionOperations {

void AddFreqViewRangeListener::apply(FileSession& session)
{
    if (ViewUpdateHub* hub = session.timeRulerEventManager())
        hub->addFreqViewRangeListener(listener);
}

void RemoveFreqViewRangeListener::apply(FileSession& session)
{
    if (ViewUpdateHub* hub = session.timeRulerEventManager())
        hub->removeFreqViewRangeListener(listener);
}

void ApplyMarkerVisibility::apply(FileSession& session)
{
    session.fileMarkers().applyTypeFilter();
}

// The clearing flag goes up before the lock is taken, the same order as in the destructor of
// FileSessionImplementation, and the reset itself runs under the lock.
void CloseAllFiles::apply(FileSession& session)
{
    FileManager* files = session.fileManager();
    files->dataManager().clearing = true;
    std::lock_guard<std::recursive_mutex> lock(files->fileLock());
    files->reset(true);
}

void CommitChangesAndUpdateViews::apply(FileSession& session)
{
    session.updateViews();
}

// The new scale has to be in the session before the view hears of the change, or the view could
// respond with the old one.
void CommitFrequencyRangeChange::apply(FileSession& session)
{
    session.setFrequencyScale(converter);
    if (MainView* view = session.mainView())
        view->frequencyAxisChanged(true);
}

void CommitScaleChange::apply(FileSession& session)
{
    session.setFrequencyScale(converter);
    if (MainView* view = session.mainView())
        view->frequencyAxisChanged(true);
}

// Marks the session's own slider data as changed before the view is told, so that the view's
// response finds the marks in place.
void CommitSliderChange::apply(FileSession& session)
{
    session.sliderData().markAllChanged();
    if (MainView* view = session.mainView())
        view->sliderChangeCommitted(true);
}

void SetPlaySelectedFrequencies::apply(FileSession& session)
{
    session.sliderData().setPlaySelectedFrequencies(on);
    if (MainView* view = session.mainView())
        view->repaintAll();
}

// Clears the selection in the slider lines themselves, the source from which takeToneSelection
// builds the channel-1 tones.
void DeselectAllTones::apply(FileSession& session)
{
    session.sliderData().clearLineSelections();
    if (MainView* view = session.mainView())
        view->repaintAll();
}

void CommitTransparencyChange::apply(FileSession& session)
{
    if (MainView* view = session.mainView())
        view->sliderChangeCommitted(true);
}

void DeselectAllMarkers::apply(FileSession& session)
{
    session.fileMarkers().deselectAll();
}

void EnableSpectrum::apply(FileSession& session)
{
    if (ViewUpdateHub* hub = session.timeRulerEventManager())
        hub->enableSpectrum(enable);
}

GetFileMarkers::GetFileMarkers(FileMarkerData& target)
    : target(target)
{
    // Cleared here and not in apply, which runs once per session: clearing there would leave only
    // the last session's markers.
    target.clear();
}

// Sessions that are being cleared contribute nothing. The description marker is put in order
// first, so that the list appended at the end already contains its corrected form.
void GetFileMarkers::apply(FileSession& session)
{
    if (session.fileManager()->dataManager().clearing)
        return;
    session.normaliseFileDescriptionMarker();
    const std::int64_t id = session.fileId();
    // Windows of one file share its id, so the file's details are gathered on the first visit and
    // kept for later ones.
    if (target.fileInfoMap.find(id) == target.fileInfoMap.end()) {
        FileMarkerData::FileInfo info;
        info.name = session.fileName();
        info.fullPath = session.fileManager()->path();
        info.secondsPerFrame = session.frameDuration();
        info.frameCount = session.fileManager()->frameCount();
        // The type the session's own times use, which the database's files get from their length
        // too: a marker reads the same whether its file is open or not.
        info.timeFormat = session.timeFormat().typeIndex();
        target.fileInfoMap[id] = info;
    }
    target.fileInfoMap[id].isOpen = true;
    target.appendFromList(session.fileMarkers(), id);
}

void InitializeAnalyzer::apply(FileSession& session)
{
    session.initializeAnalyzer();
}

void InvalidateViewLayout::apply(FileSession& session)
{
    // QRect() is a null rectangle, so the session's stored layout is gone before the view is asked
    // to drop its size.
    session.viewData()->layoutRect = QRect();
    if (MainView* view = session.mainView())
        view->invalidateLayoutSize();
}

void LTASReadyCommand::apply(FileSession& session)
{
    session.freqViewModelInput().invalidate(FreqViewChangeLevel::AverageReady);
}

// A session without a file has an empty path and must not count as a match, whatever isOtherPath
// answers. The serial number is written only on a match and otherwise stays 0.
bool MatchesFileName::visit(FileSession& session)
{
    if (!session.fileManager()->isOtherPath(path) && !session.fileManager()->path().empty()) {
        windowSerialNumber = session.windowSerialNumber();
        return true;
    }
    return false;
}

// The copy belongs to the file, not to the window; visiting a second window of the same file
// resets an already empty pointer, which does nothing.
void ResetCopyCommand::apply(FileSession& session)
{
    session.implementation()->copyCommand.reset();
}

void ResetUseHoverCursor::apply(FileSession& session)
{
    session.freqViewModelInput().setUseHoverCursor(false);
}

void SetUseHoverCursor::apply(FileSession& session)
{
    session.freqViewModelInput().setUseHoverCursor(true);
}

void SaveCacheFiles::apply(FileSession& session)
{
    session.saveCacheFiles(true, true);
}

// The first true ends the run, so the remaining windows are not asked. A session without a view
// has nobody to ask and answers false, which lets the run go on.
bool SaveModifiedOrAbortClosing::visit(FileSession& session)
{
    MainView* view = session.mainView();
    return view ? view->askSaveChanges() : false;
}

// Does for each session what mirrorMarkers does for one file; a file id of 0 means there is no
// file to store the markers under.
void SaveTempMarkers::apply(FileSession& session)
{
    MarkerDB* db = session.appEngine()->markerDB();
    if (db && session.fileId() != 0)
        db->saveTempMarkers(session.fileId(), session.fileMarkers());
}

void SetIsRecording::apply(FileSession& session)
{
    session.freqViewModelInput().setIsRecording(recording);
}

void StopAllThreads::apply(FileSession& session)
{
    session.stopUpdateThreadsAtExit();
}

} // namespace FileSessionOperations

// Changes only the session's data and notifies no view, so a redraw has to come from elsewhere.
void FileSessionOperations::CommitRulerChange::apply(FileSession& session)
{
    session.sliderData().rulers = rulers;
}
