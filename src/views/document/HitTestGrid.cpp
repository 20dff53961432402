/*
 * Divides a rectangle into panes with a binary tree of splits and finds the pane or border under a
 * point. A reset starts an empty tree over the bounds; each added split then cuts the part its
 * parent left on one side, so parents must be added before their children. Pane rectangles are
 * filled in as splits arrive, and uniteBorderParts can replace one afterwards. Hit tests walk down
 * the tree from the first split added, while the border queries scan the whole list.
 */
#include "views/document/HitTestGrid.h"

#include "foundation/ScreenScale.h"

#include <algorithm>
#include <cmath>

namespace HitTestGridDetail {

// Has no notion of empty: a zeroed rectangle united with one whose left is 40 gives left 0.
// Callers rule out empty parts first.
GridRect uniteGridRects(const GridRect& a, const GridRect& b)
{
    return GridRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom)};
}

// The union of two parts of a region; a part zeroed as empty adds nothing.
GridRect uniteGridParts(const GridRect& a, const GridRect& b)
{
    if (a.isZero())
        return b;
    if (b.isZero())
        return a;
    return uniteGridRects(a, b);
}

} // namespace HitTestGridDetail


HitTestGrid::HitTestGrid(int paneCount)
{
    // Rounded up, so a scaled value of 2.5 gives a reach of 3 pixels on either side of a line.
    tolerance_ = static_cast<int>(std::ceil(ScreenScale::instance().scaleX(2.0)));
    reset(GridRect{}, paneCount);
}

void HitTestGrid::reset(const GridRect& bounds, int paneCount)
{
    splits_.clear();
    // Index 0 is a placeholder: real splits start at 1, so hitTest can take 0 as "no child".
    splits_.push_back(Split{});
    bounds_ = bounds;
    splitIndex_.clear();
    panes.assign(static_cast<size_t>(std::max(0, paneCount)), PaneRecord{});
}

// An unknown parent id yields the whole bounds and parentIndex -1, which is how the root split
// gets its region. Such a split is linked under no other, and hitTest starts at index 1, so the
// root has to be added first.
GridRect HitTestGrid::regionFor(int parentId, int side, int& parentIndex) const
{
    parentIndex = -1;
    const auto found = splitIndex_.find(parentId);
    if (found == splitIndex_.end())
        return bounds_;
    parentIndex = found->second;
    const Split& parent = splits_[static_cast<size_t>(parentIndex)];
    return side != 0 ? parent.secondRect : parent.firstRect;
}

void HitTestGrid::addSplit(int id, bool vertical, int size, int border, int parentId, int side, int firstPane,
                           int secondPane, int hitKind)
{
    int parentIndex = -1;
    const GridRect region = regionFor(parentId, side, parentIndex);
    const int index = static_cast<int>(splits_.size());
    // A repeated id now refers to the newer split; the older one stays in the list.
    splitIndex_[id] = index;

    Split split;
    split.id = id;
    split.firstPane = firstPane;
    split.secondPane = secondPane;
    split.horizontalLine = !vertical;
    split.border = border;
    split.hitKind = hitKind;
    split.parent = parentIndex;
    split.firstRect = region;
    split.secondRect = region;

    bool onFarEdge = false;
    if (!vertical) {
        // A size of zero or more counts from the top, a negative one from the bottom, and both are
        // clamped to the region. With top 0 and bottom 100, 30 gives 30, -30 gives 70 and 150
        // gives 100.
        const int y = size >= 0 ? std::min(region.top + size, region.bottom) : std::max(region.top, region.bottom + size);
        split.firstRect.bottom = y;
        split.secondRect.top = y;
        split.position = y;
        onFarEdge = y == region.bottom;
    } else {
        const int x = size >= 0 ? std::min(region.left + size, region.right) : std::max(region.left, region.right + size);
        split.firstRect.right = x;
        split.secondRect.left = x;
        split.position = x;
        onFarEdge = x == region.right;
    }
    // An empty part never carries a border.
    if (size == 0) {
        // Only the part and the border are cleared; position stays set, so hitTest can still
        // descend through this split.
        split.firstRect = GridRect{};
        split.border = -1;
    } else if (onFarEdge) {
        split.secondRect = GridRect{};
        split.border = -1;
    }
    splits_.push_back(split);

    if (parentIndex >= 0) {
        // Looked up after the push_back, which may move the elements and would invalidate a
        // reference taken earlier.
        Split& parent = splits_[static_cast<size_t>(parentIndex)];
        (side != 0 ? parent.secondChild : parent.firstChild) = index;
    }
    if (firstPane >= 0 && firstPane < paneCount())
        panes[static_cast<size_t>(firstPane)].rect = split.firstRect;
    if (secondPane >= 0 && secondPane < paneCount())
        panes[static_cast<size_t>(secondPane)].rect = split.secondRect;
}

void HitTestGrid::addSplitFraction(int id, bool vertical, double fraction, int border, int parentId, int side,
                                   int firstPane, int secondPane, int hitKind)
{
    int parentIndex = -1;
    const GridRect region = regionFor(parentId, side, parentIndex);
    const int extent = vertical ? region.width() : region.height();
    const double exact = extent * fraction;
    // Rounds halves away from zero: half of 101 gives 51, and a fraction of -0.5 gives -51, which
    // addSplit measures from the far edge.
    const int size = static_cast<int>(exact < 0 ? -std::floor(-exact + 0.5) : std::floor(exact + 0.5));
    addSplit(id, vertical, size, border, parentId, side, firstPane, secondPane, hitKind);
}

