/*
 * Arithmetic on half-open frame intervals: overlap tests, the pieces left when one interval cuts
 * another, moves that keep the length, and searches, merges and splits over lists. The
 * single-range cuts build on intersection, which turns an overlap of nothing into (0, 0). Lengths
 * and shifts are computed in 64 bits and saturated back to 32. The list searches and sweeps stop
 * early or bisect, so they depend on sorted input; normaliseRanges produces it by dropping
 * empties, sorting and handing the rest to mergeRanges. shiftPositionMap works on pairs instead,
 * recording how insertions displace positions.
 */
#include "engine/signal/dsp/FrameRange.h"

#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"

#include <algorithm>
#include <cwchar>

namespace {

// A compile-time constant, so the reference handed out by emptyRange is already valid while other
// static objects are being constructed.
constexpr FrameRange kFrameRangeEmpty{0, 0};

// The range itself, or (0, 0) when it is empty.
inline FrameRange normalisedFrameRange(std::int32_t s, std::int32_t e)
{
    // Two disjoint ranges give an inverted pair such as (12, 10); turning it into (0, 0) makes
    // empty results compare equal.
    return e > s ? FrameRange(s, e) : FrameRange();
}

} // namespace

const FrameRange &FrameRange::emptyRange()
{
    return kFrameRangeEmpty;
}

bool FrameRange::contains(const FrameRange &other, bool *overlaps) const
{
    // An empty other is judged by its edges alone, so [0,10) contains [10,10).
    if (start <= other.start && other.end <= end) {
        if (overlaps)
            *overlaps = false;
        return true;
    }
    if (overlaps)
        *overlaps = !intersection(*this, other).isEmpty();
    return false;
}

FrameRange FrameRange::intersection(const FrameRange &a, const FrameRange &b)
{
    return normalisedFrameRange(std::max(a.start, b.start), std::min(a.end, b.end));
}

FrameRange FrameRange::intersection(const FrameRange &other) const
{
    return intersection(*this, other);
}

void FrameRange::intersection(const FrameRange &a, const FrameRange &b, FrameRange &result)
{
    result = intersection(a, b);
}

void FrameRange::extend(const FrameRange &other)
{
    // The edges of an empty range count too: (0, 0) extended by [50,60) becomes [0,60), not
    // [50,60).
    start = std::min(start, other.start);
    end = std::max(end, other.end);
}

void FrameRange::subtract(const FrameRange &r, FrameRange &i, FrameRange &left, FrameRange &right,
                          bool keepSides) const
{
    // r is read again after i and left are written, so the outputs must be objects other than r.
    // For this range [10,20) and r = [15,25), i is [15,20) and the rest is [20,25), a right part
    // that ends up in left unless keepSides is set.
    i = intersection(r, *this);
    if (i.isEmpty()) {
        if (keepSides && r.start >= end) {
            left = FrameRange();
            right = r;
        } else {
            left = r;
            right = FrameRange();
        }
        return;
    }
    left = r.start < start ? FrameRange(r.start, start) : FrameRange();
    right = end < r.end ? FrameRange(end, r.end) : FrameRange();
    if (!keepSides && left.isEmpty() && !right.isEmpty()) {
        left = right;
        right = FrameRange();
    }
}

void FrameRange::split(const FrameRange &r, FrameRange &i, std::int32_t &offset, FrameRange &left,
                       FrameRange &right) const
{
    i = intersection(*this, r);
    if (i.isEmpty()) {
        i = FrameRange();
        offset = 0;
        left = r;
        right = FrameRange();
        return;
    }
    // How far into r this range begins: 5 for [10,20) and r = [5,15), negative when this range
    // starts before r.
    offset = saturatedFrame(static_cast<std::int64_t>(start) - r.start);
    left = r.start < i.start ? FrameRange(r.start, i.start) : FrameRange();
    right = i.end < r.end ? FrameRange(i.end, r.end) : FrameRange();
    if (left.isEmpty() && !right.isEmpty()) {
        left = right;
        right = FrameRange();
    }
}

void FrameRange::symmetricDifference(const FrameRange &a, const FrameRange &b, FrameRange &first,
                                     FrameRange &second)
{
    const FrameRange overlap = intersection(a, b);
    if (!overlap.isEmpty()) {
        // With a = [0,10) and b = [0,4) the overlap is [0,4), so first is empty and second is
        // [4,10), which then moves to first.
        first = normalisedFrameRange(std::min(a.start, b.start), overlap.start);
        second = normalisedFrameRange(overlap.end, std::max(a.end, b.end));
    } else {
        first = a;
        second = b;
    }
    if (first.isEmpty()) {
        first = second;
        second = FrameRange();
    }
}

void FrameRange::moveEndTo(std::int32_t e)
{
    // start is computed first because the length still needs the old end.
    start = saturatedFrame(static_cast<std::int64_t>(e) - (static_cast<std::int64_t>(end) - start));
    end = e;
}

