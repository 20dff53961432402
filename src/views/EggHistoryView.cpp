#include "views/EggHistoryView.h"

#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/SpectrogramColumnStore.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "engine/control/viewmodel/WaveViewModelOutput.h"
#include "foundation/StringTable.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ColorTable.h"
#include "render/ContextMenuKinds.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "render/ShaderProgramCache.h"
#include "render/SmoothLine.h"
#include "widgets/CursorManager.h"

#include <QContextMenuEvent>
#include <QOpenGLFunctions>

#include <algorithm>
#include <cmath>

namespace EggHistoryViewDetail {

int roundFrame(double frame)
{
    return static_cast<int>(std::lround(frame));
}

} // namespace EggHistoryViewDetail

// ----- common part ---------------------------------------------------------------------------

EggHistoryViewBase::EggHistoryViewBase(ViewSession* s, MultiOpenGLWindow* host, int id)
    : RangedViewBase2(s, host, id)
    , viewSession(s)
{
    if (viewSession)
        viewSession->addCursorListener(this);
    EggHistoryViewStates::registerStates(controller, this);
    installEventFilter(&controller);
}

EggHistoryViewBase::~EggHistoryViewBase()
{
    if (viewSession)
        viewSession->removeCursorListener(this);
}

void EggHistoryViewBase::contextMenu(QContextMenuEvent* event)
{
    if (viewSession)
        viewSession->showContextMenu(ContextMenuEggHistory, event->pos() - geometry.topLeft(), this);
}

void EggHistoryViewBase::beginSelection(const QPoint& point, int mode)
{
    beginSelectionWith(controller, point, mode);
}

int EggHistoryViewBase::setHoverPoint(int x, bool timeFlag, int y)
{
    (void)timeFlag;
    hoverX = x;
    hoverY = y;
    const int h = localRect.height();
    hoverValue = y < 0 ? -1.0 : 1.0 - (h > 0 ? double(y) / h : 0.0);
    return x;
}

void EggHistoryViewBase::publishHoverValue()
{
    if (viewSession)
        viewSession->notifyViewRangeListeners(this, 2, hoverValue);
}

void EggHistoryViewBase::hideHover()
{
    // Every listener, this pane included, drops its cycle marker.
    if (viewSession)
        viewSession->notifyViewRangeListeners(nullptr, 2, -1.0);
}

std::pair<int, int> EggHistoryViewBase::sampleRange() const
{
    const FreqViewModelInput* in = viewSession ? viewSession->eggHistoryInput() : nullptr;
    if (!in)
        return {0, 0};
    return {in->shownColumns.start * in->hopSize, in->shownColumns.end * in->hopSize};
}

void EggHistoryViewBase::waveViewRangeChanged(double, double)
{
    // The play line and the selection follow the waveform view's range; the history's own
    // columns come with their update (both panes are listeners: the drawing pane draws into the
    // secondary one as well, so each asks for its own area).
    invalidateOwnArea();
}

void EggHistoryViewBase::waveViewRangeAdjusted()
{
    invalidateOwnArea();
}

void EggHistoryViewBase::eggCycleCursorChanged(double value)
{
    hoverValue = value;
    hoverY = static_cast<int>(localRect.height() * (1.0 - value));
    // The cycle marker is this pane's own.
    invalidateOwnArea();
}

// ----- the drawing pane ----------------------------------------------------------------------

EggHistoryView::EggHistoryView(ViewSession* s, MultiOpenGLWindow* host, int id)
    : EggHistoryViewBase(s, host, id)
    , inSecondPosition(id == 59)
{
    readColours();
    if (TimeRulerEventManager* events = s ? s->timeRulerEvents() : nullptr)
        events->addEggHistoryListener(this);
    // New columns change this pane alone.
    connect(this, &EggHistoryView::updatedEggHistoryTexture, this, [this](FrameRange) { invalidateOwnArea(); });
}

EggHistoryView::~EggHistoryView()
{
    if (TimeRulerEventManager* events = viewSession ? viewSession->timeRulerEvents() : nullptr)
        events->removeEggHistoryListener(this);
}

void EggHistoryView::eggHistoryRangeComputed(const FrameRange& samples)
{
    // The update thread: only signal; the queued connection repaints on the GUI thread.
    emit updatedEggHistoryTexture(samples);
}

void EggHistoryView::readColours()
{
    const auto opaque = [](int entry) { return ColorTable::color(entry) | 0xff000000u; };
    background = opaque(99);
    cqColour = opaque(100);
    cqWidth = ColorTable::lineWidth(100);
    minimumColour = opaque(101);
    minimumWidth = ColorTable::lineWidth(101);
    maximumColour = opaque(102);
    maximumWidth = ColorTable::lineWidth(102);
}

void EggHistoryView::customUIChanged()
{
    RangedViewBase2::customUIChanged();
    readColours();
    wavegram.customUIChanged();
    invalidate();
}

bool EggHistoryView::backgroundColor(uint32_t& colour) const
{
    colour = background;
    return true;
}

void EggHistoryView::resized(int w, int h)
{
    sink.setViewportSize(std::max(w, 1), std::max(h, 1));
    if (program)
        program->setViewport(std::max(w, 1), std::max(h, 1), 1.0);
    wavegram.resized();
}

