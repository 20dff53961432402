// Jumping a window to a marker: the marker becomes the file's current one and the window's
// frequency views are brought to it, at once or in a glide. The views are aimed at the analysis
// grid (a copy of the window's analysis input answers where a range lands), so that a jump ends
// exactly where the views would put the range themselves.
#include "engine/control/session/FileSession.h"

#include "engine/store/database/FileMarker.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/AppEngineStates.h"
#include "engine/control/session/Animation.h"
#include "engine/control/session/FileSessionImplementation.h"
#include "engine/control/session/FileSessionViewData.h"
#include "engine/store/storage/FileManager.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/TimeRangeModel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace FileSessionMarkersDetail {

// The file-description entry spans the whole file; a jump to it shows at most its beginning.
constexpr double DescriptionSeconds = 30.0;
// The margin left on either side of a marker: this fraction of its length.
constexpr double MarginDivisor = 80.0;

int roundAway(double value)
{
    return FrameRange::saturatedFrame(std::llround(value));
}

// Centres are rounded to whole frames, halves away from zero.
int centreOf(const FrameRange& r)
{
    return roundAway(r.start + (static_cast<double>(r.end) - r.start) / 2.0);
}

FrameRange shiftedBy(const FrameRange& r, std::int64_t delta)
{
    return FrameRange(FrameRange::saturatedFrame(r.start + delta), FrameRange::saturatedFrame(r.end + delta));
}

FrameRange samplesOf(const FreqViewModelInput& input)
{
    const std::int64_t hop = input.hopSize;
    return FrameRange(FrameRange::saturatedFrame(hop * input.requestedColumns.start),
                      FrameRange::saturatedFrame(hop * input.requestedColumns.end));
}

// Ordered, and moved right so that it does not start before the file (keeping its length).
FrameRange normalised(FrameRange r)
{
    if (r.end < r.start)
        std::swap(r.start, r.end);
    if (r.start < 0)
        r = shiftedBy(r, -static_cast<std::int64_t>(r.start));
    return r;
}

} // namespace FileSessionMarkersDetail

void FileSession::jumpToMarker(const FileMarker& marker, bool zoomToMarker, bool selectRange, bool animate)
{
    namespace D = FileSessionMarkersDetail;
    FreqViewModelInput& input = view->analysisInput;
    impl->markers.currentId = marker.id;

    FrameRange r = marker.range;
    FrameRange v = D::samplesOf(input);
    const double spf = frameDuration();
    if (marker.color == kMarkerCodeDescription && spf > 0.0) {
        const int cap = D::roundAway(D::DescriptionSeconds / spf);
        if (r.end > cap)
            r = FrameRange(0, cap);
    }

    if (!r.isEmpty()) {
        const int margin = D::roundAway((static_cast<double>(r.end) - r.start) / D::MarginDivisor);
        FreqViewModelInput grid = input;
        const FrameRange wanted(std::max(0, FrameRange::saturatedFrame(static_cast<std::int64_t>(r.start) - margin)),
                                FrameRange::saturatedFrame(static_cast<std::int64_t>(r.end) + margin));
        grid.setVisibleRange(wanted);
        const FrameRange target = D::samplesOf(grid);
        if (zoomToMarker)
            v = target;
        else if (v.length() < r.length())
            v = D::shiftedBy(v, static_cast<std::int64_t>(r.start) - v.start);
        else if (!(v == target) && !v.contains(r))
            v = D::shiftedBy(v, static_cast<std::int64_t>(D::centreOf(r)) - D::centreOf(v));
    } else {
        v = D::shiftedBy(v, static_cast<std::int64_t>(r.start) - D::centreOf(v));
    }
    v = D::normalised(v);

    AppEngineImplementation* engine = impl->engineImpl;
    // The engine's cursor, selection and glide act on the current window; a window that is not
    // current gets the same changes on its own models.
    const bool current = engine && engine->currentFileSession() == this;
    const bool select = selectRange && !r.isEmpty();
    const auto selectMarkerRange = [&]() {
        if (current) {
            engine->setSelection(r, 0, 0, true);
            return;
        }
        const int frames = impl->fileManager
                               ? static_cast<int>(std::clamp<std::int64_t>(impl->fileManager->frameCount(), 0, INT_MAX))
                               : r.end;
        const FrameRange clipped(std::max(0, r.start), std::min(r.end, frames));
        if (clipped.isEmpty())
            return;
        view->timeRange.setMarkerPair(clipped, 0, 0);
        setSelection(clipped);
    };

    if (!animate) {
        if (current)
            engine->setCursorInState(v.start, false);
        input.setVisibleRange(v);
        if (engine)
            engine->setCursorOf(*this, r.start, false, false);
        else
            setCursor(r.start);
        if (select)
            selectMarkerRange();
        if (!select || !current) {
            if (current)
                engine->updateViews();
            else
                updateViews();
        }
        return;
    }

    if (select)
        selectMarkerRange();
    if (current) {
        engine->animateTimeRange(v.start, v.length(), r.start, false);
        return;
    }
    view->animation->start(v.start, v.length(), r.start, false);
    if (engine && engine->busyCounter() == 0)
        if (AppEngineState* state = engine->currentState())
            state->startAnimationTimer();
}
