/*
 * Carries a cut or an insertion of frames over to the marker list and the temporal sliders. Two
 * interval rules, applyRemoval and applyInsertion, edit one range in place and return an Outcome;
 * the list functions run a rule over the entries, collect the results in a new vector and move it
 * into place. Marker ranges are already in frames, while slider times go from seconds to frames
 * and back, so they end up on whole frames.
 */
#include "engine/control/commands/LengthAdjustment.h"

#include "engine/store/database/FileMarker.h"
#include "engine/store/database/TempIdProvider.h"
#include "options/SliderData.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace LengthAdjustment {

// With [30, 40) removed, [10, 35] shrinks to [10, 30], [35, 60] becomes [30, 50] and [50, 60]
// moves to [40, 50]. The branches rely on the two tests before them: a point at 30 stays, while
// [32, 38] is dropped.
Outcome applyRemoval(FrameRange& r, const FrameRange& removed)
{
    const std::int32_t s = removed.start;
    const std::int32_t e = removed.end;
    const std::int32_t length = e - s;
    if (length <= 0 || r.end <= s)
        return Outcome::Kept;
    if (s <= r.start && r.end <= e)
        return Outcome::Removed;
    if (r.start < s) {
        r.end -= std::min(r.end, e) - s;
    } else if (r.start < e) {
        r.start = s;
        r.end -= length;
    } else {
        r.start -= length;
        r.end -= length;
    }
    return Outcome::Kept;
}

Outcome applyInsertion(FrameRange& r, const FrameRange& inserted, FrameRange& head)
{
    const std::int32_t p = inserted.start;
    const std::int32_t length = inserted.end - inserted.start;
    if (length <= 0)
        return Outcome::Kept;
    const bool point = r.start == r.end;
    // A range that ends at p stays, but a point exactly at p moves with the sound behind it. Both
    // have r.end == p, hence the separate test for points.
    if ((!point && r.end <= p) || (point && r.start < p))
        return Outcome::Kept;
    if (r.start < p && p < r.end) {
        // The head is taken before r is overwritten: with p = 30 and five frames inserted, [10,
        // 50] gives the head [10, 30] and the tail [35, 55].
        head = FrameRange(r.start, p);
        r = FrameRange(p + length, r.end + length);
        return Outcome::Split;
    }
    r.start += length;
    r.end += length;
    return Outcome::Kept;
}

std::int32_t secondsToFrames(double seconds, double secondsPerFrame)
{
    if (!(secondsPerFrame > 0.0))
        return 0;
    const double frames = std::round(seconds / secondsPerFrame);
    // Clamping has to come before the cast, because converting a double outside the integer's
    // range is undefined.
    return FrameRange::saturatedFrame(static_cast<std::int64_t>(std::clamp(frames, -2147483648.0, 2147483647.0)));
}

void removeFromMarkers(FileMarkerData& list, const FrameRange& removed)
{
    if (removed.isEmpty())
        return;
    const bool hadDescription = !list.markers.empty();
    // Copied before the loop, which changes ranges in place and moves entries out.
    const FileMarker description = hadDescription ? list.markers.front() : FileMarker();
    std::vector<FileMarker> kept;
    kept.reserve(list.markers.size());
    for (FileMarker& m : list.markers) {
        if (applyRemoval(m.range, removed) == Outcome::Kept)
            kept.push_back(std::move(m));
    }
    if (kept.empty() && hadDescription)
        kept.push_back(description);
    list.markers = std::move(kept);
    list.unchanged = false;
    list.selectionKnown = false;
}

void insertIntoMarkers(FileMarkerData& list, const FrameRange& inserted)
{
    if (inserted.isEmpty() || list.markers.size() < 2)
        return;
    TempIdProvider& ids = list.idSource ? *list.idSource : TempIdProvider::sharedDefault();
    std::vector<FileMarker> result;
    result.reserve(list.markers.size() + 4);
    result.push_back(std::move(list.markers.front()));
    for (std::size_t i = 1; i < list.markers.size(); ++i) {
        FileMarker& m = list.markers[i];
        FrameRange head;
        if (applyInsertion(m.range, inserted, head) == Outcome::Split) {
            FileMarker copy = m;
            copy.range = head;
            // The tail keeps the old id, so the head needs its own for lookups by id to stay
            // unambiguous.
            copy.id = ids.newTempMarkerId();
            result.push_back(std::move(copy));
        }
        result.push_back(std::move(m));
    }
    list.markers = std::move(result);
    list.selectionKnown = false;
    list.sort();
}

namespace {
// At 0.01 s per frame a slider from 1 s to 3 s is the range 100 to 300; removing [150, 200) leaves
// 100 to 250, written back as 1 s to 2.5 s. Entries that a rule leaves as they were are rounded to
// whole frames too.
template <typename Rule>
void adjustTemporalSliders(SliderData& sliders, double secondsPerFrame, Rule&& rule)
{
    if (!sliders.temporal || !(secondsPerFrame > 0.0))
        return;
    std::vector<OvertoneSlider> result;
    result.reserve(sliders.activeSliders.size() + 4);
    for (OvertoneSlider& s : sliders.activeSliders) {
        FrameRange r(secondsToFrames(s.start, secondsPerFrame), secondsToFrames(s.end, secondsPerFrame));
        FrameRange head;
        const Outcome outcome = rule(r, head);
        if (outcome == Outcome::Removed)
            continue;
        if (outcome == Outcome::Split) {
            OvertoneSlider copy = s;
            copy.start = static_cast<float>(head.start * secondsPerFrame);
            copy.end = static_cast<float>(head.end * secondsPerFrame);
            result.push_back(std::move(copy));
        }
        s.start = static_cast<float>(r.start * secondsPerFrame);
        s.end = static_cast<float>(r.end * secondsPerFrame);
        result.push_back(std::move(s));
    }
    sliders.activeSliders = std::move(result);
    // Indices into the set are no longer valid.
    sliders.selectedSliders.clear();
    sliders.hoveredSliderIndex = -1;
    sliders.activeSliderIndex = -1;
    // In the temporal set every slider is in use.
    sliders.useAllSliders();
}
} // namespace

void removeFromSliders(SliderData& sliders, const FrameRange& removed, double secondsPerFrame)
{
    if (removed.isEmpty())
        return;
    adjustTemporalSliders(sliders, secondsPerFrame, [&](FrameRange& r, FrameRange&) { return applyRemoval(r, removed); });
}

void insertIntoSliders(SliderData& sliders, const FrameRange& inserted, double secondsPerFrame)
{
    if (inserted.isEmpty())
        return;
    adjustTemporalSliders(sliders, secondsPerFrame,
                  [&](FrameRange& r, FrameRange& head) { return applyInsertion(r, inserted, head); });
}

} // namespace LengthAdjustment
