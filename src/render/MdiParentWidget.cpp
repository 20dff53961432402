/*
 * Puts up to two tab bars around a native OpenGL window and keeps them in step with the pane
 * groups held by MdiPaneManager. Data flows both ways: rebuildTabs fills the bars from the
 * manager's groups, while a moved tab changes the bars first and syncFromTabBars then reads the
 * order back through tabCount and tabPaneId. The pane id stored as tab data ties a tab to its
 * document. The event filter tracks a drag in draggingId and dragBar, which moveDraggedTab needs
 * set before it runs. MdiChildWidget keeps the OpenGL window over its own area, and
 * HTabPaneContainer lines both bars up with the side-by-side split.
 */
#include "render/MdiParentWidget.h"

#include "foundation/ScreenScale.h"
#include "options/WindowLayout.h"
#include "render/DocumentHost.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "widgets/CursorManager.h"

#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace {

constexpr int CursorNormal = 0;
constexpr int CursorClosedHand = 13;
constexpr int CursorForbidden = 14;

int maximumTabTextWidth()
{
    // One screen-scale record for the process.
    static ScreenScale scale;
    return scale.scaleXRounded(250.0);
}

} // namespace

// Swallows the wheel, because QTabBar would otherwise switch the current tab on scrolling.
void MyTabBar::wheelEvent(QWheelEvent* event)
{
    (void)event;
}

MdiChildWidget::MdiChildWidget(QWidget* referenceWidget, QWidget* parent)
    : QWidget(parent)
    , reference(referenceWidget)
{
}

// Clearing the shown flag makes the next setShown(true) count as a fresh turn-on, so the new
// window gets started and positioned.
void MdiChildWidget::setWindow(QWindow* glWindow)
{
    window = glWindow;
    shown = false;
}

// Acts only on the change from off to on. Passing false just clears the flag and leaves the window
// as it is. With no window set, the flag is still stored, and setWindow resets it later.
void MdiChildWidget::setShown(bool on)
{
    const bool turnsOn = on && !shown;
    shown = on;
    if (!turnsOn || !window)
        return;
    if (auto* gl = qobject_cast<MultiOpenGLMdiParentWindow*>(window.data()))
        gl->setPaintingEnabled(true);
    else if (!window->isVisible())
        window->show();
    // Needs the shown flag already set above, since syncGeometry returns early without it.
    syncGeometry();
}

void MdiChildWidget::syncGeometry()
{
    if (!shown || !window)
        return;
    resizeTimer.stop();
    // The window is placed in the reference widget's coordinates: with this widget at global
    // (300,200) and the reference at (100,50), the window goes to (200,150). Without a reference,
    // the position within the parent is used.
    const QPoint topLeft = reference ? reference->mapFromGlobal(mapToGlobal(QPoint(0, 0))) : pos();
    window->setGeometry(QRect(topLeft, size()));
}

void MdiChildWidget::refresh()
{
    if (window) {
        if (auto* gl = qobject_cast<MultiOpenGLMdiParentWindow*>(window.data()))
            gl->requestUpdate();
        else
            window->requestUpdate();
    }
    update();
}

// Each resize restarts the 100 ms timer, so the OpenGL window is moved once resizing pauses and
// not at every step.
void MdiChildWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (window)
        resizeTimer.start(100, this);
}

// The timer repeats by nature; for a shown pane syncGeometry stops it, which gives one update per
// burst of resizes.
void MdiChildWidget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == resizeTimer.timerId())
        syncGeometry();
    else
        QWidget::timerEvent(event);
}

HTabPaneContainer::HTabPaneContainer(MdiPaneManager* manager, MyTabBar* first, MyTabBar* second)
    : paneManager(manager)
    , firstBar(first)
    , secondBar(second)
{
}

// Any child still attached when the QWidget base is destroyed would be deleted, and these bars are
// not this container's to delete.
HTabPaneContainer::~HTabPaneContainer()
{
    // The bars belong to the parent widget.
    if (firstBar && firstBar->parent() == this)
        firstBar->setParent(nullptr);
    if (secondBar && secondBar->parent() == this)
        secondBar->setParent(nullptr);
}

