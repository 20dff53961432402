/*
 * Paints a time axis with the selection band and a play line, and turns drags, auto-scroll, wheel
 * turns and hovering on it into changes of the session's visible range and hover position. Drags
 * and auto-scroll both end in shiftVisibleRange, which writes the range to the frequency-view
 * input model, reads it back and marks the picture stale. paintBitmap then first tries to reuse
 * the old picture by moving its pixels, and paints it whole when the layout, band or image no
 * longer fits. Positions on the axis are in seconds, while scroll distances are in samples. The
 * play line is placed after the picture, since it needs the picture's mapping.
 */
#include "views/TimeScaleBase.h"

#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/WaveViewModelOutput.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "foundation/FrameNumberFormatter.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "render/DocumentHost.h"
#include "render/LineSink.h"
#include "views/RangedViewBase.h"
#include "widgets/CursorManager.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

// Shared by paintBackground and pictureKey, so a change of this colour also stops the old picture
// from being reused.
constexpr int SelectedScaleBackgroundEntry = 69;

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int timeScaleRound(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

TimeScaleBase::TimeScaleBase(render::FileSession* fileSession, const LinLogConverter* converter,
                             RangedViewBase* view, MultiOpenGLWindow* host, int paneId)
    : ScaleWindow(fileSession, converter, fileSession ? fileSession->timeFormat() : nullptr, ScaleStateId::TimeWait, host, paneId)
{
    // The manager is kept in a member so that the destructor unregisters from the same object that
    // was registered with here.
    registeredManager = fileSession ? fileSession->timeRulerEventManager() : nullptr;
    if (registeredManager)
        registeredManager->addPlaybackCursorListener(this);
    verticalFormatFlag = true;
    horizontalFormatFlag = true;
    painter.titleIndex = 1;
    painter.timeline = true;
    waitState = new ScaleWindowStates::FreqViewTimeScaleWaitState(this, view);
    // A refused state is deleted here and the pointer cleared, which controlledView relies on. An
    // accepted one is left to the controller; nothing in this class deletes it, not even the
    // destructor.
    if (!controller.registerState(ScaleStateId::TimeWait, waitState)) {
        delete waitState;
        waitState = nullptr;
    }
    controller.setState(ScaleStateId::TimeWait);
    customUIChanged();
}

TimeScaleBase::~TimeScaleBase()
{
    if (registeredManager)
        registeredManager->removePlaybackCursorListener(this);
}

// Null when the wait state could not be registered, or when it holds no view.
RangedViewBase* TimeScaleBase::controlledView() const
{
    return waitState ? waitState->view.data() : nullptr;
}

// Two nulls compare equal: asking about a null view answers true while no view is controlled.
bool TimeScaleBase::isControlling(const RangedViewBase* view) const
{
    return controlledView() == view;
}

void TimeScaleBase::customUIChanged()
{
    playLinePen = QPen(tableQColor(3), ColorTable::lineWidth(3));
    ScaleWindow::customUIChanged();
    // Colours, pens or fonts may have changed, so the next stale picture is painted whole instead
    // of being shifted.
    paintedKnown = false;
}

// A negative hover time counts as no position: the record still receives the number, but its text
// stays empty. The same holds without a session or a time format.
void TimeScaleBase::fillStatus(StatusRecord& record) const
{
    record.time = hoverSeconds;
    record.timeText.clear();
    const FrameNumberFormatter* format = session ? session->timeFormat() : nullptr;
    if (hoverSeconds < 0.0 || !format)
        return;
    wchar_t buffer[256] = {};
    format->formatTo(buffer, 256, 2, hoverSeconds, true);
    record.timeText = QString::fromWCharArray(buffer);
}

void TimeScaleBase::playbackCursorChanged()
{
    placePlayLine();
}

// Copies the selection and the frame length from the ruler's model. Without a model the last
// copies stay in use.
void TimeScaleBase::refreshSelection()
{
    if (const WaveViewModelOutput* ruler = session ? session->timeRulerWaveModel() : nullptr) {
        selection = ruler->selection;
        secondsPerFrame = ruler->secondsPerFrame;
    }
}

// The point is ignored: the position comes from hoverSeconds, so notePointer has to have run for
// the current pointer position first. At 0.001 seconds per sample, a hover time of 2 seconds
// becomes sample 2000. Views are updated only when the model uses the hover cursor.
void TimeScaleBase::showCursorAt(const QPoint&)
{
    FreqViewModelInput* input = session ? session->freqViewModelInput() : nullptr;
    if (!input || input->secondsPerSample == 0.0)
        return;
    input->setHoverSample(timeScaleRound(hoverSeconds / input->secondsPerSample));
    if (input->useHoverCursor)
        if (render::AppEngine* engine = render::AppEngine::instance())
            engine->updateViews();
}

void TimeScaleBase::hideCursor()
{
    if (render::AppEngine* engine = render::AppEngine::instance())
        engine->clearHoverPosition();
}

void TimeScaleBase::notePointer(const QPoint& point)
{
    hoverSeconds = mapping.toValue(isHorizontal ? point.x() : point.y());
}

void TimeScaleBase::beginDrag()
{
    // shiftVisibleRange multiplies by secondsPerFrame, so the copy is brought up to date before
    // the drag starts to move the range.
    refreshSelection();
    if (FreqViewModelInput* input = session ? session->freqViewModelInput() : nullptr)
        input->freezeRange();
}

void TimeScaleBase::endDrag(int, const QPoint&)
{
    if (render::AppEngine* engine = render::AppEngine::instance())
        engine->scrollToCursor(session);
}

// Moves the visible range by d samples. The model counts its range in columns of hopSize samples:
// with a hop of 256, columns 10 to 20 and d = 512, the range asked for is samples 3072 to 5632.
void TimeScaleBase::shiftVisibleRange(int d, bool repaintNow)
{
    FreqViewModelInput* input = session ? session->freqViewModelInput() : nullptr;
    if (!input)
        return;
    int h = input->hopSize;
    input->setVisibleRange(FrameRange(h * input->requestedColumns.start + d, h * input->requestedColumns.end + d));
    // The hop and columns are read again because setVisibleRange may settle on other values than
    // those asked for. The cursor and the axis ends follow what the model holds now, so the scale
    // stays in step with it.
    h = input->hopSize;
    const int c0 = input->requestedColumns.start;
    const int c1 = input->requestedColumns.end;
    render::AppEngine* engine = render::AppEngine::instance();
    if (engine)
        engine->setCursorInState(h * c0, false);
    valueMin = static_cast<double>(h) * c0 * secondsPerFrame;
    valueMax = static_cast<double>(h) * c1 * secondsPerFrame;
    imageValid = false;
    invalidate();
    if (repaintNow) {
        // The picture is marked stale again after this immediate paint, so the next paintBitmap
        // call checks it once more. If nothing has changed by then, shiftPicture finds a shift of
        // 0 and keeps the image.
        paintBitmap();
        imageValid = false;
    }
    if (engine)
        engine->updateViews();
}

// Keeps the sample grabbed at the press under the pointer. If the drag began on sample 5000 and
// the pointer now stands over 5300, the range moves by -300, which brings 5000 back under it.
void TimeScaleBase::dragTo(int, double startFrame, int pixel)
{
    const FreqViewModelInput* input = session ? session->freqViewModelInput() : nullptr;
    if (!input || input->secondsPerSample == 0.0)
        return;
    const double f = std::round(mapping.toValue(pixel) / input->secondsPerSample);
    shiftVisibleRange(timeScaleRound(startFrame - f), true);
}

// Turns a signed step in pixels into samples, then halves it. Magnitudes from 16 to 99 are cut to
// 15, while 100 and above pass unchanged. With step -20, 0.01 seconds per pixel and 0.001 seconds
// per sample: -15 * 0.01 / 0.001 = -150, halved to -75. The integer division drops the fraction,
// so a result of one sample becomes 0.
int TimeScaleBase::autoScrollFrames(int step, double valuesPerPixel, double secondsPerSample)
{
    int a = std::abs(step);
    if (a >= 16 && a <= 99)
        a = 15;
    if (step < 0)
        a = -a;
    if (secondsPerSample == 0.0)
        return 0;
    return timeScaleRound(a * valuesPerPixel / secondsPerSample) / 2;
}

void TimeScaleBase::autoScroll(int step)
{
    const FreqViewModelInput* input = session ? session->freqViewModelInput() : nullptr;
    if (!input)
        return;
    const int g = autoScrollFrames(step, mapping.valuesPerPixel, input->secondsPerSample);
    // Nothing lies beyond the end of the recording.
    if (input->hopSize * input->requestedColumns.end >= input->fileLength && g >= 1)
        return;
    shiftVisibleRange(g, false);
}

// The engine gets the pixel counted from the end of the start margin on a horizontal scale, but
// the time is looked up with the full pixel, because the mapping already works in the scale's own
// coordinates.
void TimeScaleBase::wheel(int modifiers, int delta, int pixel)
{
    if (render::AppEngine* engine = render::AppEngine::instance())
        engine->zoomTimeAtPosition(delta, isHorizontal ? pixel - startMargin : pixel, mapping.toValue(pixel),
                                   (modifiers & Qt::ControlModifier) != 0);
}

// Ignores its argument and measures at the controller's anchor position. The answer is a whole
// sample number, not seconds, in the unit dragTo takes as its start. Without a usable sample
// length it is 0.
double TimeScaleBase::valueAt(const QPoint&)
{
    const FreqViewModelInput* input = session ? session->freqViewModelInput() : nullptr;
    if (!input || input->secondsPerSample == 0.0)
        return 0.0;
    const QPoint anchor = controller.anchorPosition();
    const double t = mapping.toValue(isHorizontal ? anchor.x() : anchor.y());
    return std::round(t / input->secondsPerSample);
}

TimeScaleBase::BandPixels TimeScaleBase::bandPixels(const FrameRange& band, double bandSecondsPerFrame) const
{
    return bandPixelsOn(mapping, band, bandSecondsPerFrame);
}

TimeScaleBase::BandPixels TimeScaleBase::bandPixelsOn(const LinearMapping& map, const FrameRange& band,
                                                      double bandSecondsPerFrame) const
{
    BandPixels pixels;
    pixels.shown = bandSecondsPerFrame != 0.0 && band.start < band.end && map.valueSpan > 0.0;
    // Ties go up whatever the range's rounding noise, as the ticks' do: a band scrolled by whole
    // pixels moves by exactly as many.
    const auto pixelOf = [&map](double seconds) { return static_cast<int>(std::floor(map.toPixel(seconds) + 0.5 + 1e-4)); };
    if (pixels.shown) {
        pixels.start = pixelOf(band.start * bandSecondsPerFrame);
        pixels.end = pixelOf(band.end * bandSecondsPerFrame);
    }
    return pixels;
}

// Fills the scale and draws the selection band over it. The answer is false when the cursor's
// pixel falls exactly on an edge of a shown band, and true otherwise.
bool TimeScaleBase::paintBackground(QPainter& p)
{
    refreshSelection();
    p.fillRect(localRect, tableQColor(68));
    bool answer = true;
    paintedBand = bandPixels(selection, secondsPerFrame);
    const bool band = paintedBand.shown;
    const int x0 = paintedBand.start;
    const int x1 = paintedBand.end;
    if (band && (cursorPixel == x0 || cursorPixel == x1))
        answer = false;
    const QColor selectedBackground = tableQColor(SelectedScaleBackgroundEntry);
    if (isHorizontal) {
        const int h = geometry.height();
        if (band) {
            // QRect built from two points includes both corners, hence the -1. A band from 20 to
            // 50 fills columns 20 to 49, and the edge lines then stand on 20 and 50. The fill and
            // the lines stay out of the start margin.
            if (x0 < x1 && startMargin < x1)
                p.fillRect(QRect(QPoint(std::max(x0, startMargin), 0), QPoint(x1 - 1, h - 1)), selectedBackground);
            p.setPen(selectionPen);
            if (x0 >= startMargin)
                p.drawLine(x0, 0, x0, h - 1);
            if (x1 >= startMargin)
                p.drawLine(x1, 0, x1, h - 1);
        }
    } else {
        const int w = geometry.width();
        if (band) {
            // The band ends at the axis end; an unset length override means the pane height.
            const int axisLength = lengthOverride != 0 ? lengthOverride : geometry.height();
            const int y1 = std::min(axisLength, x1);
            if (x0 < y1)
                p.fillRect(QRect(0, x0, w, y1 - x0), selectedBackground);
            p.setPen(selectionPen);
            p.drawLine(0, x0, w - 1, x0);
            p.drawLine(0, y1, w - 1, y1);
        }
    }
    return answer;
}

void TimeScaleBase::placePlayLine()
{
    // The play line lies over the picture, drawn by the window: moving it repaints no picture.
    // Where the view marks playback itself, the line stands at the view's pixel; elsewhere (the
    // frequency views) the ruler's position is marked through this scale's mapping, in the
    // cursor's pen.
    const RangedViewBase* view = controlledView();
    // -1 means that the view marks no playback. A pixel of 0 or more selects the view's line even
    // when the option hides it: the position then stays -1 and the ruler's cursor is not used
    // instead.
    const int viewPixel = view ? timeScaleRound(view->playCursorPixel) : -1;
    int at = -1;
    const QPen* pen = &playLinePen;
    if (viewPixel >= 0) {
        if (viewOptions().showPlaybackCursor)
            at = isHorizontal && offsetPlayLine ? viewPixel + startMargin : viewPixel;
    } else if (const WaveViewModelOutput* ruler = session ? session->timeRulerWaveModel() : nullptr;
               ruler && ruler->cursorFrame >= 0 && mapping.valueSpan > 0.0) {
        at = timeScaleRound(mapping.toPixel(ruler->cursorFrame * ruler->secondsPerFrame));
        pen = &cursorPen;
    }
    QRect line;
    if (at >= 0) {
        // A pen of width 0 still gives a line one pixel wide. Wider lines are centred: width 3 at
        // pixel 100 covers 99 to 101.
        const int width = std::max(1, static_cast<int>(std::lround(pen->widthF())));
        const int first = at - width / 2;
        line = isHorizontal ? QRect(first, 0, width, geometry.height()) : QRect(0, first, geometry.width(), width);
    }
    moveLineOverPicture(line, sinkColourOfRgb(pen->color().rgb()));
}

bool TimeScaleBase::paintBitmap()
{
    // Shifting is tried only on a stale picture. When it succeeds it has already updated the key
    // and told the window what moved, so the bookkeeping below is for whole paints alone.
    const bool shifted = !imageValid && shiftPicture();
    const bool drawn = shifted || ScaleWindow::paintBitmap();
    if (drawn && !shifted) {
        painted = pictureKey();
        paintedKnown = true;
        noteWholePicture();
    }
    // After the picture, whose mapping places the line.
    placePlayLine();
    return drawn;
}

// Paints the whole scale, so the painter's limits are opened fully first. shiftPicture calls the
// base version directly to repaint its strips, which keeps them out of the whole-picture counts.
void TimeScaleBase::paintScale(QPainter& p)
{
    prepareScale();
    painter.paintFrom = std::numeric_limits<int>::min();
    painter.paintTo = std::numeric_limits<int>::max();
    ScaleWindow::paintScale(p);
    ++wholePictures;
    lastPaintedColumns = image.width();
    paintedColumns += lastPaintedColumns;
    // The key is taken once the painter is done with the image (ScaleWindow::paintBitmap).
    paintedKnown = false;
}

// Tells whether two pictures differ at most by a scroll. The start value, the band and the image
// key are left out because shiftPicture judges them separately. A cursor shown in either picture
// rules reuse out.
bool TimeScaleBase::PictureKey::sameLayout(const PictureKey& o) const
{
    // The zoom as the range's arithmetic gives it at two places of the line: equal but for noise.
    const double zoomNoise = 1e-12 * std::abs(pixelsPerValue);
    return size == o.size && first == o.first && last == o.last
           && std::abs(pixelsPerValue - o.pixelsPerValue) <= zoomNoise && tickStep == o.tickStep
           && ticksPerLabel == o.ticksPerLabel && mediumTickEvery == o.mediumTickEvery && decimals == o.decimals
           && labelMeasure == o.labelMeasure && titleLimit == o.titleLimit && titleIndex == o.titleIndex
           && shortTitle == o.shortTitle && colonStyle == o.colonStyle && !cursorShown && !o.cursorShown
           && font == o.font && std::equal(std::begin(colours), std::end(colours), std::begin(o.colours))
           && std::equal(std::begin(penWidths), std::end(penWidths), std::begin(o.penWidths));
}

// Collects what the picture's look depends on, computed from the current value range. prepareScale
// and refreshSelection need to have run before it, as they do in shiftPicture.
TimeScaleBase::PictureKey TimeScaleBase::pictureKey()
{
    PictureKey key;
    key.size = image.size();
    axisEnds(key.first, key.last);
    const LinearMapping map = LinearMapping::fromRanges(valueMin, valueMax, key.first, key.last);
    key.pixelsPerValue = map.pixelsPerValue;
    key.valueMin = valueMin;
    const AxisPainter::LinearLayout layout =
        painter.linearLayout(valueMin, valueMax, key.last - key.first, false, painter.timeMode);
    key.tickStep = layout.ticks.tickStep;
    key.ticksPerLabel = layout.ticks.ticksPerLabel;
    key.mediumTickEvery = layout.ticks.mediumTickEvery;
    key.decimals = layout.ticks.decimals;
    key.labelMeasure = layout.labelMeasure;
    key.titleLimit = painter.topTitleLimit(key.last);
    key.titleIndex = painter.titleIndex;
    key.shortTitle = painter.shortTitle;
    key.colonStyle = painter.timeFormatter && painter.timeFormatter->colonStyle;
    key.cursorShown = cursorPixel > 0;
    key.band = bandPixelsOn(map, selection, secondsPerFrame);
    key.font = painter.font;
    key.colours[0] = tableQColor(68).rgb();
    key.colours[1] = tableQColor(SelectedScaleBackgroundEntry).rgb();
    key.colours[2] = tableQColor(70).rgb();
    key.colours[3] = selectionPen.color().rgb();
    key.colours[4] = cursorPen.color().rgb();
    key.penWidths[0] = selectionPen.width();
    key.penWidths[1] = cursorPen.width();
    // QImage gives a new cache key when its pixels are altered, so a mismatch later shows that the
    // image is no longer the one this key describes.
    key.imageKey = image.cacheKey();
    return key;
}

// Scrolls the existing picture by whole pixels and repaints only its ends. It returns false,
// before touching a pixel, whenever the result could differ from a whole paint; paintBitmap then
// does that instead.
bool TimeScaleBase::shiftPicture()
{
    // Only a horizontal time line at the top of the scale (the time scales' one form) scrolls.
    if (!paintedKnown || !isHorizontal || !horizontalFormatFlag || image.isNull()
        || image.format() != QImage::Format_RGB32 || image.devicePixelRatio() != 1.0)
        return false;
    scaleRect = localRect;
    prepareScale();
    refreshSelection();
    PictureKey key = pictureKey();
    if (key.imageKey != painted.imageKey || !key.sameLayout(painted))
        return false;
    // With 100 pixels per second, a start moving from 10.0 to 10.5 seconds gives 50: the picture
    // moves 50 pixels to the left. A fractional distance would put ticks between pixels, and one
    // as wide as the image leaves nothing to reuse.
    const double moved = (key.valueMin - painted.valueMin) * key.pixelsPerValue;
    const double whole = std::round(moved);
    const int width = image.width();
    if (std::abs(moved - whole) > 1e-6 || std::abs(whole) >= width)
        return false;
    // Positive when the axis has moved on to later times. A band drawn at 200 to 300 must then
    // stand at 150 to 250 after a shift of 50; if its selection changed as well, the moved pixels
    // would show the old one.
    const int shift = static_cast<int>(whole);
    // The band moves with the line or is not there at all.
    if (key.band.shown != painted.band.shown
        || (key.band.shown && (key.band.start != painted.band.start - shift || key.band.end != painted.band.end - shift)))
        return false;
    if (shift == 0) {
        // Asked again for the picture it shows: it is given again as it is.
        ++unchangedPictures;
        lastPaintedColumns = 0;
        noteSamePicture();
        imageValid = true;
        return true;
    }
    // What stands at a fixed place of the scale is painted again: from its left edge past the
    // first labels (cut by the edge or by the margin), and from the labels before the title to
    // the right edge; as well as the strip the line scrolled in, with the labels that reach into it.
    const int reach = 2 * key.labelMeasure + painter.sizes[6] + painter.sizes[7] + 2;
    // The side where the line scrolls in gets the wider strip. With a reach of 100, first 0, title
    // limit 900, last 1000 and a shift of 50, columns up to 100 and from 750 on are repainted, and
    // those between keep their moved pixels.
    const int leftEnd = std::max(key.first, key.first - shift) + reach;
    const int rightStart = std::min(key.titleLimit, key.last) - std::max(shift, 0) - reach;
    if (leftEnd >= rightStart)
        return false;

    const int bytes = static_cast<int>(sizeof(quint32));
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        // Source and target overlap within the row, so memmove is needed. At width 1000 and shift
        // 50, 950 pixels move from column 50 to column 0. The RGB32 check above guarantees four
        // bytes per pixel.
        if (shift > 0)
            std::memmove(row, row + shift * bytes, static_cast<size_t>(width - shift) * bytes);
        else
            std::memmove(row - shift * bytes, row, static_cast<size_t>(width + shift) * bytes);
    }
    {
        // The inner block ends this painter before the image's key is read again below.
        QPainter p(&image);
        const struct
        {
            int from;
            int to;
        } strips[] = {{0, leftEnd}, {rightStart, width}};
        for (const auto& strip : strips) {
            // The clip protects the moved pixels between the strips, and the painter's limits tell
            // it which columns are wanted.
            p.setClipRect(QRect(strip.from, 0, strip.to - strip.from, image.height()));
            painter.paintFrom = strip.from;
            painter.paintTo = strip.to;
            ScaleWindow::paintScale(p);
        }
        painter.paintFrom = std::numeric_limits<int>::min();
        painter.paintTo = std::numeric_limits<int>::max();
    }
    ++shiftedPictures;
    // The strip scrolled in lies within the ends: the window takes those and moves the rest.
    noteScrolledPicture(shift, {0, std::min(leftEnd, width)}, {std::max(rightStart, 0), width});
    lastPaintedColumns = std::min(leftEnd, width) + (width - std::max(rightStart, 0));
    paintedColumns += lastPaintedColumns;
    imageValid = true;
    painted = key;
    // The key was taken before the pixels were moved, so the image's key is read anew. With the
    // old one the next call would find a mismatch and paint the whole scale on each scroll step.
    painted.imageKey = image.cacheKey();
    return true;
}

namespace ScaleWindowStates {

// Over an edge of the view's selection, the edge's pointer shape replaces the usual hover: the
// hover frame is set to -1, the hover cursor is hidden and the move counts as handled. The point
// is first converted to the view's coordinates, in which the edge is tested. Elsewhere the general
// wait state handles the move.
template <class Scale, class View>
bool TimeScaleWaitState<Scale, View>::mouseMoved(int modifiers, const QPoint& point)
{
    const QPoint p = viewPoint(point);
    if (view && view->hitsSelectionEdge(p)) {
        CursorManager::setCursor(5);
        if (render::AppEngine* engine = render::AppEngine::instance())
            engine->setHoverFrame(-1);
        timeScale->hideCursor();
        return true;
    }
    return SWWaitState::mouseMoved(modifiers, point);
}

// The member template is defined in this source file, so this instantiation provides its code to
// the other units that use it.
template class TimeScaleWaitState<TimeScaleBase, RangedViewBase>;

} // namespace ScaleWindowStates
