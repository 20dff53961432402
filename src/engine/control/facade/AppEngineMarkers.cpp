// Marker services that span every open window: telling the marker views that markers changed,
// storing a marker with or without its long-term average spectrum, and keeping the average
// worker's marker jobs in line with the markers that ask for one.
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/AppEngineImplementation.h"

#include "engine/store/database/FileMarker.h"
#include "engine/control/facade/EngineListeners.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/signal/ltas/LTASManager.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionOperations.h"
#include "foundation/Log.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <QMutexLocker>

namespace AppEngineMarkersDetail {

// Marker averages are drawn opaque in the marker's own colour.
constexpr std::uint32_t kOpaqueAlpha = 0xFF000000u;

// The range the worker averages for a marker: a point marker takes one analysis frame around it.
FrameRange averagedRange(const FileMarker& marker, int frameLength)
{
    // A marker with any width is averaged as it stands. A point at 10000 with a frame length of
    // 4096 becomes 7952 to 12048, so the worker has a full frame to analyse instead of an empty
    // range.
    if (marker.range.start != marker.range.end)
        return marker.range;
    const int half = frameLength / 2;
    return FrameRange(marker.range.start - half, marker.range.start + half);
}

} // namespace AppEngineMarkersDetail

// When several windows show the same file, the reverse walk finds the most recently activated one.
// The result is null if no open session has the file, and the session stays owned by the list.
FileSession* AppEngineImplementation::latestSessionOfFile(std::int64_t fileId) const
{
    // Activation moves a session to the back of the list.
    for (auto it = sessions.rbegin(); it != sessions.rend(); ++it)
        if ((*it)->fileId() == fileId)
            return it->get();
    return nullptr;
}

// Call this with the job mutex held. The request only points at the session and at the marker's
// range, so both must outlive the call to addJobLocked.
void AppEngineImplementation::addMarkerLtasJobLocked(FileSession& session, const FileMarker& marker)
{
    LTASRequest request;
    request.fileId = marker.fileId;
    request.markerId = marker.id;
    // Marker jobs use window serial -1. The findJob and cancelJob calls for markers pass the same
    // value, so a different one here would leave the job beyond their reach.
    request.windowSerial = -1;
    request.colour = static_cast<std::int32_t>(marker.rgbColor() | AppEngineMarkersDetail::kOpaqueAlpha);
    request.paramSource = &session;
    request.range = &marker.range;
    request.name = marker.text;
    ltas.addJobLocked(request);
}

void AppEngineImplementation::notifyMarkersChanged(FileMarkerListener* originator)
{
    // The guard stops recursion: a listener that changes markers in its callback comes back here
    // and returns at once.
    if (!started || !mainWindowWasShown || shutdownStarted || markerNotificationGuard)
        return;
    markerNotificationGuard = true;
    // The jobs and the marker visibility are brought up to date before the listeners run, so a
    // view that redraws in its callback finds both settled.
    refreshMarkerLtasJobs();
    FileSessionOperations::ApplyMarkerVisibility visibility;
    forEachFileSession(visibility, true);
    fileMarkerListeners.dispatch([originator](FileMarkerListener* l) {
        if (l != originator)
            l->onMarkersChanged();
    });
    markerNotificationGuard = false;
}

// Works in two passes under one lock: first the existing jobs are checked against their markers,
// then the current session's markers are checked for missing jobs. The worker is started after the
// lock is released, and only if something changed.
void AppEngineImplementation::refreshMarkerLtasJobs()
{
    if (shutdownStarted)
        return;
    bool changed = false;
    {
        QMutexLocker lock(&ltas.jobMutex());
        for (const LTASJobPtr& job : ltas.jobList()) {
            // Selection averages belong to their windows.
            if (job->markerId == 0 || job->removed)
                continue;
            FileSession* session = latestSessionOfFile(job->fileId);
            const FileMarker* marker = session ? session->fileMarkers().findMarker(job->markerId) : nullptr;
            // A job loses its purpose when its marker is deleted, its file has no session left or
            // its compare flag is cleared. It is flagged, not erased, so the list being iterated
            // keeps its shape.
            if (!marker || !marker->compare) {
                job->removed = true;
                job->needsCompute = true;
                changed = true;
                continue;
            }
            // Only markers of the current session have their job range followed; jobs of other
            // sessions keep the range they have until their window is current.
            if (session == current && job->setRange(AppEngineMarkersDetail::averagedRange(*marker, job->frameLength)))
                changed = true;
        }
        if (current) {
            for (const FileMarker& marker : current->fileMarkers().markers) {
                // A marker with id 0 must not get a job, because the loop above takes markerId 0
                // for a selection average and would leave it alone for good.
                if (!marker.compare || marker.color == kMarkerCodeDescription || marker.id == 0)
                    continue;
                LTASJob* job = ltas.findJob(marker.fileId, marker.id, -1);
                // A job flagged as removed counts as missing, so clearing and setting compare
                // again queues a new one. A changed text only renames the job and does not start
                // the worker.
                if (!job || job->removed) {
                    addMarkerLtasJobLocked(*current, marker);
                    changed = true;
                } else if (job->name != marker.text) {
                    job->name = marker.text;
                }
            }
        }
    }
    if (changed)
        ltas.startIfEnabled();
}

