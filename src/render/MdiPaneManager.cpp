/*
 * Keeps the ids of the open documents in two tab groups and shows them in one area (tiling mode
 * 0), stacked (1) or side by side (2). relayout() turns the area into rectangles, which go to the
 * sessions through layoutGroup(), and sets the separator between the groups. Several changes to
 * the groups merely empty the stored area, so that the next setArea() lays out again even for an
 * unchanged rectangle. normalise() ends a split that has lost one side, and rebuildDisplayOrder()
 * then lists the sessions in screen order.
 */
#include "render/MdiPaneManager.h"

#include "foundation/Log.h"
#include "foundation/ScreenScale.h"
#include "options/WindowLayout.h"
#include "render/DocumentHost.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

// An id already in the group is not added twice; either way it becomes the active tab.
void PaneGroup::add(int32_t paneId)
{
    int index = static_cast<int>(paneIds.indexOf(paneId));
    if (index < 0) {
        paneIds.append(paneId);
        index = static_cast<int>(paneIds.size()) - 1;
    }
    activeIndex = index;
}

// Leaves activeIndex as it was, so a caller has to set it afterwards, as showPair() does through
// add().
void PaneGroup::remove(int32_t paneId)
{
    paneIds.removeAll(paneId);
}

MdiPaneManager::MdiPaneManager(render::FileSessionManagerBase* sessionList)
    : sessions(sessionList)
    , groups(2)
{
    const QPalette palette = QGuiApplication::palette();
    edgeColor = palette.color(QPalette::Dark).rgb();
    edgeColor2 = edgeColor;
    fillColor = palette.color(QPalette::Window).rgb();
}

// A scale of 1 gives 5 pixels, and 1.5 gives 7.5, rounded to 8.
int MdiPaneManager::gapForScale(double pixelScale)
{
    return static_cast<int>(std::lround(5.0 * pixelScale));
}

int MdiPaneManager::gap() const
{
    const double factor = ScreenScale::instance().factorX();
    return gapForScale(factor * ScreenScale::devicePixelRatio());
}

// The first session's view speaks for all of them. Without a session or a view the size is 0, and
// the panes are divided evenly.
int MdiPaneManager::panelSize() const
{
    if (!sessions || sessions->fileSessionCount() == 0)
        return 0;
    render::FileSession* first = sessions->fileSessionAt(0);
    render::MainView* view = first ? first->mainView() : nullptr;
    return view ? view->frequencyAxisPanelsSize(tilingMode == 2) : 0;
}

// Changes no group itself; it just asks the session list to activate the document.
void MdiPaneManager::activateTarget(int32_t paneId)
{
    if (sessions)
        sessions->activateFileSessionByNumber(paneId);
}

void MdiPaneManager::addPane(int32_t paneId)
{
    groups[static_cast<size_t>(activeGroup)].add(paneId);
    // An emptied area makes the next setArea() pass its equality test and lay out the new pane.
    area = QRect();
}

void MdiPaneManager::nextPane()
{
    if (groups.empty())
        return;
    const PaneGroup& group = groups[static_cast<size_t>(activeGroup)];
    if (!group.hasPanes())
        return;
    // Steps through the group first. Past its last tab, a split goes on to the first tab of the
    // other group, while a single group wraps round to its own first tab.
    if (group.activeIndex < group.paneIds.size() - 1) {
        activateTarget(group.paneIds[group.activeIndex + 1]);
        return;
    }
    if (tilingMode == 1 || tilingMode == 2) {
        const PaneGroup& next = groups[static_cast<size_t>(activeGroup + 1) % groups.size()];
        if (next.hasPanes())
            activateTarget(next.paneIds.first());
        return;
    }
    activateTarget(group.paneIds.first());
}