void EggHistoryView::initialiseGL(ShaderProgramCache& cache)
{
    sink.initialize(cache);
    program = std::make_unique<SmoothLineProgram>(&cache, false, false);
    program->initialize();
    wavegram.initWavegramGL(cache, hardwareShadingEnabled(Options::BrisantoGraphOptions::current().analyzerDisplayType()));
    readColours();
    resized(localRect.width(), localRect.height());
    initialised = true;
}

void EggHistoryView::buildCurve(const SpectrogramColumnStore& store, int index, int paneWidth,
                                std::vector<QPointF>& points, std::vector<int>& starts)
{
    points.clear();
    starts.clear();
    const AcceptedRing& ring = store.acceptedRing;
    const int stride = store.peakCount;
    if (ring.ringLength <= 0 || stride <= index || paneWidth <= 0)
        return;
    const int shown = ring.range.end - ring.range.start;
    bool open = false;
    for (int i = 0; i < shown; ++i) {
        int row = ring.ringOffset + i;
        if (row >= ring.ringLength)
            row -= ring.ringLength;
        const size_t at = size_t(index) + size_t(stride) * size_t(row);
        if (at >= store.peakImage.size())
            break;
        const float value = store.peakImage[at];
        if (value == 0.0f) {
            open = false;
            continue;
        }
        if (!open)
            starts.push_back(int(points.size()));
        open = true;
        points.emplace_back(i * 2.0 / paneWidth - 1.0, value);
    }
}

void EggHistoryView::drawCurves()
{
    SpectrogramColumnStore* store = viewSession ? viewSession->eggHistoryStore() : nullptr;
    if (!store || !program || store->acceptedRing.ringLength <= 0)
        return;
    const Options::EggDisplaySettings& display = Options::BrisantoGraphOptions::current().eggDisplay;
    struct Curve
    {
        int index;
        bool shown;
        uint32_t colour;
        float width;
    };
    const Curve curves[3] = {{3, display.eggHistoryShowMin, minimumColour, minimumWidth},
                             {2, display.eggHistoryShowMax, maximumColour, maximumWidth},
                             {1, display.eggHistoryShowCQ, cqColour, cqWidth}};
    const int w = std::max(localRect.width(), 1);
    for (const Curve& c : curves) {
        if (!c.shown)
            continue;
        buildCurve(*store, c.index, w, curvePoints_, curveStarts_);
        if (curvePoints_.empty())
            continue;
        SmoothLineDrawingContext dc(*program, 2 * store->acceptedRing.ringLength, true);
        if (!program->initialised)
            return;
        QMatrix4x4 matrix;
        matrix.translate(float(columnShift * 2.0 / w), 0.0f, 0.0f);
        if (c.index == 1) {
            // The contact quotient from 0 at the bottom edge to 1 at 0.98 of the height.
            matrix.translate(0.0f, -1.0f, 0.0f);
            matrix.scale(1.0f, 1.98f, 1.0f);
        }
        program->setMatrix(matrix);
        program->setColor(c.colour);
        program->setLineWidth(c.width);
        size_t next = 0;
        for (size_t i = 0; i < curvePoints_.size(); ++i) {
            const bool starts = next < curveStarts_.size() && curveStarts_[next] == int(i);
            if (starts)
                ++next;
            dc.addPoint(curvePoints_[i].x(), curvePoints_[i].y(), starts);
        }
        dc.draw();
    }
}

void EggHistoryView::drawLines()
{
    const TimeRangeModel* range = session ? session->timeRangeModel() : nullptr;
    const FrameRange selection = range ? range->markerPair : FrameRange();
    // Selection and play line on this pane's own time axis.
    const LinearMapping m = timeMapping();
    const double play = updatePlayCursorPixel(false, &m);
    if (selection.start >= selection.end && play < 0.0)
        return;
    sink.clear();
    LineSinkPen hover{&sink, timeCursorColour, timeCursorWidth / 2.0f};
    addHoverLines(hover);
    if (selection.start < selection.end) {
        LineSinkPen edges{&sink, selectionLineColour, selectionLineWidth / 2.0f};
        edges.addVerticalBar(float(m.toPixel(selection.start)));
        edges.addVerticalBar(float(m.toPixel(selection.end)));
    }
    if (play >= 0.0)
        LineSinkPen{&sink, playbackLineColour, playbackLineWidth / 2.0f}.addVerticalBar(float(play));
    if (sink.indices().empty())
        return;
    sink.bind(false);
    sink.upload();
    glFunctions()->glDrawElements(GL_TRIANGLES, int(sink.indices().size()), GL_UNSIGNED_SHORT, nullptr);
    sink.release();
}

QString EggHistoryView::missingEggText(bool monoRecording)
{
    if (monoRecording)
        return tr("EGG needs a stereo recording with the EGG on the right channel; this recording is mono.");
    return uiString(215);
}

