/*
 * Turns drags, wheel turns and pointer moves on the vibrato and waveform axes into ranges held in
 * the application options. The vibrato scales write their range to the options in storeRange and
 * keep a copy for painting; the amplitude scale passes new values to setValue, and its own range
 * follows when the options notify their listeners. Dragging needs an order: valueAt, and for the
 * vibrato scales beginDrag, must run before dragTo, which measures from what they kept. The value
 * under the pointer goes out through the session, and values from other panes come back as a
 * cursor line.
 */
#include "views/ValueScales.h"

#include "options/SliderData.h"
#include "render/DocumentHost.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "views/FreqViewScales.h"
#include "views/states/ScaleRulerStates.h"

#include <QContextMenuEvent>

#include <algorithm>
#include <cmath>

// ---- Vibrato scales ----------------------------------------------------------------------------

VibratoScale::VibratoScale(ViewSession* s, int scaleKind, MultiOpenGLWindow* host, int paneId)
    : ScaleWindow(s, nullptr, nullptr, ScaleStateId::FrequencyWait, host, paneId)
    , viewSession(s)
    , kind(scaleKind)
{
    painter.titleIndex = kind == 0 ? 13 : 14;
    // The painter fills this member through the pointer, so paintBitmap can compare the new ticks
    // with the last ones and the pane beside can draw its grid rows from them.
    painter.labelPositions = &tickList;
    // The frequency scale's wait states; this scale has no rulers, so they never start a ruler drag.
    controller.registerState(ScaleStateId::FrequencyWait, new ScaleWindowStates::FreqScaleWaitState(this));
    controller.registerState(ScaleStateId::FrequencyMoveRuler, new ScaleWindowStates::FreqScaleMoveRulerState(this));
    controller.setState(homeState);
    isHorizontal = false;
    setExtent(0);
    if (viewSession)
        viewSession->addCursorListener(static_cast<ViewCursorListener*>(this));
}

VibratoScale::~VibratoScale()
{
    if (viewSession)
        viewSession->removeCursorListener(static_cast<ViewCursorListener*>(this));
}

bool VibratoScale::paintBitmap()
{
    // The full title takes three lines above the axis; where that leaves fewer than two whole
    // numbers below it, the title keeps its unit alone and the numbers get the room. Where even
    // the unit leaves fewer than two, the unit moves beside the numbers into the top left corner,
    // and only where the scale is too narrow for that too do the numbers go without it: a scale
    // must be readable. No number is drawn cut by the scale's end.
    const bool fullTitle = !imageValid;
    painter.labelsInside = true;
    // The title choice starts afresh only when the picture has to be painted anew. A picture that
    // is still valid keeps the flags it was painted with, so the retries below don't run for it.
    if (fullTitle) {
        painter.shortTitle = false;
        painter.unitBeside = false;
        painter.noTitle = false;
    }
    bool painted = ScaleWindow::paintBitmap();
    if (painted && fullTitle && painter.wholeLabelsDrawn < 2) {
        painter.shortTitle = true;
        // Clearing the flag makes the base paint again; otherwise it could take the picture of the
        // first attempt as still good.
        imageValid = false;
        painted = ScaleWindow::paintBitmap();
    }
    if (painted && fullTitle && painter.wholeLabelsDrawn < 2) {
        painter.unitBeside = true;
        imageValid = false;
        painted = ScaleWindow::paintBitmap();
    }
    // The ticks are stored before the frame is requested, so a following frame with the same ticks
    // asks for nothing and the requests come to an end.
    if (painted && tickList != paintedTicks) {
        paintedTicks = tickList;
        // The vibrato panes of this frame were drawn with the old rows: one more frame shows the
        // new ones (queued, since this runs inside a paint).
        if (guardedHost && guardedHost->parentWindow)
            guardedHost->parentWindow->requestUpdateFromThread();
    }
    return painted;
}

// The length is ignored: the call only copies the range from the options, which makes it the way
// to pick up a range changed elsewhere.
void VibratoScale::setExtent(int)
{
    const Options::VibratoDisplaySettings& v = scaleOptions().vibratoDisplay;
    valueMin = kind == 0 ? v.vibratoFreqMin : v.vibratoExtentMin;
    valueMax = kind == 0 ? v.vibratoFreqMax : v.vibratoExtentMax;
    invalidate();
}

int VibratoScale::axisLength() const
{
    if (isHorizontal)
        return geometry.width() - startMargin - endMargin;
    return lengthOverride != 0 ? lengthOverride : geometry.height();
}