void MdiPaneManager::previousPane()
{
    if (groups.empty())
        return;
    const PaneGroup& group = groups[static_cast<size_t>(activeGroup)];
    if (!group.hasPanes())
        return;
    if (group.activeIndex > 0) {
        activateTarget(group.paneIds[group.activeIndex - 1]);
        return;
    }
    if (tilingMode == 1 || tilingMode == 2) {
        const size_t count = groups.size();
        // The count is added before subtracting because the index is unsigned: from group 0 of 2
        // this gives (0 + 2 - 1) % 2 = 1. The other group is entered at its last tab, the mirror
        // of nextPane().
        const PaneGroup& previous = groups[(static_cast<size_t>(activeGroup) + count - 1) % count];
        if (previous.hasPanes())
            activateTarget(previous.paneIds.last());
        return;
    }
    activateTarget(group.paneIds.last());
}

bool MdiPaneManager::activatePane(int32_t paneId)
{
    for (size_t g = 0; g < groups.size(); ++g) {
        PaneGroup& group = groups[g];
        const int index = static_cast<int>(group.paneIds.indexOf(paneId));
        if (index < 0)
            continue;
        // Asks about the active group, so a pane already visible in the other group still moves
        // the activation there. True is returned for any known pane, changed or not.
        if (groups[static_cast<size_t>(activeGroup)].visiblePane() != paneId) {
            activeGroup = static_cast<int32_t>(g);
            group.activeIndex = index;
            relayout();
        }
        return true;
    }
    return false;
}

bool MdiPaneManager::selectTab(int groupIndex, int tabIndex)
{
    if (groupIndex < 0 || groupIndex >= static_cast<int>(groups.size()))
        return false;
    PaneGroup& group = groups[static_cast<size_t>(groupIndex)];
    if (activeGroup == groupIndex && group.activeIndex == tabIndex)
        return false;
    activeGroup = groupIndex;
    // A tab index out of range falls back to the first tab.
    group.activeIndex = tabIndex >= 0 && tabIndex < group.paneIds.size() ? tabIndex : 0;
    relayout();
    return true;
}

bool MdiPaneManager::setTilingMode(int mode)
{
    if (mode == tilingMode)
        return false;
    area = QRect();
    // Going between modes 1 and 2 is neither a split nor a merge: the groups keep their tabs and
    // just the geometry changes.
    const bool split = tilingMode == 0 && (mode == 1 || mode == 2);
    const bool merge = (tilingMode == 1 || tilingMode == 2) && mode == 0;
    tilingMode = mode;
    if (split) {
        // The visible document moves to the second group and stays active there.
        PaneGroup& first = groups[0];
        const int32_t pane = first.visiblePane();
        if (pane >= 0) {
            const int oldIndex = first.activeIndex;
            first.paneIds.removeAt(oldIndex);
            // Picks the left neighbour of the removed tab. With three tabs and index 1 removed,
            // min(1, 2) - 1 = 0; with index 0 removed, the result -1 is raised to 0.
            first.activeIndex = std::max(0, std::min(oldIndex, static_cast<int>(first.paneIds.size())) - 1);
            groups[1].add(pane);
            activeGroup = 1;
        }
    } else if (merge) {
        // Remembered by id, since indices change when the second group's tabs are appended behind
        // the first's.
        const int32_t visible = groups[static_cast<size_t>(activeGroup)].visiblePane();
        for (size_t g = 1; g < groups.size(); ++g) {
            groups[0].paneIds.append(groups[g].paneIds);
            groups[g].paneIds.clear();
            groups[g].activeIndex = 0;
        }
        activeGroup = 0;
        groups[0].activeIndex = std::max(0, static_cast<int>(groups[0].paneIds.indexOf(visible)));
    }
    // With a single document the split has emptied group 0, so this moves it back and returns to
    // mode 0; the function still answers true.
    normalise();
    return true;
}

// paneA goes to group 1 and becomes active, paneB to group 0. That puts paneA on top when stacked
// and on the right when side by side.
void MdiPaneManager::showPair(int32_t paneA, int32_t paneB, bool stacked)
{
    activeGroup = 1;
    tilingMode = stacked ? 1 : 2;
    // Each pane is taken out of the group it is not meant for, so that it does not end up in both.
    groups[1].remove(paneB);
    groups[0].remove(paneA);
    groups[1].add(paneA);
    groups[0].add(paneB);
    area = QRect();
    rebuildDisplayOrder();
}