// Turning on takes both bars over as children; turning off only clears the flag, and the caller
// must reparent the bars itself.
void HTabPaneContainer::setActive(bool on)
{
    active = on;
    if (!on)
        return;
    firstBar->setParent(this);
    secondBar->setParent(this);
    setFixedHeight(firstBar->sizeHint().height());
    // Deferred to the event loop so that the pending layout can give the container its width
    // before the split is computed from it.
    QTimer::singleShot(0, this, &HTabPaneContainer::placeBars);
}

void HTabPaneContainer::placeBars()
{
    // Zeroed first so that paintEvent draws nothing when the manager returns no split.
    firstWidth = secondLeft = secondWidth = 0.0;
    const auto split = paneManager->splitGeometry(width(), devicePixelRatioF());
    if (!split)
        return;
    firstWidth = split->firstWidth;
    secondLeft = split->secondLeft;
    secondWidth = split->secondWidth;
    const int barHeight = firstBar->sizeHint().height();
    // Rounding down here and up for the second bar's left edge keeps both out of the gap. A first
    // width of 400.4 and a second left of 405.6 end the first bar at 400 and start the second at
    // 406.
    firstBar->setGeometry(0, 0, static_cast<int>(std::floor(firstWidth)), barHeight);
    firstBar->show();
    secondBar->setGeometry(static_cast<int>(std::ceil(secondLeft)), 0, static_cast<int>(std::lround(secondWidth)),
                           barHeight);
    update();
}

// Continues the separator between the groups through the tab strip: an edge line, a fill and a
// second edge line.
void HTabPaneContainer::paintEvent(QPaintEvent*)
{
    const double gap = secondLeft - firstWidth;
    if (!active || firstWidth <= 0 || secondWidth <= 0 || gap <= 0)
        return;
    QPainter painter(this);
    // One device pixel in logical units. At ratio 2 it is 0.5, so a gap of 5 gets two edges of 0.5
    // and a fill of 4; a gap of two device pixels or less gets no fill.
    const double q = 1.0 / devicePixelRatioF();
    const double h = height();
    painter.fillRect(QRectF(firstWidth, 0, q, h), QColor::fromRgb(paneManager->edgeColor));
    if (gap - 2 * q > 0)
        painter.fillRect(QRectF(firstWidth + q, 0, gap - 2 * q, h), QColor::fromRgb(paneManager->fillColor));
    painter.fillRect(QRectF(firstWidth + gap - q, 0, q, h), QColor::fromRgb(paneManager->edgeColor2));
}

// The view takes the outer parent as its reference widget, so the OpenGL window is positioned in
// that widget's coordinates even though the view itself becomes a child of this one.
MdiParentWidget::MdiParentWidget(MdiPaneManager* manager, Options::WindowLayout* options, QWidget* parent)
    : QWidget(parent)
    , layoutOptions(options)
    , paneManager(manager)
    , bars{&firstBar, &secondBar}
    , view(parent)
    , container(manager, &firstBar, &secondBar)
{
    for (MyTabBar* bar : bars) {
        bar->setTabsClosable(true);
        bar->setDocumentMode(true);
        bar->setMovable(true);
        bar->setExpanding(false);
        bar->setShape(QTabBar::RoundedSouth);
        bar->setContextMenuPolicy(Qt::CustomContextMenu);
        bar->setUsesScrollButtons(true);
        connect(bar, &QTabBar::tabBarClicked, this, [this, bar](int index) { onTabClicked(bar, index); });
        connect(bar, &QTabBar::tabCloseRequested, this, [this, bar](int index) { onCloseRequested(bar, index); });
        connect(bar, &QTabBar::tabMoved, this, [this](int, int) { onTabMoved(); });
        connect(bar, &QWidget::customContextMenuRequested, this, &MdiParentWidget::onContextMenu);
        // QTabBar's own dragging stays within one bar; the filter adds dragging to the other bar
        // or group.
        bar->installEventFilter(this);
    }
    view.setParent(this);
    layout.setSpacing(0);
    layout.setContentsMargins(0, 0, 0, 0);
    setLayout(&layout);
    paneManager->tabUI = this;
}

