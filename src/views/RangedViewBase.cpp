#include "views/RangedViewBase.h"

#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "engine/control/viewmodel/WaveViewModelOutput.h"
#include "foundation/ScreenScale.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ColorTable.h"
#include "render/DocumentHost.h"
#include "render/LineSink.h"

#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace {

int rangedRound(double value)
{
    return static_cast<int>(std::lround(value));
}

std::uint32_t opaqueColour(int entry)
{
    return ColorTable::color(entry) | 0xff000000u;
}

} // namespace

void RangedViewTolerances::recompute(double s)
{
    edgeTolerance = rangedRound(4.0 * s);
    narrowRangeLimit = rangedRound(12.0 * s);
    rangeHandleWidth = rangedRound(6.0 * s);
}

void RangedViewTolerances::recompute()
{
    ScreenScale& scale = ScreenScale::instance();
    const double factor = scale.factorX();
    recompute(factor * ScreenScale::devicePixelRatio());
}

const Options::BrisantoGraphOptions& viewOptions()
{
    if (render::AppEngine* engine = render::AppEngine::instance())
        if (const Options::BrisantoGraphOptions* options = engine->options())
            return *options;
    static const Options::BrisantoGraphOptions defaults;
    return defaults;
}

RangedViewBase::RangedViewBase(render::FileSession* fileSession, MultiOpenGLWindow* host, int paneId)
    : OpenGLChildWindow(host, paneId)
    , session(fileSession)
{
}

RangedViewBase::~RangedViewBase() = default;

FreqViewModelInput* RangedViewBase::input() const
{
    return session ? session->freqViewModelInput() : nullptr;
}

render::AppEngine* RangedViewBase::engine() const
{
    return render::AppEngine::instance();
}

bool RangedViewBase::hitsSelectionEdge(const QPoint& point) const
{
    const TimeRangeModel* range = session ? session->timeRangeModel() : nullptr;
    if (!range)
        return false;
    const FrameRange selection = range->markerPair;
    if (selection.start >= selection.end)
        return false;
    const LinearMapping m = timeMapping();
    const int c = isTimeAxisHorizontal() ? point.x() : point.y();
    const auto pixelOf = [&m](double frame) { return static_cast<int>((frame - m.centre) * m.pixelsPerValue + m.centrePixel); };
    if (std::abs(c - pixelOf(selection.start)) < RangedViewTolerances::edgeTolerance)
        return true;
    return std::abs(c - pixelOf(selection.end)) < RangedViewTolerances::edgeTolerance;
}

LinearMapping RangedViewBase::timeMapping() const
{
    const FreqViewModelInput* in = input();
    return in ? in->columnMapping : LinearMapping();
}

void RangedViewBase::hideHover()
{
    setHover(QPoint(-1, -1), true, true, true);
}

int RangedViewBase::setHoverPoint(int x, bool timeFlag, int y)
{
    (void)x;
    (void)timeFlag;
    (void)y;
    return 0;
}

void RangedViewBase::setHover(const QPoint& point, bool updateTime, bool updateValue, bool refresh)
{
    (void)refresh;
    setHoverPoint(point.x(), updateTime, updateValue ? point.y() : -1);
    if (FreqViewModelInput* in = input())
        in->invalidate(FreqViewChangeLevel::HoverMoved);
    if (updateValue)
        publishHoverValue();
    if (updateTime)
        setHoverFromPixel(point.x());
}

double RangedViewBase::frameAtPixel(double pixel) const
{
    return timeMapping().toValue(pixel);
}

int RangedViewBase::timeExtent() const
{
    return isTimeAxisHorizontal() ? geometry.width() : geometry.height();
}

int RangedViewBase::snapFrame(int pixel) const
{
    const LinearMapping m = timeMapping();
    const double d = m.toValue(pixel);
    const double g = 256.0 * std::round(d / 256.0);
    if (std::abs(rangedRound(m.toPixel(g)) - pixel) < 2)
        return static_cast<int>(g);
    return rangedRound(d);
}

void RangedViewBase::placeCursorAt(int modifiers, int t, bool animate)
{
    render::AppEngine* e = engine();
    const bool accepted = e && e->extendSelectionInState(modifiers, t, animate);
    FreqViewModelInput* in = input();
    int frame = rangedRound(frameAtPixel(t));
    if (in && frame > in->fileLength)
        frame = in->fileLength;
    if (frame < 1)
        frame = 0;
    const bool clearSelection = !viewOptions().lockSelection2 || (modifiers & Qt::ControlModifier);
    if (in) {
        const int h = in->hopSize;
        const bool outside = frame < h * in->requestedColumns.start || frame >= h * in->requestedColumns.end;
        if (outside) {
            if (animate && accepted) {
                e->animateTimeRange(-1, -1, frame, clearSelection);
                return;
            }
            in->followState = 0;
            in->lastPosition = frame;
        }
    }
    if (e) {
        e->setCursor(frame, clearSelection, true);
        e->notifySelectionDragged(true);
    }
}

