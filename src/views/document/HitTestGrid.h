#pragma once
// The split layout tree of a document window: a binary tree of horizontal and vertical cuts over
// the pane area. Each cut can name a pane for each of its two parts (recorded in a table of pane
// records indexed by pane id) and can carry a border id that makes its line, or one whole part
// (a frame bar), draggable. The layout fills it afresh on every pass; the mouse states ask it which
// border or which pane lies under a point. GUI thread only.

#include <cstddef>
#include <map>
#include <vector>

// Edges as coordinates: right and bottom lie behind the last pixel (width = right - left).
struct GridRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // Edges included.
    bool containsInclusive(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    bool operator==(const GridRect&) const = default;
};

class HitTestGrid
{
public:
    struct Split
    {
        int id = 0;
        int firstPane = -1;
        int secondPane = -1;
        bool horizontalLine = false;
        int position = 0;
        int border = -1;
        // 0 the line itself, 1 the whole first part, 2 the whole second part.
        int hitKind = 0;
        int parent = -1;
        int firstChild = -1;
        int secondChild = -1;
        GridRect firstRect;
        GridRect secondRect;
    };

    struct PaneRecord
    {
        GridRect rect;
        int axisOffset = 0;
        int crossOffset = 0;
        int axisLength = 0;
        // bit 0: an orientation was set for the scale of this pane; bit 1: it runs horizontally.
        int flags = 0;
        // Pane whose rectangle joins this one's into its extended rectangle; 0 for none.
        int companion = 0;
    };

    explicit HitTestGrid(int paneCount);

    void reset(const GridRect& bounds, int paneCount);
    void addSplit(int id, bool vertical, int size, int border, int parentId, int side, int firstPane, int secondPane,
                  int hitKind);
    void addSplitFraction(int id, bool vertical, double fraction, int border, int parentId, int side, int firstPane,
                          int secondPane, int hitKind);
    // The border under the point, or -1; then `pane` is the pane under it or -1.
    int hitTest(int x, int y, int& pane) const;
    void uniteBorderParts(int border, int targetPane, int growX, int growY);
    bool splitRects(int id, GridRect& first, GridRect& second) const;
    bool borderRegion(int border, int splitId, GridRect& region, bool& horizontalLine) const;
    PaneRecord& item(int paneId) { return panes[static_cast<std::size_t>(paneId)]; }
    const PaneRecord& item(int paneId) const { return panes[static_cast<std::size_t>(paneId)]; }
    static void setScaleOrientation(PaneRecord& record, bool horizontal);

    int paneCount() const { return static_cast<int>(panes.size()); }
    int tolerance() const { return tolerance_; }
    // Tests and a changed screen scale set it directly.
    void setTolerance(int value) { tolerance_ = value; }
    const GridRect& bounds() const { return bounds_; }
    const std::vector<Split>& splits() const { return splits_; }

private:
    GridRect regionFor(int parentId, int side, int& parentIndex) const;

    int tolerance_ = 2;
    GridRect bounds_;
    std::vector<Split> splits_;
    std::map<int, int> splitIndex_;
    std::vector<PaneRecord> panes;
};
