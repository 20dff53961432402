// The engine's cursor, selection and view navigation: what the panes, the document commands and
// the main window do to the time axis of the current window. They go through the engine because
// a cursor move means something else in each state (while playing it moves the play position,
// while recording the cursor is the recording position) and because every change has to reach
// the playback state, the analysis range and the listeners.
#include "engine/control/facade/AppEngineImplementation.h"

#include "engine/control/facade/AppEngineStates.h"
#include "engine/store/database/FileMarker.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/session/Animation.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionViewData.h"
#include "engine/store/storage/FileManager.h"
#include "options/AnalyzerDisplayMode.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/SliderData.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>

namespace AppEngineNavigationDetail {

// Commands that arrive while a glide runs make the next glide 2.5 % longer, up to 25 times.
constexpr double AccelerationStep = 1.025;
// The first command starts at factor 1, so it takes 131 more without a pause to reach this limit.
constexpr double AccelerationLimit = 25.0;
// A selection is never narrower than this.
constexpr int MinimumSelection = 100;

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3, and steps of equal size forward and
// back stay symmetrical.
int roundAway(double value)
{
    return static_cast<int>(std::lround(value));
}

// A tenth of the shown columns, at least one column.
// Shows about `samples` frames centred on the session's cursor, as near as the analysis grid
// allows.
void showSpanAroundCursor(FileSession& session, int samples)
{
    FreqViewModelInput& input = session.viewData()->analysisInput;
    int span = 0;
    int hop = input.hopSize;
    // The fitted span comes back through the second argument and can differ from the frames asked
    // for, so the range below is built from span and not from samples.
    input.fitSpan(samples, span, hop);
    const int cursor = session.cursor();
    input.setVisibleRange(FrameRange(cursor - span / 2, cursor + span / 2));
}

int scrollUnitColumns(const FreqViewModelInput& input)
{
    // With 200 columns shown the unit is 20. With 4 columns the tenth rounds to 0, and the lower
    // bound of 1 keeps a scroll command from doing nothing.
    return std::max(1, roundAway(0.1 * (input.requestedColumns.end - input.requestedColumns.start)));
}

// The frame a zoom keeps in place: the one given, else the pending hover frame, else the cursor
// while it is in view, else the middle of the view.
int zoomAnchor(int frame, int hoverFrame, int cursor, const FrameRange& shown)
{
    if (frame >= 0)
        return frame;
    if (hoverFrame >= 0)
        return hoverFrame;
    // The end of the range is exclusive: for a view of 0 to 1000 a cursor at 1000 is out of view
    // and the anchor becomes 500.
    return cursor >= shown.start && cursor < shown.end ? cursor : shown.start + shown.length() / 2;
}

} // namespace AppEngineNavigationDetail

namespace NavDetail = AppEngineNavigationDetail;

// Derives the frames from the requested columns, so hop 256 and columns 10 to 110 give 2560 to
// 28160. The product is formed in 64 bits and saturated, because a large hop times a large column
// number can exceed an int.
FrameRange AppEngineImplementation::visibleRange(const FileSession& session)
{
    const FreqViewModelInput& input = session.freqViewModelInput();
    const std::int64_t hop = input.hopSize;
    return FrameRange(FrameRange::saturatedFrame(hop * input.requestedColumns.start),
                      FrameRange::saturatedFrame(hop * input.requestedColumns.end));
}

// Gives 0 when the session has no file manager or the count is negative, and caps longer files at
// INT_MAX. Callers use 0 as an empty file.
int AppEngineImplementation::fileFrames(const FileSession& session) const
{
    FileManager* file = session.fileManager();
    return file ? static_cast<int>(std::clamp<std::int64_t>(file->frameCount(), 0, INT_MAX)) : 0;
}

// Call this after the new range is in place: both models are marked as changed first, and
// updateViews then acts on those marks.
void AppEngineImplementation::finishRangeChange(FileSession& session)
{
    FileSessionViewData& view = *session.viewData();
    view.analysisInput.invalidate(FreqViewChangeLevel::RangeChanged);
    view.timeRange.lowerChangeLevel(TimeChangeLevel::DisplayChanged);
    updateViews();
}

