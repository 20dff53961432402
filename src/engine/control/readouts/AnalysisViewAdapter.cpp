/*
 * Turns changes of session, cursor, options and average spectra into delayed refreshes of the
 * statistics view. The handlers mark the view context dirty and start the timer if it is idle, so
 * a burst of changes ends in one tick, which refreshes the context if the view is showing. The
 * context remembers the session, position and spectrum it last dealt with; handlers reset these
 * when they no longer hold.
 */
#include "engine/control/readouts/AnalysisViewAdapter.h"

#include "engine/control/readouts/AnalysisTypes.h"
#include "engine/control/readouts/AnalysisViewData.h"

AnalysisViewAdapter::AnalysisViewAdapter(AnalysisEngineSource* engineSource, AnalysisViewData* data,
                                         const AnalysisViewContext::ReadoutList* list)
    : engine(engineSource)
    , viewData(data)
    , readouts(list)
    , timer(this, 1000) // the coarse timer type: refreshes need no precision
    , viewContext(this, engineSource, data, list)
{
    timer.setTimerTypeFor(1000);
    applyUpdateRate();
    // The record lists each listener once, so this is safe also where listeners register
    // themselves.
    engine->options().addOptionsChangeListener(this);
}

AnalysisViewAdapter::~AnalysisViewAdapter()
{
    // Unregistering comes first so that no options change reaches a half-destroyed adapter.
    // Clearing the owner then keeps the timer from calling tick on it.
    engine->options().removeOptionsChangeListener(this);
    timer.stop();
    timer.owner = nullptr;
}

int AnalysisViewAdapter::updateIntervalMs(int updatesPerSecond)
{
    // Rates outside 1 to 100 get the shortest interval, 10 ms. Within the range the quotient is
    // cut to whole milliseconds: 3 per second gives 333, 100 gives 10.
    if (updatesPerSecond <= 0 || updatesPerSecond > 100)
        return 10;
    const int ms = static_cast<int>(1000.0 / updatesPerSecond);
    return ms < 10 ? 10 : ms;
}

void AnalysisViewAdapter::applyUpdateRate()
{
    timer.setInterval(updateIntervalMs(engine->options().analysisViewUpdatesPerSecond));
}

void AnalysisViewAdapter::refreshSoon()
{
    // The 0 keeps the interval set by applyUpdateRate. A running countdown is not restarted, so
    // steady changes cannot hold the refresh off.
    timer.startIfIdle(0);
}

void AnalysisViewAdapter::refreshSoonUnlessMarkersOnly()
{
    if (!viewData->showMarkersOnly)
        refreshSoon();
}

void AnalysisViewAdapter::sessionClosing(AnalysisSessionSource* session)
{
    // The current session and the context's session can differ, since the latter is reset
    // separately, so each is checked on its own.
    if (session == current)
        current = nullptr;
    if (viewContext.session == session)
        viewContext.session = nullptr;
}

void AnalysisViewAdapter::activeSessionChanged(AnalysisSessionSource* session)
{
    if (session != current)
        current = session;
    // Without a session the context is left as it was and no refresh is started.
    if (!current)
        return;
    viewContext.dirty = true;
    viewContext.session = nullptr;
    // No frame of 0 or more equals -1, so the comparisons in onHoverPosition and
    // onPlaybackCursorChanged take the next one as a change.
    viewContext.position = -1;
    viewContext.spectrum = nullptr;
    refreshSoon();
}

void AnalysisViewAdapter::sessionLoaded()
{
    viewContext.dirty = true;
    refreshSoonUnlessMarkersOnly();
}

void AnalysisViewAdapter::onHoverPosition(int frame)
{
    if (!engine->options().enableHoverSpectrum || !current || frame == viewContext.position)
        return;
    // The mark is set even when only markers are shown and no refresh is started here; it then
    // waits for the next one.
    viewContext.dirty = true;
    refreshSoonUnlessMarkersOnly();
}

void AnalysisViewAdapter::onPlaybackCursorChanged()
{
    if (!current || current->cursorFrame() == viewContext.position)
        return;
    viewContext.dirty = true;
    refreshSoonUnlessMarkersOnly();
}

void AnalysisViewAdapter::onFileSessionClosing(FileSession* session)
{
    // Looks up without creating, as a closing session needs no new source. The pointers must be
    // dropped before forgetSession, after which the source object is gone.
    if (AnalysisSessionSource* source = engine->existingSessionSourceFor(session))
        sessionClosing(source);
    engine->forgetSession(session);
}

void AnalysisViewAdapter::onActiveFileSessionChanged(FileSession* session)
{
    activeSessionChanged(engine->sessionSourceFor(session));
}

void AnalysisViewAdapter::onFileSessionLoaded(FileSession*)
{
    sessionLoaded();
}

void AnalysisViewAdapter::onCursorOrSelectionChanged(FileSession*)
{
    onPlaybackCursorChanged();
}

void AnalysisViewAdapter::onOptionsChanged()
{
    viewContext.clearHead();
    viewContext.dirty = true;
    viewContext.session = nullptr;
    viewContext.spectrum = nullptr;
    viewContext.position = -1;
    // The update rate may be among the changed options, so the interval is set before the timer is
    // started.
    applyUpdateRate();
    refreshSoon();
}

bool AnalysisViewAdapter::tick()
{
    // While the view is hidden the timeout passes without a refresh, and nothing here starts the
    // timer again.
    if (view && view->isShowing())
        viewContext.refresh();
    // Makes the timer single-shot: it stays idle until the next refreshSoon.
    return false;
}

void AnalysisViewAdapter::requestUpdate()
{
    // The hover position is dropped before the views are updated, so that they no longer find it.
    if (current)
        current->clearHoverPosition();
    engine->updateViews();
    viewContext.dirty = true;
    refreshSoon();
}

void AnalysisViewAdapter::onAverageSpectraReady()
{
    viewContext.dirty = true;
    refreshSoon();
}

void AnalysisViewAdapter::exportResults(AnalysisExportWorkbook* workbook, AnalysisExportProcessor* processor)
{
    for (const auto& r : *readouts)
        r->exportResults(viewContext, workbook, processor);
}
