#pragma once
// The levels by which a change reaches the views, named once for every library above the engine.

// An engine update request (AppEngine::requestUpdate): the pending request keeps the highest level
// asked for since the last commit, and each level does what the one below does and more.
enum EngineUpdateLevel : int
{
    EngineUpdateNone = 0,
    // Every session's views are brought up to date.
    EngineUpdateViews = 1,
    // The options listeners hear of a change, the analysers are set up again and the views updated.
    EngineUpdateAnalyzers = 2,
    // As for the analysers, and the main window lays its documents out again.
    EngineUpdateLayout = 3,
    // As for the layout, after the custom-interface listeners and a scale change on every session.
    EngineUpdateAll = 4,
};

// How strongly the frequency-view input (FreqViewModelInput) changed since the views were last
// brought up to date: setters only lower it, so a lower level means a larger pending change.
enum FreqViewChangeLevel : int
{
    // The frequency scale changed: as the analysis grid, and the update threads also take over the
    // view's frequency converter.
    FreqViewScaleChanged = 0,
    // The analysis grid changed: everything is computed again.
    FreqViewGridChanged = 1,
    FreqViewDisplayChanged = 2,
    // The requested range or the file changed.
    FreqViewRangeChanged = 3,
    // The selection changed: the analyses restart without a range change.
    FreqViewSelectionChanged = 4,
    // The cursor moved: a new spectrum and cursor notices only.
    FreqViewCursorMoved = 5,
    FreqViewHoverMoved = 6,
    // A long-term average spectrum is ready.
    FreqViewAverageReady = 7,
    FreqViewNothingPending = 8,
};

// How strongly a time record (TimeRangeModel, the wave models) changed since its consumer last
// marked it handled; lower means a larger change.
enum TimeChangeLevel : int
{
    // The pixel width or the mapping changed.
    TimeGeometryChanged = 0,
    // The range moved.
    TimeRangeMoved = 1,
    TimeDisplayChanged = 2,
    // Adjusted only (cursor or delay): nothing to recompute over the range.
    TimeAdjusted = 3,
    TimeCommitted = 4,
};