// The rectangle is in device pixels, as its width goes to computeSplit() unscaled.
bool MdiPaneManager::setArea(const QRect& rect, double pixelRatio)
{
    if (rect == area)
        return false;
    area = rect;
    // Has to come before relayout(), which reads the widths stored here.
    if (tilingMode == 2)
        computeSplit(rect.width(), pixelRatio);
    relayout();
    return true;
}

// Takes and answers logical pixels, while the split is stored in device pixels. It is computed
// again only when the width or the ratio differs from the stored one.
std::optional<SplitGeometry> MdiPaneManager::splitGeometry(int widgetWidth, double pixelRatio)
{
    if (tilingMode != 2)
        return std::nullopt;
    const int width = static_cast<int>(widgetWidth * pixelRatio);
    if (width != splitWidth || pixelRatio != splitScale)
        computeSplit(width, pixelRatio);
    return SplitGeometry{firstWidth / pixelRatio, secondLeft / pixelRatio, secondWidth / pixelRatio};
}

// The first pane alone carries the vertical axis panels, so it gets their size on top of an equal
// share. For width 1005, gap 5 and panels 100: share 450, first pane 550, second pane 450 starting
// at 555.
void MdiPaneManager::computeSplit(int width, double pixelRatio)
{
    splitWidth = width;
    splitScale = pixelRatio;
    const int p = frequencyAxisVertical ? panelSize() : 0;
    const int g = gap();
    const int available = width - g;
    const int share = (available - p) / 2;
    int first = share + p;
    // An even width is a whole number of logical pixels at a ratio of 2.
    if (pixelRatio >= 2.0 && first % 2 != 0)
        ++first;
    firstWidth = first;
    secondLeft = first + g;
    // The second pane takes the remainder, so the two panes and the gap add up to the full width
    // despite the halving and the adjustment above.
    secondWidth = available - first;
}

// True means that the active group changed. A point in the separator or in the active group
// changes nothing, and no layout is done here.
bool MdiPaneManager::selectGroupAt(const QPoint& point)
{
    if (tilingMode == 0 || groups[static_cast<size_t>(activeGroup)].rect.contains(point))
        return false;
    for (size_t g = 0; g < groups.size(); ++g) {
        if (static_cast<int>(g) == activeGroup)
            continue;
        if (groups[g].hasPanes() && groups[g].rect.contains(point)) {
            activeGroup = static_cast<int32_t>(g);
            return true;
        }
    }
    return false;
}

int32_t MdiPaneManager::paneAt(const QPoint& point, int* groupIndex) const
{
    // In a split, a point outside both groups, such as in the separator, gives -1 for the pane and
    // the group. In the single arrangement the point is not looked at.
    if (tilingMode == 1 || tilingMode == 2) {
        for (size_t g = 0; g < groups.size(); ++g) {
            if (groups[g].hasPanes() && groups[g].rect.contains(point)) {
                if (groupIndex)
                    *groupIndex = static_cast<int>(g);
                return groups[g].visiblePane();
            }
        }
        if (groupIndex)
            *groupIndex = -1;
        return -1;
    }
    if (groupIndex)
        *groupIndex = 0;
    return groups[static_cast<size_t>(activeGroup)].visiblePane();
}

// Answers file paths, first bar before second. Tabs without a session are left out, so a position
// in the list need not match a tab index.
QStringList MdiPaneManager::tabTitles() const
{
    QStringList titles;
    if (!tabUI)
        return titles;
    for (int bar = 0; bar < 2; ++bar) {
        const int count = tabUI->tabCount(bar);
        for (int tab = 0; tab < count; ++tab) {
            render::FileSession* session = sessions ? sessions->fileSessionByNumber(tabUI->tabPaneId(bar, tab)) : nullptr;
            if (session)
                titles.append(session->filePath());
        }
    }
    return titles;
}