// Returns the border's code with pane at -1, or -1 with the pane filled in. Both are -1 outside
// the bounds, whose edges count as inside.
int HitTestGrid::hitTest(int x, int y, int& pane) const
{
    pane = -1;
    if (x < bounds_.left || x > bounds_.right || y < bounds_.top || y > bounds_.bottom)
        return -1;
    const int count = static_cast<int>(splits_.size());
    int last = -1;
    // Each split's border is tested before descending, so an outer border wins over an inner one.
    for (int index = 1; index < count && index > 0;) {
        const Split& split = splits_[static_cast<size_t>(index)];
        last = index;
        const int c = split.horizontalLine ? y : x;
        if (split.border >= 0) {
            bool hit = false;
            // Kind 0 reacts near the dividing line, 1 over the whole first part and 2 over the
            // whole second part.
            if (split.hitKind == 0)
                hit = std::abs(c - split.position) <= tolerance_;
            else if (split.hitKind == 1)
                hit = split.firstRect.containsInclusive(x, y);
            else if (split.hitKind == 2)
                hit = split.secondRect.containsInclusive(x, y);
            if (hit)
                return split.border;
        }
        // A point exactly on the line descends to the second side.
        const int next = c >= split.position ? split.secondChild : split.firstChild;
        if (next <= 0)
            break;
        index = next;
    }
    if (last > 0) {
        const Split& split = splits_[static_cast<size_t>(last)];
        // On an edge shared by both parts the first pane wins.
        if (split.firstRect.containsInclusive(x, y))
            pane = split.firstPane;
        else if (split.secondRect.containsInclusive(x, y))
            pane = split.secondPane;
    }
    return -1;
}

void HitTestGrid::uniteBorderParts(int border, int targetPane, int growX, int growY)
{
    GridRect united;
    bool any = false;
    for (size_t i = 1; i < splits_.size(); ++i) {
        const Split& split = splits_[i];
        if (split.border != border)
            continue;
        // Only kinds 1 and 2 have an area to contribute; kind 0 is just a line.
        const GridRect* part = split.hitKind == 1 ? &split.firstRect : split.hitKind == 2 ? &split.secondRect : nullptr;
        if (part == nullptr || part->width() < 1 || part->height() < 1)
            continue;
        // The first part is copied, because uniting it with the empty start value would stretch it
        // to the origin.
        united = any ? HitTestGridDetail::uniteGridRects(united, *part) : *part;
        any = true;
    }
    if (growY > 0) {
        united.top -= growY;
        united.bottom += growY;
    }
    if (growX > 0) {
        united.left -= growX;
        united.right += growX;
    }
    // Clamped after growing, so the margin cannot push the pane past the bounds.
    united.left = std::max(united.left, bounds_.left);
    united.top = std::max(united.top, bounds_.top);
    united.right = std::min(united.right, bounds_.right);
    united.bottom = std::min(united.bottom, bounds_.bottom);
    if (targetPane >= 0 && targetPane < paneCount())
        panes[static_cast<size_t>(targetPane)].rect = united;
}

// For an unknown id both outputs are left untouched.
bool HitTestGrid::splitRects(int id, GridRect& first, GridRect& second) const
{
    const auto found = splitIndex_.find(id);
    if (found == splitIndex_.end())
        return false;
    const Split& split = splits_[static_cast<size_t>(found->second)];
    first = split.firstRect;
    second = split.secondRect;
    return true;
}

bool HitTestGrid::borderRegion(int border, int splitId, GridRect& region, bool& horizontalLine) const
{
    region = GridRect{};
    horizontalLine = false;
    int matches = 0;
    for (size_t i = 1; i < splits_.size(); ++i) {
        const Split& split = splits_[i];
        if (split.border != border)
            continue;
        GridRect r = HitTestGridDetail::uniteGridParts(split.firstRect, split.secondRect);
        // When the border is itself a strip, its split covers only part of the area, so both parts
        // of the parent are added.
        if ((split.hitKind == 1 || split.hitKind == 2) && split.parent >= 0) {
            const Split& parent = splits_[static_cast<size_t>(split.parent)];
            r = HitTestGridDetail::uniteGridParts(HitTestGridDetail::uniteGridParts(r, parent.firstRect), parent.secondRect);
        }
        if (matches == 0) {
            region = r;
            horizontalLine = split.horizontalLine;
        } else {
            region = HitTestGridDetail::uniteGridParts(region, r);
        }
        ++matches;
    }
    // Several splits may share one border, and their union can reach too far across the line. The
    // named split then sets the limits in that direction, provided its line runs the same way;
    // along the line the union is kept.
    if (matches > 1) {
        const auto found = splitIndex_.find(splitId);
        if (found != splitIndex_.end() && found->second > 0) {
            const Split& named = splits_[static_cast<size_t>(found->second)];
            if (named.horizontalLine == horizontalLine) {
                if (horizontalLine) {
                    region.top = named.firstRect.top;
                    region.bottom = named.secondRect.bottom;
                } else {
                    region.left = named.firstRect.left;
                    region.right = named.secondRect.right;
                }
            }
        }
    }
    return matches > 0;
}

void HitTestGrid::setScaleOrientation(PaneRecord& record, bool horizontal)
{
    // Bit 1 records that an orientation was set and bit 2 holds which one; other flags are
    // preserved.
    record.flags |= 1;
    if (horizontal)
        record.flags |= 2;
    else
        record.flags &= ~2;
}
