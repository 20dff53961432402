#include "views/TimeRulerTimeScale.h"

#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "engine/control/viewmodel/WaveViewModelOutput.h"
#include "foundation/ScreenScale.h"
#include "render/DocumentHost.h"

#include <cmath>
#include <cstdlib>

namespace {

int rulerScaleRound(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

TimeRulerTimeScale::TimeRulerTimeScale(render::FileSession* fileSession, MultiOpenGLWindow* host, RangedViewBase* owner,
                                       int paneId)
    : TimeScaleBase(fileSession, fileSession ? fileSession->linLogConverter(0) : nullptr, owner, host, paneId)
{
    rulerManager = fileSession ? fileSession->timeRulerEventManager() : nullptr;
    if (rulerManager)
        rulerManager->addTimeRulerListener(this);
    timeRulerChanged();
}

TimeRulerTimeScale::~TimeRulerTimeScale()
{
    if (rulerManager)
        rulerManager->removeTimeRulerListener(this);
}

void TimeRulerTimeScale::prepareScale()
{
    const WaveViewModelOutput* ruler = session ? session->timeRulerWaveModel() : nullptr;
    if (ruler) {
        extentOverride = ruler->columnCount;
        // The scale starts where the ruler's picture does: the layout leaves room for the view
        // margins, but the ruler draws from its left edge unless its margins are on.
        if (isHorizontal)
            startMargin = ruler->marginsFlag ? static_cast<int>(12.0 * ScreenScale::pixelScale()) : 0;
    }
}

void TimeRulerTimeScale::wheel(int modifiers, int delta, int pixel)
{
    // The waveform view's rule with Ctrl inverted: the plain wheel zooms the visible frames.
    if (render::AppEngine* engine = render::AppEngine::instance())
        engine->zoomTimeAtPosition(delta, isHorizontal ? pixel - startMargin : pixel, mapping.toValue(pixel),
                                   (modifiers & Qt::ControlModifier) == 0);
}

void TimeRulerTimeScale::shiftShownRange(int g)
{
    TimeRangeModel* range = session ? session->timeRangeModel() : nullptr;
    if (!range || g == 0)
        return;
    range->setRange(FrameRange(range->range.start + g, range->range.end + g));
    invalidate();
    if (render::AppEngine* engine = render::AppEngine::instance())
        engine->updateViews();
}

void TimeRulerTimeScale::dragTo(int, double anchorFrame, int pixel)
{
    const WaveViewModelOutput* ruler = session ? session->timeRulerWaveModel() : nullptr;
    if (!ruler || ruler->secondsPerFrame == 0.0)
        return;
    const double frame = std::round(mapping.toValue(pixel) / ruler->secondsPerFrame);
    shiftShownRange(rulerScaleRound(anchorFrame - frame));
}

void TimeRulerTimeScale::autoScroll(int step)
{
    const WaveViewModelOutput* ruler = session ? session->timeRulerWaveModel() : nullptr;
    const TimeRangeModel* range = session ? session->timeRangeModel() : nullptr;
    const FreqViewModelInput* input = session ? session->freqViewModelInput() : nullptr;
    if (!ruler || !range || ruler->secondsPerFrame == 0.0)
        return;
    int e = std::abs(step);
    if (e >= 16 && e < 100)
        e = 15;
    const double signedDepth = step < 0 ? -e : e;
    const int f = rulerScaleRound(signedDepth * mapping.valuesPerPixel / ruler->secondsPerFrame) / 2;
    const int fileLength = input ? input->fileLength : range->range.end;
    if (range->range.end < fileLength || f <= 0)
        shiftShownRange(f);
}

void TimeRulerTimeScale::timeRulerChanged()
{
    if (const WaveViewModelOutput* ruler = session ? session->timeRulerWaveModel() : nullptr) {
        const double k = ruler->framesPerColumn;
        const double s = ruler->secondsPerFrame;
        const double start = std::round(ruler->currentRange.start * k) * s;
        const double end = std::round(ruler->currentRange.end * k) * s;
        const bool sameRange = start == valueMin && end == valueMax;
        valueMin = start;
        valueMax = end;
        // The ruler changes at every step of playback, its box following the view mostly within
        // the same pixels of a long scale: the picture (text and all) is painted again only when
        // its range or the box's edges move.
        if (sameRange && imageValid && bandPixels(ruler->selection, s) == paintedBand)
            return;
    }
    invalidateOwnImage();
}

void TimeRulerTimeScale::timeRulerAdjusted()
{
    timeRulerChanged();
}

void TimeRulerTimeScale::timeRulerPositionChanged(double)
{
    playbackCursorChanged();
}
