#include "views/document/BrisantoGraphViewStates.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/session/FileSession.h"
#include "foundation/ScreenScale.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "render/MultiOpenGLWindow.h"
#include "views/document/BrisantoGraphView.h"
#include "widgets/CursorManager.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace BrisantoGraphViewStates {

namespace {

int marginValue = -1;

int roundAway(double value)
{
    return static_cast<int>(value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5));
}

const GridRect& paneRect(BrisantoGraphView* view, int paneId)
{
    return view->layoutTree().item(paneId).rect;
}

double devicePixelRatio()
{
    return ScreenScale::devicePixelRatio();
}

bool isMouseEvent(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return true;
    default:
        return false;
    }
}

MultiOpenGLMdiParentWindow* glWindowOf(BrisantoGraphView* view)
{
    MultiOpenGLWindow* host = view->paneHost();
    return host ? host->parentWindow : nullptr;
}

} // namespace

// ---- StateInfo

StateInfo::StateInfo()
{
    if (marginValue < 0)
        marginValue = static_cast<int>(ScreenScale::instance().scaleY(4.0));
}

int StateInfo::margin()
{
    return std::max(0, marginValue);
}

double StateInfo::clampFraction(double fraction)
{
    return std::clamp(fraction, 0.1, 0.9);
}

int StateInfo::clampSize(BrisantoGraphView* view, int size)
{
    (void)view;
    return std::max(size, 18);
}

void StateInfo::apply(HitTestGrid* tree, Options::WindowLayout* layout, int size)
{
    (void)tree, (void)layout, (void)size;
}

int ResizeAmbitusViewHeightInfo::clampSize(BrisantoGraphView* view, int size)
{
    (void)view;
    return static_cast<int>(size / 50.0 + 0.5) * 50;
}

void ResizeAmbitusViewHeightInfo::apply(HitTestGrid* tree, Options::WindowLayout* layout, int size)
{
    (void)tree;
    const int steps = static_cast<int>(size / 50.0 + 0.5);
    layout->staveDistance = static_cast<uint32_t>(std::clamp(static_cast<int>(steps / devicePixelRatio()), 1, 12));
}

void ResizeAmbitusViewWidthInfo::apply(HitTestGrid* tree, Options::WindowLayout* layout, int size)
{
    (void)tree;
    layout->maxStaffWidth = static_cast<uint32_t>(std::clamp(static_cast<int>(size / devicePixelRatio()), 5, 800));
}

int ResizeWaveViewHeightXTimeYFreqInfo::clampSize(BrisantoGraphView* view, int size)
{
    const int h = paneRect(view, 31).height();
    const double fraction = h <= 0 ? 0.0 : static_cast<double>(size) / h;
    return static_cast<int>(h * clampFraction(fraction));
}

void ResizeWaveViewHeightXTimeYFreqInfo::apply(HitTestGrid* tree, Options::WindowLayout* layout, int size)
{
    const int h = tree->item(31).rect.height();
    layout->waveViewHeight2 = h <= 0 ? 0.0 : static_cast<double>(size + margin()) / h;
}

int ResizeTimeRulerHeightInfo::clampSize(BrisantoGraphView* view, int size)
{
    const int h = view->layoutTree().bounds().height();
    const double fraction = h <= 0 ? 0.0 : static_cast<double>(size) / h;
    return static_cast<int>(h * clampFraction(fraction));
}

void ResizeTimeRulerHeightInfo::apply(HitTestGrid* tree, Options::WindowLayout* layout, int size)
{
    const int h = tree->bounds().height();
    layout->timeRulerHeight2 = h <= 0 ? 0.0 : static_cast<double>(size + margin()) / h;
}

int ResizeSecondarySpectrumWidthInfo::clampSize(BrisantoGraphView* view, int size)
{
    const int w = paneRect(view, 13).width();
    const double fraction = w <= 0 ? 0.0 : static_cast<double>(size) / w;
    return static_cast<int>(w * clampFraction(fraction));
}

void ResizeSecondarySpectrumWidthInfo::apply(HitTestGrid* tree, Options::WindowLayout* layout, int size)
{
    const int w = tree->item(13).rect.width();
    layout->secondarySpectrumWidth = w <= 0 ? 1.0 : 1.0 - static_cast<double>(size + margin()) / w;
}