double VibratoScale::valuePerPixel() const
{
    const int length = axisLength();
    return length > 0 ? (valueMax - valueMin) / length : 0.0;
}

// With a range of 4 to 8 over 200 pixels a pixel is worth 0.02, so offset 50 gives 5. An axis
// without length gives the minimum for any offset.
double VibratoScale::valueAtOffset(double offset) const
{
    return valueMin + offset * valuePerPixel();
}

// Both ends are held at 0 or above separately, so a shift of -2 turns 1 to 5 into 0 to 3 and the
// width shrinks. The panes read the same option fields when they paint, so nothing has to be
// passed to them here.
void VibratoScale::storeRange(double minimum, double maximum)
{
    Options::VibratoDisplaySettings& v = scaleOptions().vibratoDisplay;
    minimum = std::max(minimum, 0.0);
    maximum = std::max(maximum, 0.0);
    if (kind == 0) {
        v.vibratoFreqMin = minimum;
        v.vibratoFreqMax = maximum;
    } else {
        v.vibratoExtentMin = minimum;
        v.vibratoExtentMax = maximum;
    }
    valueMin = minimum;
    valueMax = maximum;
    invalidate();
}

// Freezes the range at the press. As dragTo works from this copy and not from the last stored
// range, a width lost at the zero limit comes back when the pointer returns.
void VibratoScale::beginDrag()
{
    dragMinimum = valueMin;
    dragMaximum = valueMax;
}

// Called for its side effect: dragTo measures from this point and ignores the start value, so the
// returned 0 has no meaning.
double VibratoScale::valueAt(const QPoint& point)
{
    pressPoint = point;
    return 0.0;
}

void VibratoScale::dragTo(int, double, int pixel)
{
    const int delta = isHorizontal ? pressPoint.x() - pixel : pixel - pressPoint.y();
    // Values per pane pixel: they grow to the right, and upwards against the pane's y.
    const double perPixel = axisLength() > 0 ? (dragMaximum - dragMinimum) / axisLength() : 0.0;
    const double shift = delta * (isHorizontal ? perPixel : -perPixel);
    storeRange(dragMinimum + shift, dragMaximum + shift);
}

// Zooms about the value under the pointer. One notch of 120 gives the factor 0.9: with 4 to 8
// shown and the pointer at 5, the ends move to 4.1 and 7.7 while 5 stays in place.
void VibratoScale::wheel(int, int delta, int pixel)
{
    const double offset = isHorizontal ? pixel - startMargin : axisLength() - pixel;
    const double v = valueAtOffset(offset);
    const double l = 1.0 - delta * 0.1 / 120.0;
    storeRange(v - (v - valueMin) * l, (valueMax - v) * l + v);
}

void VibratoScale::notePointer(const QPoint& point)
{
    hoverValue = valueAtOffset(axisLength() - point.y());
}

void VibratoScale::afterCursorShown()
{
    if (viewSession)
        viewSession->notifyViewRangeListeners(this, kind, hoverValue);
}

// The -1 is sent to the listeners too. A scale that receives it in showValue places its line below
// the axis end, because storeRange keeps ranges at 0 or above: with 4 to 8 over 200 pixels it
// lands on pixel 450.
void VibratoScale::afterPointerLeft()
{
    cursorPixel = -1;
    hoverValue = -1.0;
    afterCursorShown();
}

// Takes a value from another pane without sending it on, so two listeners can't keep notifying
// each other. With 4 to 8 over 200 pixels, 5 lands on pixel 150; an empty range hides the line
// with -1.
void VibratoScale::showValue(double value)
{
    hoverValue = value;
    const double vpp = valuePerPixel();
    cursorPixel = vpp != 0.0 ? int(std::lround(axisLength() - (value - valueMin) / vpp)) : -1;
    invalidate();
}

void VibratoScale::vibratoRateCursorChanged(double value)
{
    if (kind == 0)
        showValue(value);
}

void VibratoScale::vibratoExtentCursorChanged(double value)
{
    if (kind == 1)
        showValue(value);
}

// ---- Amplitude scale ---------------------------------------------------------------------------

