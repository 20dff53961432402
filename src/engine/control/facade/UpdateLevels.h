#pragma once
// The levels by which a change reaches the views, named once for every library above the engine.
// The numbers are those the levels always had: a level is compared by its order.

// An engine update request (AppEngine::requestUpdate): the pending request keeps the highest level
// asked for since the last commit, and each level does what the one below does and more.
enum class EngineUpdateLevel : int
{
    None = 0,
    // Every session's views are brought up to date.
    Views = 1,
    // The options listeners hear of a change, the analysers are set up again and the views updated.
    Analyzers = 2,
    // As for the analysers, and the main window lays its documents out again.
    Layout = 3,
    // As for the layout, after the custom-interface listeners and a scale change on every session.
    All = 4,
};

// How strongly the frequency-view input (FreqViewModelInput) changed since the views were last
// brought up to date: setters only lower it, so a lower level means a larger pending change.
enum class FreqViewChangeLevel : int
{
    // The frequency scale changed: as the analysis grid, and the update threads also take over the
    // view's frequency converter.
    ScaleChanged = 0,
    // The analysis grid changed: everything is computed again.
    GridChanged = 1,
    DisplayChanged = 2,
    // The requested range or the file changed.
    RangeChanged = 3,
    // The selection changed: the analyses restart without a range change.
    SelectionChanged = 4,
    // The cursor moved: a new spectrum and cursor notices only.
    CursorMoved = 5,
    HoverMoved = 6,
    // A long-term average spectrum is ready.
    AverageReady = 7,
    NothingPending = 8,
};

// How strongly a time record (TimeRangeModel, the wave models) changed since its consumer last
// marked it handled; lower means a larger change.
enum class TimeChangeLevel : int
{
    // The pixel width or the mapping changed.
    GeometryChanged = 0,
    // The range moved.
    RangeMoved = 1,
    DisplayChanged = 2,
    // Adjusted only (cursor or delay): nothing to recompute over the range.
    Adjusted = 3,
    Committed = 4,
};