int ResizeSecondarySpectrumHeightInfo::clampSize(BrisantoGraphView* view, int size)
{
    const int h = paneRect(view, 13).height();
    const double fraction = h <= 0 ? 0.0 : static_cast<double>(size) / h;
    return static_cast<int>(h * clampFraction(fraction));
}

void ResizeSecondarySpectrumHeightInfo::apply(HitTestGrid* tree, Options::WindowLayout* layout, int size)
{
    const int h = tree->item(13).rect.height();
    layout->secondarySpectrumWidth = h <= 0 ? 1.0 : 1.0 - static_cast<double>(size + margin()) / h;
}

namespace {

// The columns left of the spectrogram (piano, frequency scale, staff) and the room of the two
// spectrum columns behind them.
void spectrumColumnExtent(const HitTestGrid& tree, int& g, int& k)
{
    g = tree.item(2).rect.width() + tree.item(7).rect.width() + tree.item(3).rect.width();
    k = tree.item(31).rect.width() - g;
}

} // namespace

int ResizeSecondarySpectrumWidthHorzInfo::clampSize(BrisantoGraphView* view, int size)
{
    int g = 0, k = 0;
    spectrumColumnExtent(view->layoutTree(), g, k);
    const double fraction = k <= 0 ? 0.0 : static_cast<double>(size - g) / k;
    return g + roundAway(k * clampFraction(fraction));
}

void ResizeSecondarySpectrumWidthHorzInfo::apply(HitTestGrid* tree, Options::WindowLayout* layout, int size)
{
    int g = 0, k = 0;
    spectrumColumnExtent(*tree, g, k);
    layout->secondarySpectrumWidth = k <= 0 ? 0.0 : static_cast<double>(size - margin() - g) / k;
}

int ResizeAuxPanelWidthInfo::clampSize(BrisantoGraphView* view, int size)
{
    const int w = paneRect(view, 14).width();
    const double fraction = w <= 0 ? 0.0 : static_cast<double>(size) / w;
    return static_cast<int>(w * clampFraction(fraction));
}

void ResizeAuxPanelWidthInfo::apply(HitTestGrid* tree, Options::WindowLayout* layout, int size)
{
    const int w = tree->item(14).rect.width();
    // Without a main region there is nothing to share; keep the whole width for the analysis.
    layout->videoViewWidth = w <= 0 ? 1.0 : 1.0 - static_cast<double>(size + margin()) / w;
}

bool borderSetup(BrisantoGraphView* view, int border, BorderSetup& setup)
{
    static ResizeAmbitusViewHeightInfo ambitusHeight;
    static ResizeAmbitusViewWidthInfo ambitusWidth;
    static ResizeWaveViewHeightXTimeYFreqInfo waveHeight;
    static ResizeTimeRulerHeightInfo rulerHeight;
    static ResizeSecondarySpectrumWidthInfo spectrumWidth;
    static ResizeSecondarySpectrumWidthHorzInfo spectrumWidthHorz;
    static ResizeSecondarySpectrumHeightInfo spectrumHeight;
    static ResizeAuxPanelWidthInfo auxWidth;
    switch (border) {
    case 4: setup = {4, 1, true, true, 4, &ambitusHeight}; return true;
    case 5: setup = {5, 1, false, false, 5, &ambitusWidth}; return true;
    case 6: setup = {6, 21, false, true, 4, &waveHeight}; return true;
    case 7: {
        bool bottom = false;
        FileSession* session = view->session();
        const int placement = session ? session->layoutValue() : 0;
        if (placement == 1)
            bottom = false;
        else if (placement == 2)
            bottom = true;
        else
            bottom = session ? !session->options().windowLayout.timeRulerOnTop : true;
        setup = {7, 18, bottom, true, 4, &rulerHeight};
        return true;
    }
    case 8: setup = {8, 13, true, false, 5, &spectrumWidth}; return true;
    case 9: setup = {9, 39, false, false, 5, &spectrumWidthHorz}; return true;
    case 10: setup = {10, 13, false, true, 4, &spectrumHeight}; return true;
    case 11: setup = {11, 20, true, false, 5, &auxWidth}; return true;
    default: return false;
    }
}

// ---- BrisantoGraphViewState

OpenGLChildWindow* BrisantoGraphViewState::paneAt(const QPoint& point, int& paneId) const
{
    paneId = -1;
    const int border = view->layoutTree().hitTest(point.x(), point.y(), paneId);
    if (border >= 0 || paneId < 0)
        return nullptr;
    MultiOpenGLWindow* host = view->paneHost();
    return host ? host->findPane(paneId) : nullptr;
}

