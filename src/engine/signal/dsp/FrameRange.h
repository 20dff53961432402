#pragma once
// Half-open intervals of frame numbers (also slices and columns) and sorted lists of them.
// Plain values and functions: no state, no locks.

#include <cstdint>
#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace AdvXMLParser {
class Element;
}

struct FrameRange
{
    std::int32_t start = 0;
    std::int32_t end = 0;

    constexpr FrameRange() = default;
    constexpr FrameRange(std::int32_t s, std::int32_t e) : start(s), end(e) {}

    // Empty when end <= start; operations that yield nothing yield (0, 0).
    constexpr bool isEmpty() const { return end <= start; }
    // Saturated: the span of two frame numbers far apart may not fit 32 bits.
    constexpr std::int32_t length() const { return saturatedFrame(static_cast<std::int64_t>(end) - start); }

    // A 64-bit frame computation brought back into the 32-bit range, saturating at its ends.
    static constexpr std::int32_t saturatedFrame(std::int64_t value)
    {
        return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(value);
    }

    // The shared empty range (0, 0).
    static const FrameRange &emptyRange();

    // True when other lies wholly inside this range. Otherwise false, and *overlaps (when given)
    // tells whether the two intersect; *overlaps is false whenever the result is true.
    bool contains(const FrameRange &other, bool *overlaps = nullptr) const;

    // (max of starts, min of ends), or (0, 0) when that is empty.
    static FrameRange intersection(const FrameRange &a, const FrameRange &b);
    FrameRange intersection(const FrameRange &other) const;
    static void intersection(const FrameRange &a, const FrameRange &b, FrameRange &result);

    // start = min(start, other.start), end = max(end, other.end); empty operands are not special.
    void extend(const FrameRange &other);

    // The parts of r outside this range: i = r ∩ this, left = [r.start, start), right = [end, r.end)
    // where those lie inside r. When i is empty, r comes back as left, or as right when keepSides is
    // set and r lies at or beyond end. Without keepSides a lone right part is moved to left.
    void subtract(const FrameRange &r, FrameRange &i, FrameRange &left, FrameRange &right, bool keepSides) const;

    // i = this ∩ r; when non-empty offset = start - r.start and left/right are the parts of r before
    // and after i (a lone right part moved to left); when empty i = (0, 0), offset 0, left = r,
    // right = (0, 0).
    void split(const FrameRange &r, FrameRange &i, std::int32_t &offset, FrameRange &left, FrameRange &right) const;

    // Overlapping a and b: first = [min start, overlap start), second = [overlap end, max end);
    // otherwise first = a, second = b. An empty first is replaced by second, second becomes (0, 0).
    static void symmetricDifference(const FrameRange &a, const FrameRange &b, FrameRange &first, FrameRange &second);

    // Keep the length: the end moves to e / the start moves to max(s, 0).
    void moveEndTo(std::int32_t e);
    void moveStartTo(std::int32_t s);
    // Shift right so that start is not negative, keeping the length.
    void clampToZero();

    // "[start,end]" (log text).
    std::wstring toString() const;

    // Attributes "start" and "end" of the element; an absent attribute leaves its field unchanged.
    void readFromNode(AdvXMLParser::Element *element);
    void writeToNode(AdvXMLParser::Element *element) const;

    friend constexpr bool operator==(const FrameRange &a, const FrameRange &b)
    {
        return a.start == b.start && a.end == b.end;
    }
    // Ordering of sorted lists: by start, then by end.
    friend constexpr bool operator<(const FrameRange &a, const FrameRange &b)
    {
        return a.start < b.start || (a.start == b.start && a.end < b.end);
    }
};

using FrameRangeList = std::vector<FrameRange>;

// A normalised list has no empty entries, is sorted and has no two entries that overlap or touch.

// For a normalised list: true when one entry contains r (copied to *containing when given);
// otherwise false, with *overlaps (when given) telling whether r overlaps any entry.
bool findContainingRange(const FrameRangeList &list, const FrameRange &r, bool *overlaps = nullptr,
                         FrameRange *containing = nullptr);

// For normalised covering and ranges: covered receives the parts of ranges inside covering (in
// order), uncovered the parts outside. uncovered is normalised; covered only with compactCovered.
void splitByCoverage(const FrameRangeList &covering, const FrameRangeList &ranges, FrameRangeList &covered,
                     FrameRangeList &uncovered, bool compactCovered);

// In place on a sorted array: joins entries that overlap or touch, drops empty (start == end)
// entries keeping the order, zeroes the freed tail and returns the new count.
int mergeRanges(FrameRange *ranges, int count);
void mergeRanges(FrameRangeList &ranges);

// Drops start == end entries, sorts by start then end, then merges. Returns the new count; the
// array form zeroes the freed tail, the vector form is resized to the new count.
int normaliseRanges(FrameRange *ranges, int count);
void normaliseRanges(FrameRangeList &ranges);

// Fewer than two entries: chained = a copy, false. Otherwise the first entry, then every later
// entry that ends beyond the current end as [max(current end, its start), its end). True when an
// appended entry started after the current end (a gap). chained is expected empty.
bool chainRanges(const FrameRangeList &list, FrameRangeList &chained);

// count entries: steps of max(1, length / count) from r.start; the last written entry ends at
// r.end; unused entries stay (0, 0).
void splitIntoParts(const FrameRange &r, int count, FrameRangeList &list);

// A sorted map of (origin, shift) pairs between two time lines; records the insertion of
// inserted (length L) and moves position on by L.
using PositionShiftMap = std::vector<std::pair<std::int32_t, std::int32_t>>;
void shiftPositionMap(std::int32_t &position, const FrameRange &inserted, PositionShiftMap &map);