// The pair, the play range and the session's selection must be stored before this is called,
// because listeners are told at once and may read them.
void AppEngineImplementation::finishSelectionChange(FileSession& session)
{
    notifyCursorOrSelectionChanged(&session);
    session.viewData()->analysisInput.invalidate(FreqViewChangeLevel::SelectionChanged);
    updateViews();
}

void AppEngineImplementation::showColumnsFrom(FileSession& session, int firstSample)
{
    // Whole columns from the one holding firstSample, as many as now; a start before the file
    // moves the range to the file start with its width unchanged.
    FreqViewModelInput& input = session.viewData()->analysisInput;
    const int hop = std::max(1, input.hopSize);
    const int columns = input.requestedColumns.end - input.requestedColumns.start;
    // Integer division truncates toward zero, which would put a negative start one column too
    // late. The second form rounds down: with hop 256, both -1 and -256 give column -1, and -257
    // gives -2.
    const int first = firstSample >= 0 ? firstSample / hop : -((-static_cast<std::int64_t>(firstSample) + hop - 1) / hop);
    input.setTimeFromSamples(FrameRange(first * hop, (first + columns) * hop));
    input.requestColumns(FrameRange(first, first + columns));
}

// ---- Cursor and selection

void AppEngineImplementation::setCursorOf(FileSession& s, int frame, bool clearSelectionToo, bool seek)
{
    FileSessionViewData& view = *s.viewData();
    view.timeRange.setCursor(frame);
    // The ruler's cursor moves in every state, but the frequency view follows only if the state
    // lets the cursor move. Having no state counts as permission.
    if (!state || state->allowsCursorMove()) {
        view.timeRange.synchronizeFrequencyView();
        view.analysisInput.setCursorSample(frame);
    }
    // Only the current session is tied to the engine state, so moving the cursor of another
    // session must not seek playback.
    if (state && &s == current)
        state->seek(frame, seek);
    if (clearSelectionToo) {
        // An empty selection is written as 0 to 0 in the ruler, the session and the playback. All
        // three have to agree, or playback would keep to a range that is no longer shown.
        view.timeRange.setMarkerPair(FrameRange(0, 0), 0, 0);
        s.setSelection(FrameRange(0, 0));
        if (playback)
            playback->setPlayRange(&s, FrameRange(0, 0));
        finishSelectionChange(s);
    }
}

void AppEngineImplementation::setCursor(int frame, bool clearSelectionToo, bool seek)
{
    if (current)
        setCursorOf(*current, frame, clearSelectionToo, seek);
}

void AppEngineImplementation::setSelection(const FrameRange& requested, int edgeCode, int margin, bool notify)
{
    if (!current)
        return;
    int start = requested.start;
    int end = requested.end;
    // Widening keeps the start and the drag direction: 5000 to 5020 becomes 5000 to 5100, while
    // 5020 to 5000 becomes 5020 to 4920 and is swapped below. A request of zero width grows to the
    // right.
    if (std::abs(end - start) < NavDetail::MinimumSelection)
        end = end < start ? start - NavDetail::MinimumSelection : start + NavDetail::MinimumSelection;
    if (end < start)
        std::swap(start, end);
    start = std::max(start, 0);
    end = std::min(end, fileFrames(*current));
    // A request that starts past the end of the file is dropped and the old selection stays: in a
    // file of 4000 frames, 5000 to 5100 is cut to 5000 to 4000.
    if (end < start)
        return;
    const FrameRange range(start, end);
    current->viewData()->timeRange.setMarkerPair(range, edgeCode, margin);
    if (playback)
        playback->setPlayRange(current, range);
    current->setSelection(range);
    // Without notify the ruler, playback and session already hold the new range, but listeners and
    // views have not heard of it, so the caller has to see to that.
    if (notify)
        finishSelectionChange(*current);
}

void AppEngineImplementation::selectAll()
{
    if (!current)
        return;
    const FrameRange range(0, fileFrames(*current));
    current->viewData()->timeRange.setMarkerPair(range, 0, 0);
    if (playback)
        playback->setPlayRange(current, range);
    current->setSelection(range);
    finishSelectionChange(*current);
}