AmplitudeScale::AmplitudeScale(render::FileSession* s, MultiOpenGLWindow* host, int paneId)
    : ScaleWindow(s, nullptr, nullptr, ScaleStateId::AmplitudeWait, host, paneId)
{
    controller.registerState(ScaleStateId::AmplitudeWait, new ScaleWindowStates::AmplitudeScaleWaitState(this));
    controller.registerState(ScaleStateId::AmplitudeMoveRuler, new ScaleWindowStates::AmplitudeScaleMoveRulerState(this));
    controller.setState(homeState);
    converter.setScaleMode(0, false);
    isHorizontal = false;
    lengthOverride = int(std::lround(1.5 * fontHeight));
    refreshSettings();
    // This registration is what brings a value stored by setValue back into the scale, through
    // onAmplitudeChanged.
    scaleOptions().addAmplitudeChangeListener(this);
    // The session may be of a kind without a frequency cursor. The cast then gives null, and the
    // destructor has nothing to remove.
    cursorSource = dynamic_cast<FreqViewSession*>(s);
    if (cursorSource)
        cursorSource->addCursorListener(this);
}

AmplitudeScale::~AmplitudeScale()
{
    if (cursorSource)
        cursorSource->removeCursorListener(this);
    scaleOptions().removeAmplitudeChangeListener(this);
}

void AmplitudeScale::cursorChanged(int flags, double, int, double value)
{
    // Clearing wins when both flags are set. With neither flag the line keeps its place.
    if (flags & 2) {
        cursorPixel = -1;
    } else if (flags & 16) {
        // The axis length may have changed since the last paint, and the converter must know the
        // current one before it maps a value to a pixel.
        converter.setViewExtent(axisLength());
        const double p = converter.toPixelExact(value);
        cursorPixel = int(std::lround(isHorizontal ? p + startMargin : axisLength() - p));
    }
    invalidate();
}

void AmplitudeScale::refreshSettings()
{
    const Options::BrisantoGraphOptions& options = scaleOptions();
    decibels = options.windowLayout.waveformUseDB;
    symmetric = options.windowLayout.symmetricWaveform;
    // Only a symmetric dB scale halves its axis. A linear one instead spans minus to plus the
    // maximum over the full length, so it needs no second half.
    isSymmetric = symmetric && decibels;
    painter.titleIndex = decibels ? 4 : 6;
    if (decibels) {
        valueMin = options.dbFloor;
        valueMax = options.dbFloor + options.dbRange;
    } else {
        valueMin = symmetric ? -options.maxAmplitude : 0.0;
        valueMax = options.maxAmplitude;
    }
    converter.setRange(valueMin, valueMax, false);
    invalidate();
}

void AmplitudeScale::onAmplitudeChanged()
{
    refreshSettings();
}

void AmplitudeScale::customUIChanged()
{
    ScaleWindow::customUIChanged();
    refreshSettings();
}

int AmplitudeScale::axisLength() const
{
    if (isHorizontal)
        return geometry.width() - startMargin - endMargin;
    const int length = lengthOverride != 0 ? lengthOverride : geometry.height();
    // In the symmetric dB case the range fills half the height: a pane 200 pixels high has an axis
    // of 100.
    return isSymmetric ? length / 2 : length;
}

int AmplitudeScale::paneExtent() const
{
    return isHorizontal ? geometry.width() : geometry.height();
}

double AmplitudeScale::valuePerPixel() const
{
    const int length = axisLength();
    return length > 0 ? (valueMax - valueMin) / length : 0.0;
}

void AmplitudeScale::setValue(double value)
{
    Options::BrisantoGraphOptions& options = scaleOptions();
    bool changed = false;
    if (decibels) {
        // The range is limited before the floor because the floor is checked against it. A range
        // of 200 first becomes 150, and a floor of -40 then moves down to -150.
        const double range = std::clamp(options.dbRange, 1.0, 150.0);
        if (range != options.dbRange) {
            options.dbRange = range;
            changed = true;
        }
        double floor = std::max(value, -150.0);
        // The top of the range never lies above 0 dB.
        if (options.dbRange > std::fabs(floor))
            floor = -options.dbRange;
        if (floor != options.dbFloor) {
            options.dbFloor = floor;
            changed = true;
        }
    } else {
        // The lower limit stays above zero because the drag, the wheel and the auto-scroll
        // multiply the maximum by a factor, and a maximum of 0 could never grow again.
        const double maximum = std::clamp(value, 0.00005, 1.1);
        if (maximum != options.maxAmplitude) {
            options.maxAmplitude = maximum;
            changed = true;
        }
    }
    if (!changed)
        return;
    // The notification also updates this scale: setValue leaves valueMin and valueMax alone, and
    // refreshSettings reads them anew from the options.
    options.notifyAmplitudeChanged();
    if (render::AppEngine* engine = render::AppEngine::instance())
        engine->updateViews();
}