void FrameRange::moveStartTo(std::int32_t s)
{
    // The length is taken before start changes: [10,30) moved to -5 becomes [0,20).
    const std::int64_t len = static_cast<std::int64_t>(end) - start;
    start = std::max(s, 0);
    end = saturatedFrame(start + len);
}

void FrameRange::clampToZero()
{
    if (start < 0) {
        // end must be shifted while start still holds the negative offset: [-5,10) becomes [0,15).
        end = saturatedFrame(static_cast<std::int64_t>(end) - start);
        start = 0;
    }
}

std::wstring FrameRange::toString() const
{
    wchar_t buffer[80];
    std::swprintf(buffer, 80, L"[%i,%i]", start, end);
    return buffer;
}

void FrameRange::readFromNode(AdvXMLParser::Element *element)
{
    if (!element)
        return;
    readIntAttribute(start, element->findAttribute(L"start"));
    readIntAttribute(end, element->findAttribute(L"end"));
}

void FrameRange::writeToNode(AdvXMLParser::Element *element) const
{
    if (!element)
        return;
    setXmlInt(element->getOrAddAttribute(L"start"), start);
    setXmlInt(element->getOrAddAttribute(L"end"), end);
}

// ---------------------------------------------------------------------------------------------
// Range lists

bool findContainingRange(const FrameRangeList &list, const FrameRange &r, bool *overlaps, FrameRange *containing)
{
    // Every exit goes through here, so *overlaps is set whenever it is given, while *containing
    // keeps its old value unless an entry contains r.
    auto answer = [&](bool contained, bool overlap, const FrameRange *entry) {
        if (overlaps)
            *overlaps = overlap;
        if (contained && containing && entry)
            *containing = *entry;
        return contained;
    };

    if (list.empty())
        return answer(false, false, nullptr);
    if (list.size() == 1) {
        const FrameRange &only = list.front();
        if (only.start <= r.start && r.end <= only.end)
            return answer(true, false, &only);
        return answer(false, !FrameRange::intersection(only, r).isEmpty(), nullptr);
    }

    // First entry whose start is not below r.start.
    const auto found = std::lower_bound(list.begin(), list.end(), r.start,
                                        [](const FrameRange &e, std::int32_t s) { return e.start < s; });
    // No entry starts before r.start here, so r can only be contained if it starts exactly where
    // the first entry does.
    if (found == list.begin()) {
        if (r.end <= found->start)
            return answer(false, false, nullptr);
        if (found->start != r.start || r.end > found->end)
            return answer(false, true, nullptr);
        return answer(true, false, &*found);
    }
    if (found == list.end()) {
        const FrameRange &last = list.back();
        if (r.end > last.end)
            return answer(false, r.start < last.end, nullptr);
        return answer(true, false, &last);
    }
    // Only the last entry starting at or before r.start can contain r. In {[0,10), [20,30)} the
    // range [12,18) gets candidate [0,10), ends beyond it and lies in the gap, so there is no
    // overlap; [12,25) reaches into the second entry and overlaps.
    const FrameRange &candidate = r.start < found->start ? *(found - 1) : *found;
    if (r.end > candidate.end) {
        const bool inGap = r.start >= candidate.end && r.end <= found->start;
        return answer(false, !inGap, nullptr);
    }
    return answer(true, false, &candidate);
}

void splitByCoverage(const FrameRangeList &covering, const FrameRangeList &ranges, FrameRangeList &covered,
                     FrameRangeList &uncovered, bool compactCovered)
{
    // The outputs are emptied before the inputs are read, so neither may be the same list as
    // covering or ranges.
    covered.clear();
    uncovered.clear();
    std::size_t j = 0;
    for (const FrameRange &b : ranges) {
        if (b.isEmpty())
            continue;
        // Covering entries that end before b can end before every later b too.
        while (j < covering.size() && covering[j].end <= b.start)
            ++j;
        // pos is the first frame of b not yet assigned to either output. With covering {[0,10),
        // [20,30)} and b = [5,25), covered gets [5,10) and [20,25), uncovered gets [10,20).
        std::int32_t pos = b.start;
        // k runs ahead while j stays, because one covering entry can reach over several ranges.
        for (std::size_t k = j; k < covering.size() && covering[k].start < b.end; ++k) {
            const FrameRange &a = covering[k];
            if (a.isEmpty() || a.end <= pos)
                continue;
            if (a.start > pos)
                uncovered.emplace_back(pos, a.start);
            const std::int32_t s = std::max(a.start, pos);
            const std::int32_t e = std::min(a.end, b.end);
            covered.emplace_back(s, e);
            pos = e;
            if (pos >= b.end)
                break;
        }
        if (pos < b.end)
            uncovered.emplace_back(pos, b.end);
    }
    normaliseRanges(uncovered);
    if (compactCovered)
        normaliseRanges(covered);
}