// Takes membership and order from the tab bars. add() activates each tab in turn, so the last one
// of a bar ends up active; the bars are not asked for their selection.
void MdiPaneManager::syncFromTabBars()
{
    if (!tabUI)
        return;
    area = QRect();
    for (size_t g = 0; g < groups.size(); ++g) {
        PaneGroup& group = groups[g];
        group.paneIds.clear();
        group.activeIndex = 0;
        const int count = tabUI->tabCount(static_cast<int>(g));
        for (int tab = 0; tab < count; ++tab) {
            const int id = tabUI->tabPaneId(static_cast<int>(g), tab);
            if (id >= 0)
                group.add(id);
        }
    }
    normalise();
}

void MdiPaneManager::removeClosedPanes()
{
    for (PaneGroup& group : groups) {
        QList<int32_t> kept;
        for (int32_t id : group.paneIds)
            if (sessions && sessions->fileSessionByNumber(id))
                kept.append(id);
        group.paneIds = kept;
        // Keeps the index within the shortened list: index 2 with two panes left becomes 1. An
        // empty group gets -1, which saveState() writes as 0.
        group.activeIndex = std::min(group.activeIndex, static_cast<int32_t>(kept.size()) - 1);
    }
    normalise();
}

// Puts all sessions into group 0 in list order, then makes the current one active. Without a
// current session the last one added stays active. The display order is left to the caller, and
// restoreState() rebuilds it on both of its paths.
void MdiPaneManager::rebuildFromSessions()
{
    tilingMode = 0;
    for (PaneGroup& group : groups) {
        group.paneIds.clear();
        group.activeIndex = 0;
    }
    const int count = sessions ? sessions->fileSessionCount() : 0;
    for (int i = 0; i < count; ++i)
        if (render::FileSession* session = sessions->fileSessionAt(i))
            groups[0].add(session->windowNumber());
    activeGroup = 0;
    if (sessions && sessions->hasCurrentFileSession()) {
        if (render::FileSession* current = sessions->currentFileSession()) {
            const int32_t id = current->windowNumber();
            for (size_t g = 0; g < groups.size(); ++g) {
                const int index = static_cast<int>(groups[g].paneIds.indexOf(id));
                if (index < 0)
                    continue;
                if (groups[static_cast<size_t>(activeGroup)].visiblePane() != id) {
                    activeGroup = static_cast<int32_t>(g);
                    groups[g].activeIndex = index;
                    relayout();
                }
                break;
            }
        }
    }
}

// The flags are opposites. The vertical one decides where panels go side by side, the horizontal
// one where they go when stacked.
void MdiPaneManager::updateAxisFlags(const Options::WindowLayout& layout, bool spectrogram)
{
    frequencyAxisVertical = spectrogram ? layout.spectrogramFrequencyVertical : layout.spectrumFrequencyVertical;
    frequencyAxisHorizontal = !frequencyAxisVertical;
}

void MdiPaneManager::saveState(Options::WindowLayout& layout) const
{
    layout.tilingMode = static_cast<uint32_t>(tilingMode);
    if (!groups.empty()) {
        layout.splitPaneIndex = static_cast<uint32_t>(groups[0].paneIds.size());
        // An empty group may hold -1, which would become a huge number as unsigned.
        layout.firstPaneActiveIndex = static_cast<uint32_t>(std::max(0, groups[0].activeIndex));
    }
    if (groups.size() >= 2)
        layout.secondPaneActiveIndex = static_cast<uint32_t>(std::max(0, groups[1].activeIndex));
    layout.activePaneIndex = static_cast<uint32_t>(activeGroup);
}