void AppEngineImplementation::selectVisibleRange()
{
    if (!current)
        return;
    const FrameRange shown = visibleRange(*current);
    // The view can reach beyond the file on either side. With -2560 to 28160 shown and 20000
    // frames in the file, the selection is 0 to 20000.
    const FrameRange range(std::max(0, shown.start), std::min(shown.end, fileFrames(*current)));
    if (range.isEmpty())
        return;
    current->viewData()->timeRange.setMarkerPair(range, 0, 0);
    if (playback)
        playback->setPlayRange(current, range);
    current->setSelection(range);
    finishSelectionChange(*current);
}

void AppEngineImplementation::selectSliderRange(const OvertoneSlider& slider)
{
    if (!current)
        return;
    const std::pair<double, double> seconds = current->sliderData().sliderTimeRange(slider);
    const double spf = current->viewData()->timeRange.secondsPerFrame;
    // Writing the test as a negated less-than also turns away NaN times, which a plain
    // greater-or-equal test would let through.
    if (!(seconds.first < seconds.second) || spf <= 0.0)
        return;
    // Going through setSelection gives the slider's range the same minimum width and file limits
    // as a range drawn by hand.
    setSelection(FrameRange(NavDetail::roundAway(seconds.first / spf), NavDetail::roundAway(seconds.second / spf)), 0,
                 0, true);
}

void AppEngineImplementation::clearSelection(bool notify)
{
    if (!current)
        return;
    current->viewData()->timeRange.setMarkerPair(FrameRange(0, 0), 0, 0);
    if (playback)
        playback->setPlayRange(current, FrameRange(0, 0));
    current->setSelection(FrameRange(0, 0));
    if (notify)
        finishSelectionChange(*current);
}

// Only reports whether the current state would accept an extension; nothing is changed here, and
// without a session or a state the answer is false.
bool AppEngineImplementation::extendSelectionInState(int modifiers, int pixel, bool animate)
{
    (void)modifiers;
    (void)pixel;
    (void)animate;
    return current && state && state->acceptsSelectionExtension();
}

// ---- Jumps

void AppEngineImplementation::goToBeginning(bool seek, bool useLock)
{
    if (!current)
        return;
    FileSessionViewData& view = *current->viewData();
    FreqViewModelInput& input = view.analysisInput;
    const FrameRange selection = current->selection();
    // The selection start is the target only if the lock option is on, the caller honours it and
    // something is selected. In other cases it is frame 0, and the selection is kept either way.
    const int target = optionsRecord->lockSelection2 && useLock && !selection.isEmpty() ? selection.start : 0;
    setCursorOf(*current, target, false, seek);
    input.followState = 0;
    // The view starts at the column holding the target, not at the target itself: for frame 10000
    // and hop 256 that is column 39, so the view begins at 9984.
    showColumnsFrom(*current, target);
    input.synchronizeReticule();
    finishRangeChange(*current);
}

void AppEngineImplementation::goToEnd(bool fileEnd)
{
    if (!current)
        return;
    FileSessionViewData& view = *current->viewData();
    FreqViewModelInput& input = view.analysisInput;
    const FrameRange selection = current->selection();
    const bool locked = optionsRecord->lockSelection2 && !selection.isEmpty();
    // With the lock on, the first stop is the end of the selection, and fileEnd overrides that to
    // reach the end of the file. The selection survives in both cases and is cleared only when the
    // lock is not in force.
    const int target = locked && !fileEnd ? selection.end : fileFrames(*current);
    // The width is read before the columns move, so the view keeps its length while it slides to
    // the end.
    const int width = visibleRange(*current).length();
    showColumnsFrom(*current, target - width);
    view.timeRange.setCursor(target);
    if (!state || state->allowsCursorMove()) {
        input.synchronizeReticule();
        input.setCursorSample(target);
    }
    if (state)
        state->seek(target, true);
    finishRangeChange(*current);
    if (!locked)
        clearSelection(true);
}

void AppEngineImplementation::showRecordingPosition()
{
    if (!current)
        return;
    const int cursor = current->viewData()->timeRange.cursorFrame;
    const int width = visibleRange(*current).length();
    // Puts the cursor at the left edge and keeps the width, so the frames recorded next have the
    // whole view to run into.
    current->viewData()->analysisInput.jumpToSampleRange(FrameRange(cursor, cursor + width));
    finishRangeChange(*current);
}

void AppEngineImplementation::followRecordingPosition()
{
    if (!current)
        return;
    FreqViewModelInput& input = current->viewData()->analysisInput;
    input.synchronizeReticule();
    input.syncReticule(current->viewData()->timeRange.cursorFrame);
    updateViews();
}