int mergeRanges(FrameRange *ranges, int count)
{
    for (int i = 0; i < count; ++i) {
        FrameRange &cur = ranges[i];
        if (cur.isEmpty())
            continue;
        for (int j = i + 1; j < count; ++j) {
            FrameRange &next = ranges[j];
            if (next.isEmpty())
                continue;
            // The array is sorted by start, so no later entry can reach cur either. An equal start
            // means touching and is joined: {[0,5), [5,8), [10,12)} becomes {[0,8), [10,12)} and
            // the count 2.
            if (next.start > cur.end)
                break;
            cur.start = std::min(cur.start, next.start);
            cur.end = std::max(cur.end, next.end);
            // An absorbed entry becomes (0, 0), which the outer loop skips and the compaction
            // below removes.
            next = FrameRange();
        }
    }
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (ranges[i].start != ranges[i].end)
            ranges[kept++] = ranges[i];
    std::fill(ranges + kept, ranges + count, FrameRange());
    return kept;
}

void mergeRanges(FrameRangeList &ranges)
{
    ranges.resize(static_cast<std::size_t>(mergeRanges(ranges.data(), static_cast<int>(ranges.size()))));
}

int normaliseRanges(FrameRange *ranges, int count)
{
    // Empty entries go before sorting; otherwise they would be sorted in among the real ones. Only
    // the kept front part is then sorted and merged.
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (ranges[i].start != ranges[i].end)
            ranges[kept++] = ranges[i];
    std::fill(ranges + kept, ranges + count, FrameRange());
    std::sort(ranges, ranges + kept);
    return mergeRanges(ranges, kept);
}

void normaliseRanges(FrameRangeList &ranges)
{
    ranges.resize(static_cast<std::size_t>(normaliseRanges(ranges.data(), static_cast<int>(ranges.size()))));
}

bool chainRanges(const FrameRangeList &list, FrameRangeList &chained)
{
    // A short list replaces the contents of chained, whereas the path below appends to it. The two
    // lists must be different objects, since list is read while chained grows.
    if (list.size() < 2) {
        chained = list;
        return false;
    }
    chained.push_back(list.front());
    std::int32_t currentEnd = list.front().end;
    bool gap = false;
    for (std::size_t i = 1; i < list.size(); ++i) {
        const FrameRange &e = list[i];
        if (e.end <= currentEnd)
            continue;
        if (e.start > currentEnd)
            gap = true;
        // Cutting off what is already reached keeps the pieces from overlapping: {[0,10), [5,15),
        // [20,25)} gives [0,10), [10,15), [20,25) and reports a gap.
        chained.emplace_back(std::max(currentEnd, e.start), e.end);
        currentEnd = e.end;
    }
    return gap;
}

void splitIntoParts(const FrameRange &r, int count, FrameRangeList &list)
{
    list.assign(static_cast<std::size_t>(std::max(count, 0)), FrameRange());
    if (count <= 0)
        return;
    // The division rounds down and the last part takes the remainder: [0,10) in 3 parts gives
    // [0,3), [3,6), [6,10). The minimum of 1 keeps s advancing when there are fewer frames than
    // parts.
    const std::int64_t step = std::max<std::int64_t>(1, (static_cast<std::int64_t>(r.end) - r.start) / count);
    std::int32_t s = r.start;
    for (int k = 0; k < count && s < r.end; ++k) {
        std::int32_t e = FrameRange::saturatedFrame(s + step);
        if (k == count - 1 || e >= r.end)
            e = r.end;
        list[static_cast<std::size_t>(k)] = FrameRange(s, e);
        s = e;
    }
}

void shiftPositionMap(std::int32_t &position, const FrameRange &inserted, PositionShiftMap &map)
{
    const std::int32_t s = inserted.start;
    const std::int64_t length = static_cast<std::int64_t>(inserted.end) - inserted.start;
    const std::int32_t oldPosition = position;
    position = FrameRange::saturatedFrame(position + length);
    // An insertion at or after the old position moves position on but records nothing in the map.
    if (s >= oldPosition)
        return;

    // First pair whose mapped position (origin + shift) is not below s.
    auto it = std::lower_bound(map.begin(), map.end(), s,
                               [](const std::pair<std::int32_t, std::int32_t> &p, std::int32_t v) {
                                   return static_cast<std::int64_t>(p.first) + p.second < v;
                               });
    const std::int32_t prior = it == map.begin() ? 0 : (it - 1)->second;
    // Undoes the shift in force just before s to find the origin. After inserting [10,15) into an
    // empty map it holds (10, 5); inserting [20,23) then gives prior 5 and origin 15, and the new
    // pair ends as (15, 8).
    const std::int64_t origin = static_cast<std::int64_t>(s) - prior;
    // A second insertion at the same place must enlarge the existing pair: with (10, 5) in the
    // map, inserting [10,15) again finds origin 10 and makes it (10, 10).
    const bool reuse =
        it != map.end() && (static_cast<std::int64_t>(it->first) + it->second == s || it->first == origin);
    // The new pair starts with the prior shift, because the loop below adds the length to it as
    // well. insert can reallocate, so its returned iterator replaces the old one.
    if (!reuse)
        it = map.insert(it, {FrameRange::saturatedFrame(origin), prior});
    for (; it != map.end(); ++it)
        it->second = FrameRange::saturatedFrame(it->second + length);
}
