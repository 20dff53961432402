#include "views/WaveView.h"

#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "engine/control/viewmodel/WaveViewModelOutput.h"
#include "options/AnalyzerDisplayMode.h"
#include "render/DocumentHost.h"
#include "views/states/WaveViewStates.h"

#include <cmath>

namespace WaveViewDetail {

constexpr WaveViewBase::ColourEntries kColours{28, 27, 72, 24, 30};

} // namespace WaveViewDetail

WaveView::WaveView(render::FileSession* fileSession, MultiOpenGLWindow* host, int paneId)
    : WaveViewBase(fileSession, fileSession ? fileSession->timeRulerWaveModel() : nullptr,
                   fileSession ? fileSession->waveViewRange() : nullptr,
                   fileSession ? fileSession->waveViewModelOutput() : nullptr, WaveViewDetail::kColours, host, paneId)
{
    registeredManager = fileSession ? fileSession->timeRulerEventManager() : nullptr;
    if (registeredManager)
        registeredManager->addWaveViewRangeListener(this);
    using namespace WaveViewStates;
    controller.registerState(SelectionStateId::Wait, new WaveViewWaitState(this));
    ViewStates::registerSelectionStates<WaveViewState, true>(controller, this);
    controller.setState(SelectionStateId::Wait);
    installEventFilter(&controller);
    customUIChanged();
}

WaveView::~WaveView()
{
    removeEventFilter(&controller);
    if (registeredManager)
        registeredManager->removeWaveViewRangeListener(this);
}

void WaveView::customUIChanged()
{
    WaveViewBase::customUIChanged();
    peakHover = dB && !symmetric;
}

void WaveView::onAmplitudeChanged()
{
    WaveViewBase::onAmplitudeChanged();
    peakHover = dB && !symmetric;
}

void WaveView::beginSelection(const QPoint& point, int mode)
{
    // The rest of the gesture reaches this pane.
    if (host && host->parentView)
        host->parentView->setMouseHandlerPane(this);
    controller.resetMousePosition(point);
    if (mode == 0) {
        controller.setState(SelectionStateId::EnterDragSelect);
        return;
    }
    if (mode == 1) {
        if (controller.currentState() != controller.stateAt(SelectionStateId::Wait))
            return;
        const TimeRangeModel* range = session ? session->timeRangeModel() : nullptr;
        render::AppEngine* e = engine();
        if (range && e)
            e->setSelection(FrameRange(range->cursorFrame, static_cast<int>(std::lround(frameAtPixel(point.x())))), 0, 0,
                            true);
    }
    controller.setState(SelectionStateId::ModifyDragSelect);
}

void WaveView::clearHover(int flag)
{
    (void)flag;
    if (session && session->mainView())
        session->notifyCursorListeners(this, 2, -1.0, -1, -1.0);
}

void WaveView::publishHoverValue()
{
    if (session && session->mainView())
        session->notifyCursorListeners(this, 48, 0.0, hoverRow, hoverValue);
}

bool WaveView::visibleFor(uint32_t w)
{
    if (w & 0x800000u)
        return (w & 0x10u) != 0;
    return (w & 0x10u) && (w & 0x80u) && !(w & 0x10000u) && !(w & 0x8000000u);
}

bool WaveView::visibilityRule() const
{
    return visibleFor(viewOptions().windowLayout.windowVisibility);
}

bool WaveView::isInteractive() const
{
    const FreqViewModelInput* in = input();
    return !in || !in->displayMode || in->displayMode->allowsTimeSelection();
}

void WaveView::waveViewRangeChanged(double startSeconds, double endSeconds)
{
    // Playback reports the range at every step; while it stays the same only this strip (its
    // cursor) changes.
    timeRange = {startSeconds, endSeconds};
    if (output && rangeRecord) {
        output->update(*rangeRecord, -1);
        output->computeColumns();
    }
    // Only this strip follows the range (its scale listens for itself).
    invalidateOwnArea();
}

void WaveView::waveViewRangeAdjusted()
{
    // The same range with its cursor moved: only this strip's own picture changes.
    invalidateOwnArea();
}

void WaveView::waveViewPositionChanged(double seconds, int sample)
{
    (void)sample;
    const int column = seconds < 0.0 ? -1 : static_cast<int>(std::lround(secondsMapping.toPixel(seconds)));
    setHoverAt(column, seconds >= 0.0, hoverRow, false);
    // The hover line lies inside this strip.
    invalidateOwnArea();
}

void WaveView::cursorChanged(int flags, double level)
{
    if (flags & 0x2)
        hideHover();
    if (flags & 0x10) {
        hoverRow = static_cast<int>(std::lround(rowOfValue(level)));
        invalidate();
    }
}

WaveViewTimeScale::WaveViewTimeScale(render::FileSession* fileSession, MultiOpenGLWindow* host, RangedViewBase* owner,
                                     int paneId)
    : TimeScaleBase(fileSession, fileSession ? fileSession->linLogConverter(0) : nullptr, owner, host, paneId)
{
    registeredManager = fileSession ? fileSession->timeRulerEventManager() : nullptr;
    if (registeredManager)
        registeredManager->addWaveViewRangeListener(this);
    readRange();
}

WaveViewTimeScale::~WaveViewTimeScale()
{
    if (registeredManager)
        registeredManager->removeWaveViewRangeListener(this);
}

void WaveViewTimeScale::readRange()
{
    const WaveViewModelOutput* out = session ? session->waveViewModelOutput() : nullptr;
    if (!out)
        return;
    const double k = out->framesPerColumn;
    const double s = out->secondsPerFrame;
    valueMin = std::round(out->currentRange.start * k) * s;
    valueMax = std::round(out->currentRange.end * k) * s;
    extentOverride = out->columnCount;
}

void WaveViewTimeScale::resized(int width, int height)
{
    TimeScaleBase::resized(width, height);
    if (TimeRangeModel* range = session ? session->waveViewRange() : nullptr)
        range->setVisibleWidth(width, range->marginsFlag, range->wholeFramesFlag);
}

void WaveViewTimeScale::prepareScale()
{
    if (const WaveViewModelOutput* out = session ? session->waveViewModelOutput() : nullptr)
        extentOverride = out->columnCount;
}

void WaveViewTimeScale::waveViewRangeChanged(double startSeconds, double endSeconds)
{
    const bool sameRange = valueMin == startSeconds && valueMax == endSeconds;
    valueMin = startSeconds;
    valueMax = endSeconds;
    if (const WaveViewModelOutput* out = session ? session->waveViewModelOutput() : nullptr)
        extentOverride = out->columnCount;
    if (sameRange)
        invalidateOwnArea();
    else
        invalidateOwnImage();
}

void WaveViewTimeScale::waveViewRangeAdjusted()
{
    // The range read again may differ: the labels are part of the scale's picture.
    readRange();
    invalidateOwnImage();
}

void WaveViewTimeScale::waveViewPositionChanged(double, int)
{
    playbackCursorChanged();
}