double RangedViewBase::updatePlayCursorPixel(bool force, const LinearMapping* mapping)
{
    double r = -1.0;
    const TimeRangeModel* range = session ? session->timeRangeModel() : nullptr;
    const bool recording = range && range->recording;
    if (force || !recording) {
        const WaveViewModelOutput* ruler = session ? session->timeRulerWaveModel() : nullptr;
        const int p = ruler ? ruler->cursorFrame : -1;
        if (p >= 0) {
            if (mapping) {
                r = mapping->toPixel(p);
            } else if (const WaveViewModelOutput* wave = session->waveViewModelOutput()) {
                r = (p - wave->centreFrame) * wave->pixelsPerFrame + wave->centrePixel;
            }
        }
    }
    playCursorPixel = std::floor(r);
    return playCursorPixel;
}

double RangedViewBase::setPlayCursorPixel(double x)
{
    playCursorPixel = std::floor(x);
    return playCursorPixel;
}

RangedViewBase2::RangedViewBase2(render::FileSession* fileSession, MultiOpenGLWindow* host, int paneId)
    : RangedViewBase(fileSession, host, paneId)
{
    customUIChanged();
    registeredManager = fileSession ? fileSession->timeRulerEventManager() : nullptr;
    if (registeredManager)
        registeredManager->addWaveViewRangeListener(this);
}

RangedViewBase2::~RangedViewBase2()
{
    if (registeredManager)
        registeredManager->removeWaveViewRangeListener(this);
}

void RangedViewBase2::clearSessionHover()
{
    if (render::AppEngine* e = engine())
        e->clearHoverPosition();
}

LinearMapping RangedViewBase2::timeMapping() const
{
    const auto [first, end] = sampleRange();
    if (end > first && localRect.width() > 0)
        return LinearMapping::fromRanges(first, end, 0.0, localRect.width());
    return RangedViewBase::timeMapping();
}

int RangedViewBase2::setHoverPoint(int x, bool timeFlag, int y)
{
    (void)timeFlag;
    hoverX = x;
    hoverY = y;
    return x;
}

void RangedViewBase2::setHoverFromPixel(int x)
{
    FreqViewModelInput* in = input();
    if (!in)
        return;
    const double frame = x < 0 ? -1.0 : timeMapping().toValue(x);
    in->setHoverSample(static_cast<int>(frame));
    if (in->useHoverCursor)
        if (render::AppEngine* e = engine())
            e->updateViews();
}

void RangedViewBase2::startDragTimer()
{
    // The panes that scroll while a selection is dragged into a margin all tick at 25 ms.
    if (!dragTimer.isActive())
        dragTimer.start(25, this);
}

void RangedViewBase2::stopDragTimer()
{
    dragTimer.stop();
}

void RangedViewBase2::waveViewPositionChanged(double seconds, int sample)
{
    (void)seconds;
    if (sample < 0) {
        hoverX = -1;
        return;
    }
    hoverX = static_cast<std::int32_t>(std::floor(timeMapping().toPixel(sample)));
}

void RangedViewBase2::customUIChanged()
{
    timeCursorColour = opaqueColour(4);
    timeCursorWidth = ColorTable::lineWidth(4);
    playbackLineColour = opaqueColour(3);
    playbackLineWidth = ColorTable::lineWidth(3);
    selectedBackgroundColour = opaqueColour(9);
    selectionLineColour = opaqueColour(5);
    selectionLineWidth = ColorTable::lineWidth(5);
}

void RangedViewBase2::addHoverLines(LineSinkPen& pen) const
{
    pen.colour = timeCursorColour;
    pen.halfWidth = timeCursorWidth * 0.5f;
    if (hoverX >= 0)
        pen.addVerticalBar(static_cast<float>(std::floor(static_cast<double>(hoverX))));
    if (hoverY >= 0)
        pen.addHorizontalBar(static_cast<float>(hoverY));
}

void RangedViewBase2::beginSelectionWith(GuiControllerQt& controller, const QPoint& point, int mode)
{
    controller.resetMousePosition(point);
    if (mode == 0) {
        controller.setState(SelectionStateId::EnterDragSelect);
        return;
    }
    if (mode == 1) {
        if (controller.currentState() != controller.stateAt(SelectionStateId::Wait))
            return;
        selectFromCursorTo(point.x());
    }
    controller.setState(SelectionStateId::ModifyDragSelect);
}

void RangedViewBase2::selectFromCursorTo(int x)
{
    render::AppEngine* eng = render::AppEngine::instance();
    const render::FileSession* current = eng ? eng->currentFileSession() : nullptr;
    const TimeRangeModel* range = current ? current->timeRangeModel() : session ? session->timeRangeModel() : nullptr;
    const TimeRangeModel* wave = session ? session->waveViewRange() : nullptr;
    if (!eng || !range || !wave)
        return;
    const int cursor = range->cursorFrame;
    const int frame = static_cast<int>(std::lround(wave->mapping.toValue(x)));
    eng->setSelection(FrameRange(std::min(cursor, frame), std::max(cursor, frame)), 0, 0, true);
}