void AppEngineImplementation::centerOnCursor()
{
    if (!current)
        return;
    // The current width goes through the same fitting as a requested one, so the view may change
    // slightly in length as well as position.
    AppEngineNavigationDetail::showSpanAroundCursor(*current, visibleRange(*current).length());
    finishRangeChange(*current);
}

void AppEngineImplementation::showSecondsAroundCursor(double seconds)
{
    if (current && seconds > 0.0) {
        const double secondsPerSample = current->viewData()->analysisInput.secondsPerSample;
        // The conversion divides by the duration of one sample, so a value of 0 has to be turned
        // away. Two seconds at 44100 samples per second ask for 88200 frames.
        if (secondsPerSample > 0.0)
            AppEngineNavigationDetail::showSpanAroundCursor(*current, int(std::lround(seconds / secondsPerSample)));
    }
    updateViews();
}

void AppEngineImplementation::scrollToCursor(bool flagA, bool flagB)
{
    (void)flagA;
    (void)flagB;
    if (!current)
        return;
    FileSessionViewData& view = *current->viewData();
    view.analysisInput.synchronizeReticule();
    // While recording the views catch up with a cursor that ran past them.
    const bool recordingCursor = state && !state->allowsCursorMove();
    // Only a cursor beyond the right edge is brought back into view; one that lies before the view
    // leaves it where it is.
    if (recordingCursor && visibleRange(*current).end < view.timeRange.cursorFrame)
        view.analysisInput.revealPosition(view.timeRange.cursorFrame);
    updateViews();
}

// ---- Scrolling

void AppEngineImplementation::scrollStep(int kind)
{
    // Kinds 0 and 3 move nearly a page, forward and back, while 4 is one unit back and other
    // values are one unit forward. As a unit is about a tenth of the view, 9.5 units leave some of
    // the old columns in sight.
    double units = 1.0;
    switch (kind) {
    case 0:
        units = 9.5;
        break;
    case 3:
        units = -9.5;
        break;
    case 4:
        units = -1.0;
        break;
    default:
        break;
    }
    if (!current)
        return;
    Animation& animation = *current->viewData()->animation;
    // The factor grows only while a glide is still running; a command that arrives after it has
    // ended starts again at 1.
    const double a = animation.isRunning()
                         ? std::min(NavDetail::AccelerationLimit, animation.acceleration * NavDetail::AccelerationStep)
                         : 1.0;
    animation.acceleration = a;
    const FreqViewModelInput& input = current->viewData()->analysisInput;
    const int hop = std::max(1, input.hopSize);
    const FrameRange shown = visibleRange(*current);
    const int width = shown.length();
    // For 200 columns, hop 256 and factor 1, a single step is 20 columns or 5120 frames and a page
    // step is 190 columns or 48640 frames. Multiplying by the hop last keeps the distance a whole
    // number of columns.
    const std::int64_t distance =
        static_cast<std::int64_t>(std::llround(units * a * NavDetail::scrollUnitColumns(input))) * hop;
    // The last start that still fills the view. For a file shorter than the view it is 0, which
    // keeps the clamp's upper bound from falling below its lower one.
    const std::int64_t last = std::max<std::int64_t>(0, static_cast<std::int64_t>(fileFrames(*current)) - width);
    const int start = static_cast<int>(std::clamp<std::int64_t>(shown.start + distance, 0, last));
    // The target cursor is the one already in force, so the glide moves the view and not the
    // cursor.
    animation.start(start, width, animation.effectiveCursor(), false);
    if (busy == 0 && state)
        state->startAnimationTimer();
}

void AppEngineImplementation::scrollForwardStep()
{
    scrollStep(1);
}

void AppEngineImplementation::scrollBackStep()
{
    scrollStep(4);
}

void AppEngineImplementation::scrollBackPage()
{
    scrollStep(3);
}