MdiParentWidget::~MdiParentWidget()
{
    // Cleared only if it still points here, so a widget registered later keeps its place.
    if (paneManager && paneManager->tabUI == this)
        paneManager->tabUI = nullptr;
    for (MyTabBar* bar : bars)
        bar->removeEventFilter(this);
    // Members are destroyed in reverse order; the layout and container must not own them.
    layout.removeWidget(&view);
    layout.removeWidget(&firstBar);
    layout.removeWidget(&secondBar);
    layout.removeWidget(&container);
    container.setParent(nullptr);
    firstBar.setParent(nullptr);
    secondBar.setParent(nullptr);
    view.setParent(nullptr);
}

int MdiParentWidget::tabCount(int bar) const
{
    return bar == 0 || bar == 1 ? bars[static_cast<size_t>(bar)]->count() : 0;
}

// Returns -1 for an unknown bar, a tab index out of range or a tab without data.
int MdiParentWidget::tabPaneId(int bar, int tab) const
{
    if (bar < 0 || bar > 1)
        return -1;
    const QVariant data = bars[static_cast<size_t>(bar)]->tabData(tab);
    return data.isValid() ? data.toInt() : -1;
}

int MdiParentWidget::barIndex(const QObject* bar) const
{
    if (bar == &firstBar)
        return 0;
    if (bar == &secondBar)
        return 1;
    return -1;
}

// Recreates all tabs from the manager's groups and rearranges the layout for the tiling mode.
// Unless forced, it does nothing while onTabClicked is emitting, so the tabs are not removed under
// the click being handled.
void MdiParentWidget::rebuildTabs(bool force)
{
    if (activating && !force)
        return;
    for (MyTabBar* bar : bars)
        for (int i = bar->count() - 1; i >= 0; --i)
            bar->removeTab(i);
    const int maxWidth = maximumTabTextWidth();
    const QFontMetrics metrics(firstBar.font());
    render::FileSessionManagerBase* sessions = paneManager->sessions;
    for (size_t g = 0; g < bars.size() && g < paneManager->groups.size(); ++g) {
        const PaneGroup& group = paneManager->groups[g];
        MyTabBar* bar = bars[g];
        for (int32_t id : group.paneIds) {
            render::FileSession* session = sessions ? sessions->fileSessionByNumber(id) : nullptr;
            if (!session)
                continue;
            const QString title = session->displayTitle();
            // The title is shortened in the middle, so its start and end stay readable; the
            // tooltip carries the full path, or the full title for a document without a file.
            const int index = bar->addTab(metrics.elidedText(title, Qt::ElideMiddle, maxWidth));
            const QString path = session->filePath();
            bar->setTabToolTip(index, path.isEmpty() ? title : QDir::toNativeSeparators(path));
            bar->setTabData(index, id);
        }
        bar->setCurrentIndex(group.activeIndex);
    }

    // Everything leaves the layout first, because the order of adding below decides the position
    // on screen. Reparenting a widget hides it in Qt, so each mode must show its bars again.
    layout.removeWidget(&view);
    layout.removeWidget(&firstBar);
    layout.removeWidget(&secondBar);
    layout.removeWidget(&container);
    secondBar.hide();
    container.setActive(false);
    // The bars come back from the container into this widget.
    firstBar.setParent(this);
    secondBar.setParent(this);
    container.hide();
    // Mode 1 puts the second group's bar above the view and the first group's below it. Mode 2
    // puts both side by side in the container under the view. Any other value shows the first bar
    // alone.
    switch (paneManager->tilingMode) {
    case 1:
        secondBar.setShape(QTabBar::RoundedNorth);
        firstBar.setShape(QTabBar::RoundedSouth);
        layout.addWidget(&secondBar);
        layout.addWidget(&view, 1);
        layout.addWidget(&firstBar);
        secondBar.show();
        firstBar.show();
        break;
    case 2:
        firstBar.setShape(QTabBar::RoundedSouth);
        secondBar.setShape(QTabBar::RoundedSouth);
        layout.addWidget(&view, 1);
        layout.addWidget(&container);
        // The first bar is shown later, by the deferred placeBars, once a split exists.
        container.setActive(true);
        container.show();
        secondBar.show();
        break;
    default:
        firstBar.setShape(QTabBar::RoundedSouth);
        secondBar.setShape(QTabBar::RoundedSouth);
        layout.addWidget(&view, 1);
        layout.addWidget(&firstBar);
        firstBar.show();
        break;
    }
    updateActiveFlags();
    view.refresh();
}