void EggHistoryView::paintGL()
{
    if (!initialised) {
        if (!guardedHost || !guardedHost->parentWindow)
            return;
        initialiseGL(guardedHost->parentWindow->programCache);
    }
    if (viewSession && viewSession->lacksEggChannel()) {
        addText(2, QPoint(0, 0), missingEggText(viewSession->isMonoRecording()), true);
        return;
    }
    SpectrogramColumnStore* store = viewSession ? viewSession->eggHistoryStore() : nullptr;
    const FreqViewModelInput* in = viewSession ? viewSession->eggHistoryInput() : nullptr;
    if (!store)
        return;
    SpectrogramFrame& frame = store->takeForDisplay();
    columnShift = 0;
    if (in && (in->shownColumns.end - in->shownColumns.start) * in->hopSize
                  == (frame.currentRange.end - frame.currentRange.start) * frame.framesPerColumn)
        columnShift = frame.currentRange.start - in->shownColumns.start;

    EggWavegram::PaintInputs inputs;
    inputs.display = &Options::BrisantoGraphOptions::current().eggDisplay;
    inputs.hardwareShadingOption = hardwareShadingEnabled(Options::BrisantoGraphOptions::current().analyzerDisplayType());
    inputs.soundFrames = viewSession->soundFrames();
    inputs.paneWidth = localRect.width();
    inputs.columnShift = columnShift;
    inputs.inSecondPosition = inSecondPosition;
    if (secondaryView)
        inputs.viewportToSecondary = [this] { secondaryView->applyViewport(); };
    wavegram.paintWavegram(frame, *store, inputs);
    store->gatherPeaks(frame);
    drawCurves();
    store->releaseDisplayed();
    drawLines();
    if (secondaryView) {
        applyViewport();
        drawCurves();
        drawLines();
    }
}

// ----- states --------------------------------------------------------------------------------

namespace EggHistoryViewStates {

void registerStates(GuiControllerQt& controller, RangedViewBase2* pane)
{
    controller.registerState(SelectionStateId::Wait, new EggHistoryViewWaitState(pane));
    ViewStates::registerSelectionStates<EggHistoryViewState, true>(controller, pane);
    controller.setState(SelectionStateId::Wait);
}

bool EggHistoryViewWaitState::leftButtonPressed(int modifiers, const QPoint& p)
{
    if (modifiers & Qt::ShiftModifier) {
        render::AppEngine* engine = render::AppEngine::instance();
        const render::FileSession* current = engine ? engine->currentFileSession() : nullptr;
        const TimeRangeModel* range = current ? current->timeRangeModel() : view->session->timeRangeModel();
        if (engine && range) {
            const int cursor = range->cursorFrame;
            const int frame = EggHistoryViewDetail::roundFrame(view->frameAtPixel(p.x()));
            engine->setSelection(FrameRange(std::min(cursor, frame), std::max(cursor, frame)), 0, 0, true);
        }
        controller->setState(SelectionStateId::ModifyDragSelect);
        return true;
    }
    if (view->hitsSelectionEdge(p)) {
        controller->setState(SelectionStateId::ModifyDragSelect);
        CursorManager::setCursor(5);
        return true;
    }
    controller->setState((!viewOptions().lockSelection2 || (modifiers & Qt::ControlModifier))
                             ? SelectionStateId::EnterDragSelect
                             : SelectionStateId::MoveCursor);
    return true;
}

bool EggHistoryViewWaitState::leftButtonReleased(int modifiers, const QPoint& p)
{
    view->placeCursorAt(modifiers, p.x(), true);
    return true;
}

bool EggHistoryViewWaitState::mouseMoved(int, const QPoint& p)
{
    if (view->hitsSelectionEdge(p)) {
        CursorManager::setCursor(5);
        view->clearSessionHover();
        view->clearHover(0);
        return true;
    }
    if (viewOptions().enableHoverCursor) {
        if (render::AppEngine* engine = render::AppEngine::instance())
            engine->setHoverFrame(-1);
        const int x = view->setHoverPoint(p.x(), true, p.y());
        view->publishHoverValue();
        view->setHoverFromPixel(x);
    }
    CursorManager::setCursor(0);
    return true;
}

bool EggHistoryViewWaitState::wheelTurned(int modifiers, int delta, const QPoint& p)
{
    const int w = view->geometry.width();
    if (p.x() < 0 || p.x() >= w - 1)
        return false;
    render::AppEngine* engine = render::AppEngine::instance();
    const WaveViewModelOutput* wave = view->session ? view->session->timeRulerWaveModel() : nullptr;
    if (!engine)
        return true;
    const auto [a, b] = view->sampleRange();
    const double s = wave ? wave->secondsPerFrame : 0.0;
    const double step = w > 0 ? (b * s - a * s) / w : 0.0;
    const double seconds = (p.x() - w / 2.0) * step + (a * s + b * s) / 2.0;
    engine->zoomTimeAtPosition(delta, p.x(), seconds, (modifiers & Qt::ControlModifier) != 0);
    return true;
}

bool EggHistoryViewWaitState::mouseLeft(QObject*, QEvent*)
{
    view->setHoverPoint(-1, false, -1);
    view->publishHoverValue();
    view->setHoverFromPixel(-1);
    return true;
}

} // namespace EggHistoryViewStates