void AppEngineImplementation::scrollByWheel(int delta)
{
    if (!current)
        return;
    FileSessionViewData& view = *current->viewData();
    FreqViewModelInput& input = view.analysisInput;
    const int hop = std::max(1, input.hopSize);
    // A positive delta scrolls toward the start: 120 with 200 columns shown gives -20 columns. The
    // move is immediate, with no glide or acceleration.
    const int columns = NavDetail::roundAway(-delta / 120.0 * NavDetail::scrollUnitColumns(input));
    const FrameRange shown = visibleRange(*current);
    input.requestSampleRange(FrameRange(shown.start + columns * hop, shown.end + columns * hop));
    view.timeRange.lowerChangeLevel(TimeChangeLevel::DisplayChanged);
    if (state)
        state->setCursor(visibleRange(*current).start, true);
    updateViews();
}

// ---- Zooming

void AppEngineImplementation::zoomTimeAtPosition(int delta, int anchorColumn, double seconds, bool timeAxis)
{
    if (!current || delta == 0)
        return;
    FileSessionViewData& view = *current->viewData();
    FreqViewModelInput& input = view.analysisInput;
    // A delta of 120 gives 0.9 and zooms in by a tenth, while -120 gives 1.1 and zooms out.
    const double d = 1.0 - delta * 0.1 / 120.0;
    const double spf = view.timeRange.secondsPerFrame > 0.0 ? view.timeRange.secondsPerFrame : 1.0;
    const long f = std::lround(seconds / spf);
    const long frames = fileFrames(*current);
    if (timeAxis) {
        if (frames <= 0)
            return;
        const FrameRange old = view.timeRange.range;
        const long oldWidth = std::max(1, old.end - old.start);
        // Taking the smaller of the minimum and the file length keeps the clamp's bounds in order:
        // a file of 60 frames gives 60 to 60 and not 100 to 60.
        const long u = std::clamp<long>(std::lround(oldWidth * d), std::min<long>(NavDetail::MinimumSelection, frames),
                                        frames);
        // The frame under the pointer keeps its relative place. With 0 to 1000 shown, the pointer
        // at 500 and a new width of 900, the range starts at 50 and the pointer is still in the
        // middle.
        long start = f - std::lround(double(f - old.start) / double(oldWidth) * double(u));
        if (start < 0)
            start = 0;
        FrameRange next(static_cast<int>(start), static_cast<int>(start + u));
        // When the ruler becomes narrower than the spectrogram's view, that view is narrowed too.
        // The ruler then takes the range read back from it, which is made of whole columns.
        if (u < visibleRange(*current).length()) {
            input.requestSampleRange(next);
            next = visibleRange(*current);
        }
        view.timeRange.setRange(next);
        updateViews();
        return;
    }
    if (input.displayMode && !input.displayMode->allowsTimeZoom(0.0, frames * spf))
        return;
    const int columns = input.requestedColumns.end - input.requestedColumns.start;
    const long width = visibleRange(*current).length();
    const double rate = 1.0 / spf;
    // Zooming out stops only when both limits are met: the view covers the initial time range and
    // at least twice the file. Zooming in is not held back here.
    if (d > 1.0 && width >= optionsRecord->initialTimeRangeSeconds * rate && width >= 2 * frames)
        return;
    const int hop = std::max(input.hopSize, 1);
    long newHop = std::max(1L, std::lround(hop * d));
    // For small hops a tenth rounds away: 4 times 0.9 gives 4 again. The hop then changes by one
    // so that the wheel still has an effect, down to a hop of 1.
    if (newHop == hop)
        newHop = d < 1.0 ? std::max(1, hop - 1) : hop + 1;
    if (columns <= 0 || static_cast<long long>(columns) * newHop > 2147483646LL)
        return;
    // The column under the pointer should still show frame f, so the start lies anchorColumn hops
    // before it and is then cut to a multiple of the new hop. For f 10000, hop 230 and column 20,
    // 5400 becomes 5290.
    long start = f - newHop * anchorColumn;
    start = (start / newHop) * newHop;
    input.setHopSize(static_cast<int>(newHop));
    input.jumpToSampleRange(FrameRange(static_cast<int>(start), static_cast<int>(start + columns * newHop)));
    updateViews();
}

void AppEngineImplementation::zoomInAtHover(int frame)
{
    if (!current)
        return;
    FreqViewModelInput& input = current->viewData()->analysisInput;
    const FrameRange shown = visibleRange(*current);
    const int f = NavDetail::zoomAnchor(frame, hoverFrameValue, current->viewData()->timeRange.cursorFrame, shown);
    // The pending hover frame serves one zoom; the next one without a frame of its own falls back
    // to the cursor or the middle of the view.
    hoverFrameValue = -1;
    int span = 0;
    int hop = input.hopSize;
    input.fitSpan(NavDetail::roundAway(shown.length() * 0.5), span, hop);
    // The anchor becomes the middle of the requested view: frame 20000 with a span of 12800 asks
    // for 13600 to 26400.
    input.setVisibleRange(FrameRange(f - span / 2, f + span / 2));
    finishRangeChange(*current);
}