void MdiParentWidget::updateActiveFlags()
{
    for (size_t i = 0; i < bars.size(); ++i) {
        bars[i]->active = static_cast<int>(i) == paneManager->activeGroup;
        bars[i]->update();
    }
}

// The option is stored even when the manager reports no change; the tabs are rebuilt only when it
// returns true.
void MdiParentWidget::setTilingModeCommand(int mode)
{
    if (layoutOptions)
        layoutOptions->tilingMode = static_cast<uint32_t>(mode);
    if (paneManager->setTilingMode(mode)) {
        rebuildTabs(false);
        emit tabOrderChanged();
    }
}

// Reuses the drag path by filling in the drag state as if the group's visible tab had been picked
// up, then clears it.
void MdiParentWidget::moveActiveTabToOtherGroup()
{
    const int group = paneManager->activeGroup;
    if (group < 0 || group > 1)
        return;
    draggingId = paneManager->groups[static_cast<size_t>(group)].visiblePane();
    dragBar = bars[static_cast<size_t>(group)];
    moveDraggedTab();
    clearDrag();
    emit tabOrderChanged();
}

// When the bars return, rebuildTabs decides from the tiling mode which of them are shown.
void MdiParentWidget::setTabBarsHidden(bool hidden)
{
    if (hidden) {
        firstBar.hide();
        secondBar.hide();
        return;
    }
    firstBar.show();
    rebuildTabs(false);
}

void MdiParentWidget::updateContainerGeometry()
{
    if (paneManager->tilingMode == 2 && container.active)
        container.placeBars();
}

// The index is -1 for a click beside the tabs. The group and its flags are updated before the
// signal, so receivers see the new selection, and the activating flag blocks unforced rebuilds
// during the emission.
void MdiParentWidget::onTabClicked(MyTabBar* bar, int index)
{
    if (index < 0)
        return;
    paneManager->selectTab(barIndex(bar), index);
    updateActiveFlags();
    activating = true;
    emit activateFileSession(tabPaneId(barIndex(bar), index));
    activating = false;
}

void MdiParentWidget::onCloseRequested(MyTabBar* bar, int index)
{
    if (index < 0)
        return;
    paneManager->selectTab(barIndex(bar), index);
    updateActiveFlags();
    emit requestFileSessionClose(tabPaneId(barIndex(bar), index));
}

// The manager must first read the new order from the bars; then the pane picked up at the mouse
// press becomes the active one.
void MdiParentWidget::onTabMoved()
{
    paneManager->syncFromTabBars();
    paneManager->activatePane(draggingId);
    emit tabOrderChanged();
}

void MdiParentWidget::onContextMenu(const QPoint& position)
{
    if (position == QPoint(0, 0))
        return;
    rebuildTabs(true);
    if (documentAreaHost)
        documentAreaHost->showDocumentContextMenu(QCursor::pos());
}

// A hidden bar is no drop target, whatever its geometry.
bool MdiParentWidget::overBar(const MyTabBar* bar, const QPointF& globalPosition) const
{
    return bar->isVisible() && bar->rect().contains(bar->mapFromGlobal(globalPosition).toPoint());
}

// Valid only during a drag, as the result is compared with the group of dragBar.
bool MdiParentWidget::dropTargetsOtherGroup(const QPointF& globalPosition) const
{
    const int mode = paneManager->tilingMode;
    if (mode != 1 && mode != 2)
        return false;
    const QPointF local = view.mapFromGlobal(globalPosition);
    if (!view.rect().contains(local.toPoint()))
        return false;
    const double ratio = view.devicePixelRatioF();
    int group = -1;
    // The manager is asked in device pixels: a logical point (100,60) at ratio 1.5 becomes
    // (150,90). The group stays -1 if no pane group is hit.
    paneManager->paneAt(QPoint(static_cast<int>(local.x() * ratio), static_cast<int>(local.y() * ratio)), &group);
    return group >= 0 && group != barIndex(dragBar);
}