bool BrisantoGraphViewState::deliverTranslated(OpenGLChildWindow* pane, QEvent* event, const QPoint& offset)
{
    if (!pane || !event)
        return false;
    if (isMouseEvent(event)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF local = mouse->position() - QPointF(offset);
        QMouseEvent translated(mouse->type(), local, mouse->globalPosition(), mouse->button(), mouse->buttons(),
                               mouse->modifiers(), QPointingDevice::primaryPointingDevice());
        translated.setAccepted(false);
        const bool handled = QCoreApplication::sendEvent(pane, &translated);
        mouse->setAccepted(translated.isAccepted());
        return handled;
    }
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint rounded(roundAway(wheel->position().x()), roundAway(wheel->position().y()));
        QWheelEvent translated(QPointF(rounded - offset), wheel->globalPosition(), wheel->pixelDelta(),
                               wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(),
                               wheel->inverted(), wheel->source());
        return QCoreApplication::sendEvent(pane, &translated);
    }
    return QCoreApplication::sendEvent(pane, event);
}

// ---- TQVWaitState

bool TQVWaitState::leftButtonPressed(int modifiers, const QPoint& point)
{
    (void)modifiers;
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    int paneId = -1;
    const int border = view->layoutTree().hitTest(point.x(), point.y(), paneId);
    BorderSetup setup{};
    if (borderSetup(view, border, setup)) {
        if (auto* resize = dynamic_cast<BrisantoGraphViewState*>(controller->stateAt(StateId::ResizeGeneric)))
            resize->setupResize(setup.border, setup.splitId, setup.fromFarEdge, setup.info);
        controller->setState(StateId::ResizeGeneric);
        return true;
    }
    MultiOpenGLWindow* host = view->paneHost();
    OpenGLChildWindow* pane = paneId >= 0 && host ? host->findPane(paneId) : nullptr;
    QEvent* event = controller->currentEvent();
    if (!pane || !event || !isMouseEvent(event))
        return false;
    view->setMouseHandlerPane(pane);
    controller->setState(StateId::DeferToChildView);
    if (MultiOpenGLMdiParentWindow* window = host->parentWindow)
        window->mouseGrabber = host;
    const GridRect& r = view->layoutTree().item(paneId).rect;
    return deliverTranslated(pane, event, QPoint(r.left, r.top));
}

bool TQVWaitState::mouseMoved(int modifiers, const QPoint& point)
{
    (void)modifiers;
    int paneId = -1;
    const int border = view->layoutTree().hitTest(point.x(), point.y(), paneId);
    if (border >= 4 && border <= 11) {
        CursorManager::setCursor(border == 5 || border == 8 || border == 9 || border == 11 ? 5 : 4);
        return true;
    }
    if (paneId < 0)
        return false;
    MultiOpenGLWindow* host = view->paneHost();
    OpenGLChildWindow* pane = host ? host->findPane(paneId) : nullptr;
    if (hoveredPane && hoveredPane != pane) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(hoveredPane.data(), &leave);
    }
    hoveredPane = pane;
    QEvent* event = controller->currentEvent();
    if (pane && event && isMouseEvent(event)) {
        const GridRect& r = view->layoutTree().item(paneId).rect;
        auto* mouse = static_cast<QMouseEvent*>(event);
        deliverTranslated(pane, event, QPoint(r.left, r.top));
        if (!mouse->isAccepted())
            CursorManager::setCursor(0);
    }
    return false;
}

bool TQVWaitState::mouseLeft(QObject* watched, QEvent* event)
{
    (void)watched, (void)event;
    if (hoveredPane) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(hoveredPane.data(), &leave);
    }
    return false;
}

bool TQVWaitState::wheelTurned(int modifiers, int delta, const QPoint& point)
{
    (void)modifiers, (void)delta;
    int paneId = -1;
    OpenGLChildWindow* pane = paneAt(point, paneId);
    QEvent* event = controller->currentEvent();
    if (!pane || !event || event->type() != QEvent::Wheel)
        return false;
    const GridRect& r = view->layoutTree().item(paneId).rect;
    return deliverTranslated(pane, event, QPoint(r.left, r.top));
}