// The result comes back to dragTo as its start value, so the drag is computed from the press and
// rounding doesn't build up from move to move.
double AmplitudeScale::valueAt(const QPoint& point)
{
    pressPoint = point;
    const Options::BrisantoGraphOptions& options = scaleOptions();
    return decibels ? options.dbFloor : options.maxAmplitude;
}

void AmplitudeScale::dragTo(int, double startValue, int pixel)
{
    const int c = isHorizontal ? pressPoint.x() - pixel : pixel - pressPoint.y();
    // In dB the floor moves with the pointer: at 0.3 dB per pixel, 10 pixels down raise a floor of
    // -70 to -67. The linear maximum is scaled instead: 50 pixels down in a pane of 200 multiply
    // it by 1.25.
    if (decibels) {
        setValue(c * valuePerPixel() + startValue);
    } else {
        const int extent = paneExtent();
        if (extent > 0)
            setValue((double(c) / extent + 1.0) * startValue);
    }
}

void AmplitudeScale::autoScroll(int step)
{
    const Options::BrisantoGraphOptions& options = scaleOptions();
    if (decibels) {
        // The step is rounded to whole tenths of a dB: 20 pixels at 0.3 dB give 0.6, while 1 pixel
        // gives nothing.
        double d = std::round(step * valuePerPixel()) * 0.1;
        if (!isHorizontal)
            d = -d;
        setValue(d + options.dbFloor);
    } else {
        const int extent = paneExtent();
        if (extent > 0)
            setValue(options.maxAmplitude * (1.0 - double(step) / extent));
    }
}

void AmplitudeScale::wheel(int, int delta, int pixel)
{
    Options::BrisantoGraphOptions& options = scaleOptions();
    const double d = 1.0 - delta * 0.1 / 120.0;
    if (!decibels) {
        setValue(d * options.maxAmplitude);
        return;
    }
    // Keeps the level under the pointer in place. With -60 to 0 shown, the pointer at -20 and one
    // notch of 120, the floor becomes -56, the top -2 and the range 54.
    const double v = valueMin + (axisLength() - pixel) * valuePerPixel();
    const double floor = v - (v - options.dbFloor) * d;
    const double range = (valueMax - v) * d + v - floor;
    // A range below 1 dB is no range to look at.
    if (range < 1.0)
        return;
    options.dbRange = range;
    setValue(floor);
}

double AmplitudeScale::rulerValueAt(int coordinate) const
{
    const double offset = isHorizontal ? coordinate - startMargin : axisLength() - coordinate;
    return valueMin + offset * valuePerPixel();
}

void AmplitudeScale::notePointer(const QPoint& point)
{
    hoverValue = rulerValueAt(isHorizontal ? point.x() : point.y());
}

void AmplitudeScale::afterCursorShown()
{
    // Flag 16 marks the level as the valid argument, as cursorChanged reads it; frequency and
    // pixel are sent as zeros.
    if (session && session->mainView())
        session->notifyCursorListeners(this, 16, 0.0, 0, hoverValue);
}

bool AmplitudeScale::paintBackground(QPainter& p)
{
    // Has to come before the base paints, so that the converter maps values over the axis length
    // of this picture.
    converter.setViewExtent(axisLength());
    return ScaleWindow::paintBackground(p);
}

void AmplitudeScale::contextMenu(QContextMenuEvent* event)
{
    if (!event)
        return;
    const int along = isHorizontal ? event->pos().x() : event->pos().y();
    contextValue = float(rulerValueAt(along));
    SliderData* sliders = session ? session->sliderData() : nullptr;
    const Ruler* near = sliders ? sliders->amplitudeRulers.findNearestRuler(along, 0) : nullptr;
    // Stored even when no ruler is near, so that a ruler from an earlier menu isn't taken for the
    // current one.
    if (sliders)
        sliders->amplitudeRulers.contextRuler = near;
    render::AppEngine* engine = render::AppEngine::instance();
    if (render::MainApp* app = engine ? engine->mainAppWindow() : nullptr)
        app->showContextMenu(contextMenuKind(), event->globalPos(), this, near != nullptr);
}

void AmplitudeScale::fillStatus(StatusRecord& record) const
{
    record.levelText = decibels ? QStringLiteral("%1 dB").arg(hoverValue, 0, 'f', 1)
                                : QString::number(hoverValue, 'g', 4);
}