void MdiParentWidget::clearDrag()
{
    draggingId = -1;
    dragBar = nullptr;
}

// Watches a tab drag alongside the bar's own handling: events are passed on to the base filter and
// not consumed here. A left press on a tab starts the drag, moves only choose the cursor, and the
// release performs the drop.
bool MdiParentWidget::eventFilter(QObject* watched, QEvent* event)
{
    const int watchedIndex = barIndex(watched);
    if (watchedIndex < 0)
        return QWidget::eventFilter(watched, event);
    MyTabBar* bar = bars[static_cast<size_t>(watchedIndex)];
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        const int tab = bar->tabAt(bar->mapFromGlobal(mouse->globalPosition()).toPoint());
        if (tab < 0) {
            clearDrag();
            break;
        }
        draggingId = tabPaneId(watchedIndex, tab);
        dragBar = bar;
        qDebug().nospace() << "start drag on tab " << tab << "  ID: " << draggingId << " Text: " << bar->tabText(tab);
        break;
    }
    case QEvent::MouseMove: {
        if (!dragBar)
            break;
        const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
        // Subtracting the index from 1 gives the other bar: 0 becomes 1 and 1 becomes 0.
        MyTabBar* other = bars[static_cast<size_t>(1 - barIndex(dragBar))];
        int kind = CursorForbidden;
        if (overBar(other, global) || dropTargetsOtherGroup(global))
            kind = CursorClosedHand;
        else if (overBar(dragBar, global))
            kind = CursorNormal;
        CursorManager::setCursor(kind);
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!dragBar)
            break;
        const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
        MyTabBar* other = bars[static_cast<size_t>(1 - barIndex(dragBar))];
        if (overBar(other, global) || dropTargetsOtherGroup(global)) {
            moveDraggedTab();
            clearDrag();
            emit tabOrderChanged();
        }
        clearDrag();
        CursorManager::setCursor(CursorNormal);
        break;
    }
    case QEvent::Resize:
        // A resize means the bar is being laid out, so the view can start; repeated calls have no
        // effect while it is already shown.
        view.setShown(true);
        if (bar == &firstBar)
            firstBar.setMinimumHeight(firstBar.height());
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Moves the tab with draggingId to the other bar, then lets the manager read both bars. It does
// nothing without a drag bar or when the id is no longer there.
void MdiParentWidget::moveDraggedTab()
{
    if (!dragBar)
        return;
    MyTabBar* target = bars[static_cast<size_t>(1 - barIndex(dragBar))];
    const int dragIndex = barIndex(dragBar);
    int tab = -1;
    // Looked up by id, since the index noted at the press may have changed while the tab was moved
    // within its bar. With ids 4, 7, 9 and 7 dragged, the tab is 1.
    for (int i = 0; i < dragBar->count(); ++i)
        if (tabPaneId(dragIndex, i) == draggingId)
            tab = i;
    if (tab < 0)
        return;
    if (dragBar->count() == 1) {
        // The last tab of a group: the groups merge.
        if (layoutOptions)
            layoutOptions->tilingMode = 0;
        if (paneManager->setTilingMode(0)) {
            rebuildTabs(false);
            emit tabOrderChanged();
        }
        return;
    }
    const QString text = dragBar->tabText(tab);
    qDebug().nospace() << "dragging tab with id " << draggingId << "  text: " << text;
    const int added = target->addTab(text);
    target->setCurrentIndex(added);
    // The id must be attached before syncFromTabBars, which identifies panes by tab data.
    target->setTabData(added, draggingId);
    target->setTabToolTip(added, dragBar->tabToolTip(tab));
    dragBar->removeTab(tab);
    paneManager->syncFromTabBars();
    paneManager->activatePane(draggingId);
    updateActiveFlags();
    view.refresh();
}