bool TQVWaitState::filterEvent(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint position = mouse->position().toPoint();
        int paneId = -1;
        OpenGLChildWindow* pane = paneAt(position, paneId);
        if (!pane)
            return false;
        QContextMenuEvent menu(QContextMenuEvent::Mouse, position, mouse->globalPosition().toPoint(), mouse->modifiers());
        return QCoreApplication::sendEvent(pane, &menu);
    }
    if (event->type() == QEvent::ContextMenu) {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        int paneId = -1;
        OpenGLChildWindow* pane = paneAt(menu->pos(), paneId);
        return pane ? QCoreApplication::sendEvent(pane, event) : false;
    }
    return false;
}

// ---- DeferToChildView

void DeferToChildView::exit(int nextIndex)
{
    (void)nextIndex;
    if (MultiOpenGLMdiParentWindow* window = glWindowOf(view))
        window->mouseGrabber.clear();
    target.clear();
}

bool DeferToChildView::filterEvent(QEvent* event)
{
    if (!target)
        return false;
    if (!isMouseEvent(event))
        return QCoreApplication::sendEvent(target.data(), event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    const bool result = deliverTranslated(target.data(), event, offset);
    if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
        const QPointF position = mouse->position();
        controller->setState(StateId::Wait);
        FileSession* session = view->session();
        if (session && session->layoutRect().contains(position.toPoint())) {
            QMouseEvent move(QEvent::MouseMove, position, mouse->globalPosition(), Qt::NoButton, Qt::NoButton,
                             mouse->modifiers(), QPointingDevice::primaryPointingDevice());
            view->handleEvent(&move);
        } else {
            CursorManager::setCursor(0);
        }
    }
    return result;
}

// ---- ResizeGeneric

ResizeGeneric::ResizeGeneric(BrisantoGraphView* view) : BrisantoGraphViewState(view)
{
}

void ResizeGeneric::setupResize(int border, int splitId, bool fromFarEdge, StateInfo* newInfo)
{
    view->layoutTree().borderRegion(border, splitId, region, horizontalLine);
    fromNearEdge = !fromFarEdge;
    info = newInfo;
}

void ResizeGeneric::enter()
{
    if (MultiOpenGLMdiParentWindow* window = glWindowOf(view))
        window->setMouseGrabEnabled(true);
    CursorManager::setCursor(horizontalLine ? 4 : 5);
    changed = false;
    scratchTree = view->layoutTree();
    if (FileSession* session = view->session())
        layout = session->options().windowLayout;
}

void ResizeGeneric::exit(int nextIndex)
{
    (void)nextIndex;
    view->showResizeBand(QRectF());
    if (MultiOpenGLMdiParentWindow* window = glWindowOf(view))
        window->setMouseGrabEnabled(false);
    if (changed) {
        FileSession* session = view->session();
        if (session) {
            session->options().windowLayout = layout;
            if (AppEngine* engine = session->appEngine())
                engine->requestUpdate(EngineUpdateLevel::Layout, false);
        }
    }
}

bool ResizeGeneric::leftButtonReleased(int modifiers, const QPoint& point)
{
    (void)modifiers, (void)point;
    controller->setState(StateId::Wait);
    return true;
}

bool ResizeGeneric::mouseMoved(int modifiers, const QPoint& point)
{
    (void)modifiers;
    if (!info)
        return true;
    QRectF band(QPointF(region.left, region.top), QPointF(region.right, region.bottom));
    const int t = static_cast<int>(2 * ScreenScale::pixelScale());
    int size = 0;
    int line = 0;
    if (horizontalLine) {
        if (fromNearEdge) {
            size = info->clampSize(view, point.y() - region.top);
            line = region.top + size;
        } else {
            size = info->clampSize(view, region.bottom - point.y());
            line = region.bottom - size;
        }
        band.setTop(line - t);
        band.setBottom(line + t);
    } else {
        if (fromNearEdge) {
            size = info->clampSize(view, point.x() - region.left);
            line = region.left + size;
        } else {
            size = info->clampSize(view, region.right - point.x());
            line = region.right - size;
        }
        band.setLeft(line - t);
        band.setRight(line + t);
    }
    if (size >= 0) {
        Options::WindowLayout candidate = layout;
        info->apply(&scratchTree, &candidate, size);
        view->computeLayout(&candidate, &scratchTree);
        const GridRect& primary = scratchTree.item(0).rect;
        if (primary.height() > 35 && primary.width() > 35) {
            layout = candidate;
            changed = true;
        }
    }
    view->showResizeBand(band);
    return true;
}

} // namespace BrisantoGraphViewStates