// Starts from saveState(), then replaces its tab counts and indices with ones that count just the
// files listed, because these are what reopens.
QStringList MdiPaneManager::storeSessionLayout(Options::WindowLayout& layout) const
{
    saveState(layout);
    QStringList files;
    // Per group: how many of its documents are listed, and the listed place of its current tab.
    uint32_t listed[2] = {0, 0};
    uint32_t current[2] = {0, 0};
    for (size_t g = 0; g < groups.size() && g < 2; ++g) {
        const PaneGroup& group = groups[g];
        for (int i = 0; i < group.paneIds.size(); ++i) {
            render::FileSession* session = sessions ? sessions->fileSessionByNumber(group.paneIds[i]) : nullptr;
            const QString path = session ? session->filePath() : QString();
            // A second view of a file reopens as one document; an unsaved one does not reopen.
            if (path.isEmpty() || files.contains(path))
                continue;
            // For a saved file, an unsaved one and another saved file with index 2 active, the
            // stored index is 1, the last file's place among the listed ones. If the active tab is
            // skipped, the index stays 0.
            if (i == group.activeIndex)
                current[g] = listed[g];
            files.append(path);
            ++listed[g];
        }
    }
    layout.splitPaneIndex = listed[0];
    layout.firstPaneActiveIndex = current[0];
    layout.secondPaneActiveIndex = current[1];
    // Two groups come back only when both keep a reopened document.
    if (listed[0] == 0 || listed[1] == 0) {
        layout.tilingMode = 0;
        layout.activePaneIndex = 0;
    }
    return files;
}

// Expects the stored documents to be open already and in their stored order, because the split is
// a position in that list.
void MdiPaneManager::restoreState(const Options::WindowLayout& layout, bool spectrogram)
{
    rebuildFromSessions();
    // Cleared after the rebuild, which may have laid out with the old area.
    area = QRect();
    updateAxisFlags(layout, spectrogram);
    const uint32_t mode = layout.tilingMode >= 3 ? 0 : layout.tilingMode;
    const qsizetype k = static_cast<qsizetype>(layout.splitPaneIndex);
    const qsizetype count = groups[0].paneIds.size();
    // Both groups need at least one document: with 5 open, a split at 2 gives tabs 0 to 1 and 2 to
    // 4, and the second group's index must then be below 3.
    const bool fits = mode != 0 && k > 0 && k < count;
    if (layout.tilingMode >= 3 || (mode != 0 && !fits)
        || (fits && (layout.activePaneIndex > 1 || layout.firstPaneActiveIndex >= static_cast<uint32_t>(k)
                     || layout.secondPaneActiveIndex >= static_cast<uint32_t>(count - k)))) {
        logMessage(QStringLiteral("Stored document arrangement (tiling mode %1, split at %2, group %3, tabs %4 and %5) "
                                  "does not fit the %6 open documents; the out-of-range parts take the default.")
                       .arg(layout.tilingMode)
                       .arg(layout.splitPaneIndex)
                       .arg(layout.activePaneIndex)
                       .arg(layout.firstPaneActiveIndex)
                       .arg(layout.secondPaneActiveIndex)
                       .arg(count));
    }
    if (mode != 0 && k < count) {
        PaneGroup& first = groups[0];
        PaneGroup& second = groups[1];
        // The tail is copied before the first group is cut to its head; the other way round it
        // would be lost.
        second.paneIds.append(first.paneIds.mid(k));
        first.paneIds = first.paneIds.mid(0, k);
        first.activeIndex = static_cast<qsizetype>(layout.firstPaneActiveIndex) < k
            ? static_cast<int32_t>(layout.firstPaneActiveIndex) : 0;
        second.activeIndex = static_cast<qsizetype>(layout.secondPaneActiveIndex) < second.paneIds.size()
            ? static_cast<int32_t>(layout.secondPaneActiveIndex) : 0;
        tilingMode = static_cast<int32_t>(mode);
        // Only groups 0 and 1 exist; any other saved index names the first.
        activeGroup = layout.activePaneIndex == 1 ? 1 : 0;
        // A split at 0 leaves the first group empty: the single group becomes the first again.
        normalise();
        return;
    }
    // Reached for a single group or a split at or beyond the last document: the documents stay
    // together with the tab chosen by rebuildFromSessions().
    rebuildDisplayOrder();
}