void AppEngineImplementation::notifySingleMarkerChange(FileMarker* marker)
{
    // The guard keeps a listener that reports the same change again from queuing the job twice or
    // recursing. Without a session no job is queued, but the listeners are still told.
    if (markerOperationGuard || !marker)
        return;
    markerOperationGuard = true;
    logDebug("AppEngineImplementation::notifySingleMarkerChange");
    if (marker->compare) {
        if (FileSession* session = latestSessionOfFile(marker->fileId)) {
            {
                QMutexLocker lock(&ltas.jobMutex());
                addMarkerLtasJobLocked(*session, *marker);
            }
            ltas.startIfEnabled();
        }
    }
    fileMarkerListeners.dispatch([marker](FileMarkerListener* l) { l->onMarkerChanged(marker); });
    markerOperationGuard = false;
}

void AppEngineImplementation::storeMarker(const FileMarker& marker, FileMarkerListener* originator, bool withLtas,
                                          bool start)
{
    (void)originator;
    if (marker.color == kMarkerCodeDescription)
        return;
    FileSession* session = latestSessionOfFile(marker.fileId);
    if (session) {
        if (FileMarker* kept = session->fileMarkers().findMarker(marker.id)) {
            kept->setProperties(marker.getProperties());
            // The flag has to be written before notifyMarkersChanged runs further down, since its
            // refresh flags or queues jobs by compare.
            kept->compare = withLtas;
        }
        if (withLtas) {
            // An average nobody can see is no use: the spectrum shows averages from now on.
            Options::AnalyzerDisplayType& display = options().analyzerDisplayType();
            if (!display.displayAverageSpectrum && !display.displaySmoothedAverageSpectra) {
                display.setDisplayAverageSpectrum(true);
                requestUpdate(EngineUpdateLevel::Layout, false);
            }
        }
    }
    if (!withLtas) {
        ltas.cancelJob(marker.fileId, marker.id, -1);
        ltas.startIfEnabled();
        if (!markerNotificationGuard)
            notifyMarkersChanged();
        return;
    }
    if (!session)
        return;
    {
        QMutexLocker lock(&ltas.jobMutex());
        addMarkerLtasJobLocked(*session, marker);
    }
    // With start false the job only waits in the queue, which lets storeAllMarkers queue a whole
    // list and start the worker once. This path does not notify the marker listeners; that is left
    // to the caller.
    if (start)
        ltas.startIfEnabled();
}

void AppEngineImplementation::storeAllMarkers()
{
    if (!current)
        return;
    // A copy: storing writes back into the session's own list.
    const std::vector<FileMarker> markers = current->fileMarkers().markers;
    for (const FileMarker& marker : markers)
        if (marker.color != kMarkerCodeDescription)
            storeMarker(marker, nullptr, true, false);
    ltas.startIfEnabled();
    notifyMarkersChanged();
}

// The compare flags stay set, and that is what lets the refresh inside notifyMarkersChanged queue
// averages again for the current session's markers.
void AppEngineImplementation::reanalyzeMarkers()
{
    for (const auto& session : sessions)
        for (const FileMarker& marker : session->fileMarkers().markers)
            ltas.cancelJob(marker.fileId, marker.id, -1);
    ltas.startIfEnabled();
    notifyMarkersChanged();
}

void AppEngineImplementation::selectAllMarkers()
{
    if (hasActiveFileSession())
        storeAllMarkers();
}

void AppEngineImplementation::removeAllMarkerOverlays()
{
    for (const auto& session : sessions) {
        for (FileMarker& marker : session->fileMarkers().markers) {
            // Cancelling alone would not last: with compare still set, the refresh in
            // notifyMarkersChanged would queue the current session's averages again. The markers
            // themselves stay in their lists.
            marker.compare = false;
            ltas.cancelJob(marker.fileId, marker.id, -1);
        }
    }
    ltas.startIfEnabled();
    notifyMarkersChanged();
}
