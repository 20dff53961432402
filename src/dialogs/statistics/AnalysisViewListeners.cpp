/*
 * Keeps one object registered on the update hub of the active session and turns hub callbacks into
 * calls on the adapter. A session change first goes through detach(), which takes the object off
 * the old hub, and then registers it on the new one. Closing and destruction use detach() too, so
 * the hub keeps no pointer to a destroyed listener.
 */
#include "dialogs/statistics/AnalysisViewListeners.h"

#include "engine/control/readouts/AnalysisViewAdapter.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/ViewUpdateHub.h"

AnalysisViewListeners::AnalysisViewListeners(AnalysisViewAdapter* a)
    : adapter(a)
{
}

AnalysisViewListeners::~AnalysisViewListeners()
{
    detach();
}

void AnalysisViewListeners::detach()
{
    if (session)
        if (ViewUpdateHub* hub = session->timeRulerEventManager()) {
            hub->removeFreqViewRangeListener(this);
            hub->removePlaybackCursorListener(this);
            hub->removeSpectrumUpdateUIListener(this);
        }
    session = nullptr;
}

void AnalysisViewListeners::onActiveFileSessionChanged(FileSession* next)
{
    if (next == session)
        return;
    detach();
    session = next;
    if (session)
        if (ViewUpdateHub* hub = session->timeRulerEventManager()) {
            hub->addFreqViewRangeListener(this);
            hub->addPlaybackCursorListener(this);
            hub->addSpectrumUpdateUIListener(this);
        }
}

void AnalysisViewListeners::onFileSessionClosing(FileSession* closing)
{
    // Letting go here clears the pointer, so a later detach() does not reach into a closed
    // session.
    if (closing == session)
        detach();
}

void AnalysisViewListeners::freqViewRangeChanged(const FrameRange&, double, double)
{
    adapter->onFreqViewRangeChanged();
}

// The time in seconds is dropped; the adapter gets the sample index.
void AnalysisViewListeners::freqViewPositionChanged(double, int sample)
{
    adapter->onHoverPosition(sample);
}

void AnalysisViewListeners::ltasReady()
{
    adapter->onFreqViewUpdated();
}

void AnalysisViewListeners::playbackCursorChanged()
{
    adapter->onPlaybackCursorChanged();
}

void AnalysisViewListeners::spectrumUpdated()
{
    adapter->onSpectrumUpdated();
}