// A split lasts only while both groups have panes. Otherwise the remaining tabs move to group 0,
// which the single arrangement treats as the active one. Rectangles are not updated here.
void MdiPaneManager::normalise()
{
    int withPanes = 0;
    for (const PaneGroup& group : groups)
        if (group.hasPanes())
            ++withPanes;
    if (withPanes < 2) {
        activeGroup = 0;
        tilingMode = 0;
        if (groups.size() >= 2 && !groups[0].hasPanes() && groups[1].hasPanes())
            std::swap(groups[0], groups[1]);
    }
    rebuildDisplayOrder();
}

void MdiPaneManager::rebuildDisplayOrder()
{
    displayOrder.clear();
    if (!sessions)
        return;
    auto appendGroup = [this](const PaneGroup& group) {
        for (int32_t id : group.paneIds)
            if (render::FileSession* session = sessions->fileSessionByNumber(id))
                displayOrder.push_back(session);
    };
    // Stacking places the last group on top, so walking backwards lists the sessions from top to
    // bottom. Ids without a session are skipped.
    if (tilingMode == 1)
        for (auto it = groups.rbegin(); it != groups.rend(); ++it)
            appendGroup(*it);
    else
        for (const PaneGroup& group : groups)
            appendGroup(group);
}

// Hidden tabs get the same rectangle as the active one, so they already have the right size when
// selected. The place is 1 for the upper pane of a stack, 2 for the lower and 0 otherwise.
void MdiPaneManager::layoutGroup(PaneGroup& group, const QRect& rect, bool showsPanels, int place)
{
    group.rect = rect;
    if (!sessions)
        return;
    for (int i = 0; i < group.paneIds.size(); ++i)
        if (render::FileSession* session = sessions->fileSessionByNumber(group.paneIds[i]))
            session->setPaneLayout(rect, i == group.activeIndex, showsPanels, place);
}

void MdiPaneManager::relayout()
{
    if (tilingMode == 2) {
        layoutGroup(groups[0], QRect(0, 0, firstWidth, area.height()), true, 0);
        // With a vertical frequency axis the right pane goes without panels, matching the extra
        // width that computeSplit() gave the left one.
        layoutGroup(groups[1], QRect(secondLeft, 0, secondWidth, area.height()), !frequencyAxisVertical, 0);
        // QRect::right() is the last pixel inside, so one more is the start of the gap. A gap of 5
        // becomes two edges of 1 pixel and a fill of 3.
        const QRect s(groups[0].rect.right() + 1, 0, gap(), area.height());
        separatorEdgeA = QRect(s.left(), s.top(), 1, s.height());
        separatorEdgeB = QRect(s.right(), s.top(), 1, s.height());
        separatorFill = QRect(s.left() + 1, s.top(), s.width() - 2, s.height());
        return;
    }
    if (tilingMode == 1) {
        const bool hasSession = sessions && sessions->fileSessionCount() > 0;
        const int p = frequencyAxisHorizontal && hasSession ? panelSize() : 0;
        const int g = gap();
        const int count = static_cast<int>(groups.size());
        // With height 1005, gap 5 and panels 100, h is 450: the upper pane takes 450 and the lower
        // one 550 from y = 455, the panels included, which leaves equal plot heights.
        const int h = (area.height() - g * (count - 1) - p) / count;
        int y = 0;
        for (int i = count - 1; i >= 0; --i) {
            const bool top = i == count - 1;
            const int height = top ? h : h + p;
            layoutGroup(groups[static_cast<size_t>(i)], QRect(0, y, area.width(), height),
                        top ? !frequencyAxisHorizontal : true, top ? 1 : 2);
            y += g + height;
        }
        // Starts just below the lower group's counterpart, group 1, which is the upper pane here.
        const QRect s(0, groups[1].rect.bottom() + 1, area.width(), g);
        separatorEdgeA = QRect(s.left(), s.top(), s.width(), 1);
        separatorEdgeB = QRect(s.left(), s.top() + s.height() - 1, s.width(), 1);
        separatorFill = QRect(s.left(), s.top() + 1, s.width(), s.height() - 2);
        return;
    }
    for (PaneGroup& group : groups)
        layoutGroup(group, area, true, 0);
}
