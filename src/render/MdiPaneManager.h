#pragma once
// The arrangement of open documents in one or two pane groups (tabs) inside the OpenGL window:
// tiling mode, group rectangles and the separator between them, the active group, tab stepping,
// hit tests, and saving/restoring the arrangement. Documents are addressed by their window
// number (pane id). GUI thread only.

#include <QList>
#include <QRect>

#include <cstdint>
#include <optional>
#include <vector>

namespace Options {
class WindowLayout;
}

namespace render {
class FileSession;
class FileSessionManagerBase;
}

struct PaneGroup
{
    QRect rect;
    int32_t activeIndex = 0;
    QList<int32_t> paneIds;

    void add(int32_t paneId);
    void remove(int32_t paneId);
    bool hasPanes() const { return !paneIds.isEmpty(); }
    int32_t visiblePane() const
    {
        return activeIndex >= 0 && activeIndex < paneIds.size() ? paneIds[activeIndex] : -1;
    }
};

struct SplitGeometry
{
    double firstWidth = 0.0;
    double secondLeft = 0.0;
    double secondWidth = 0.0;
};

class MdiPaneManager
{
public:
    class TabUI
    {
    public:
        virtual ~TabUI() = default;
        virtual int tabCount(int bar) const = 0;
        virtual int tabPaneId(int bar, int tab) const = 0;
    };

    explicit MdiPaneManager(render::FileSessionManagerBase* sessions);

    // Gap between two groups for a pixel scale (horizontal DPI factor x device-pixel ratio).
    static int gapForScale(double pixelScale);

    void addPane(int32_t paneId);
    void nextPane();
    void previousPane();
    bool activatePane(int32_t paneId);
    bool selectTab(int groupIndex, int tabIndex);
    bool setTilingMode(int mode);
    void showPair(int32_t paneA, int32_t paneB, bool stacked);
    bool setArea(const QRect& rect, double pixelRatio);
    void resetPaneRect() { area = QRect(); }
    std::optional<SplitGeometry> splitGeometry(int widgetWidth, double pixelRatio);
    bool selectGroupAt(const QPoint& point);
    int32_t paneAt(const QPoint& point, int* groupIndex = nullptr) const;
    QStringList tabTitles() const;
    void syncFromTabBars();
    void removeClosedPanes();
    void rebuildFromSessions();
    void updateAxisFlags(const Options::WindowLayout& layout, bool spectrogram);
    void saveState(Options::WindowLayout& layout) const;
    // The open documents' files, group by group and tab by tab, each file once (documents never
    // saved have no file and are left out), with the arrangement written into the layout over
    // that list: reopening the files in this order and restoreState give back the same groups and
    // current tabs.
    QStringList storeSessionLayout(Options::WindowLayout& layout) const;
    void restoreState(const Options::WindowLayout& layout, bool spectrogram);

    render::FileSessionManagerBase* sessions = nullptr;
    TabUI* tabUI = nullptr;
    int32_t activeGroup = 0;
    int32_t tilingMode = 0;
    QRect area;
    QRect separatorEdgeA;
    QRect separatorFill;
    QRect separatorEdgeB;
    uint32_t edgeColor = 0;
    uint32_t fillColor = 0;
    uint32_t edgeColor2 = 0;
    bool frequencyAxisVertical = true;
    bool frequencyAxisHorizontal = true;
    int32_t splitWidth = 0;
    double splitScale = 1.0;
    int32_t firstWidth = 0;
    int32_t secondLeft = 0;
    int32_t secondWidth = 0;
    std::vector<PaneGroup> groups;
    std::vector<render::FileSession*> displayOrder;

private:
    void normalise();
    void rebuildDisplayOrder();
    void relayout();
    void layoutGroup(PaneGroup& group, const QRect& rect, bool showsPanels, int place);
    int gap() const;
    int panelSize() const;
    void computeSplit(int width, double pixelRatio);
    void activateTarget(int32_t paneId);
};