void AppEngineImplementation::zoomOutAtHover(int frame)
{
    if (!current)
        return;
    FreqViewModelInput& input = current->viewData()->analysisInput;
    const FrameRange shown = visibleRange(*current);
    const int f = NavDetail::zoomAnchor(frame, hoverFrameValue, current->viewData()->timeRange.cursorFrame, shown);
    hoverFrameValue = -1;
    // A view that already covers as many frames as the file is not widened further, though the
    // hover frame has been used up by then.
    if (shown.length() >= fileFrames(*current))
        return;
    int span = 0;
    int hop = input.hopSize;
    // Doubling is done in 64 bits and capped, as twice a long view can exceed an int.
    input.fitSpan(static_cast<int>(std::min<std::int64_t>(2LL * shown.length(), INT_MAX)), span, hop);
    input.setVisibleRange(FrameRange(f - span / 2, f + span / 2));
    finishRangeChange(*current);
}

void AppEngineImplementation::showWholeFile()
{
    if (!current)
        return;
    FileSessionViewData& view = *current->viewData();
    FreqViewModelInput& input = view.analysisInput;
    const FrameRange range(0, fileFrames(*current));
    if (range.isEmpty())
        return;
    const double spf = view.timeRange.secondsPerFrame;
    // A display mode may refuse the zoom over the whole file. The spectrogram then keeps its
    // range, while the ruler below is still set to the full length.
    if (!input.displayMode || input.displayMode->allowsTimeZoom(0.0, range.end * spf)) {
        input.synchronizeReticule();
        input.setVisibleRange(range);
    }
    view.timeRange.setRange(range);
    finishRangeChange(*current);
}

void AppEngineImplementation::zoomToSelection()
{
    if (!current)
        return;
    const FrameRange selection = current->selection();
    if (selection.isEmpty())
        return;
    // The time ruler's pair is the selection the views zoom to.
    TimeRangeModel& timeRange = current->viewData()->timeRange;
    timeRange.setMarkerPair(selection, 0, 0);
    if (timeRange.zoomToMarkerPair())
        updateViews();
}

// ---- Animation and hover

void AppEngineImplementation::animateTimeRange(int start, int length, int target, bool resetSelection)
{
    if (!current)
        return;
    // Cleared without notifying, so listeners do not hear of the selection going from this call.
    if (resetSelection)
        clearSelection(false);
    current->viewData()->animation->start(start, length, target, false);
    // While busy is not zero the glide is set up but its timer is not started here.
    if (busy == 0 && state)
        state->startAnimationTimer();
}

void AppEngineImplementation::jumpToActiveMarker()
{
    if (!current)
        return;
    FileMarkerData& markers = current->fileMarkers();
    const FileMarker* active = markers.currentId != 0 ? markers.findMarker(markers.currentId) : nullptr;
    if (!active)
        return;
    // A copy: the jump makes the marker current again, and the list must not move under it.
    const FileMarker marker = *active;
    current->jumpToMarker(marker, true, true, true);
}

void AppEngineImplementation::clearHoverPosition()
{
    if (!current)
        return;
    FreqViewModelInput& input = current->viewData()->analysisInput;
    // Taken before the reset, since afterwards there would be no telling whether a hover mark was
    // showing. The views are updated only if one was.
    const bool shown = input.hoverPixel >= 0 || input.hoverSample >= 0;
    input.setHoverSample(-1);
    if (shown)
        updateViews();
}

bool AppEngineImplementation::setChannelDisplay(int mode)
{
    if (!hasActiveFileSession())
        return false;
    // The state is noted before stopAll, so the one restarted is the one in force when the command
    // came. It is restarted whether or not the session accepted the mode, and the caller gets the
    // session's answer.
    AppEngineState* remembered = state;
    stopAll(false);
    const bool answer = current->setChannelMode(mode);
    if (remembered)
        remembered->restart();
    return answer;
}
