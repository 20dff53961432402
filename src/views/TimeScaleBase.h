#pragma once
// The base of the time scales under the time-axis views: a scale in seconds that shows the
// selection as a band with edge lines, the view's playback position and the time cursor.
// Dragging scrolls the frequency view's range, the wheel zooms it, hovering sets the hover time,
// and a press near a selection edge or with Ctrl or Shift hands the gesture to the view as a
// selection drag. GUI thread only.

#include "engine/signal/dsp/FrameRange.h"
#include "views/ScaleWindow.h"
#include "views/TimeRulerEventManager.h"

#include <QFont>
#include <QPen>
#include <QRgb>
#include <QSize>
#include <QPointer>

class RangedViewBase;

namespace ScaleWindowStates {
template <class Scale, class View>
class TimeScaleWaitState;
}

class TimeScaleBase : public ScaleWindow, public PlaybackCursorListener
{
    Q_OBJECT

public:
    // Every time scale's home is its time wait state.
    TimeScaleBase(render::FileSession* session, const LinLogConverter* converter, RangedViewBase* view,
                  MultiOpenGLWindow* host, int paneId);
    ~TimeScaleBase() override;

    // Whether the scale edits this view's selection (null matches a gone or absent view).
    bool isControlling(const RangedViewBase* view) const;
    RangedViewBase* controlledView() const;

    void playbackCursorChanged() override;
    void customUIChanged() override;
    // The time under the pointer in the session's time format.
    void fillStatus(StatusRecord& record) const override;

    void showCursorAt(const QPoint& point) override;
    void hideCursor() override;
    bool canDrag(int, const QPoint&) override { return true; }
    bool hoverFollowsOption() const override { return true; }
    void notePointer(const QPoint& point) override;
    void beginDrag() override;
    void endDrag(int modifiers, const QPoint& point) override;
    void dragTo(int modifiers, double startFrame, int pixel) override;
    void autoScroll(int step) override;
    void wheel(int modifiers, int delta, int pixel) override;
    double valueAt(const QPoint& point) override;
    bool paintBackground(QPainter& painter) override;
    // Places the play line over the picture after painting it. A picture whose time line only
    // scrolled by whole pixels since the last is shifted, and painted anew only where that changed
    // it (the strip scrolled in and the ends, where labels meet the edge and the title).
    bool paintBitmap() override;
    void paintScale(QPainter& painter) override;
    // The play line at the playback position, over the picture.
    void placePlayLine();

    // The selected band's edge pixels under the picture's mapping; `shown` false without a band.
    struct BandPixels
    {
        bool shown = false;
        int start = 0;
        int end = 0;
        bool operator==(const BandPixels&) const = default;
    };
    BandPixels bandPixels(const FrameRange& band, double bandSecondsPerFrame) const;

    // The auto-scroll step in frames for a signed step in pixels past the 15-pixel line.
    static int autoScrollFrames(int step, double valuesPerPixel, double secondsPerSample);

    // The pictures painted whole, those shifted, and those asked for again unchanged (kept as they
    // are), the columns the last one painted, and the columns painted in all.
    long long wholePictures = 0;
    long long shiftedPictures = 0;
    long long unchangedPictures = 0;
    int lastPaintedColumns = 0;
    long long paintedColumns = 0;

    bool offsetPlayLine = false;
    QPen playLinePen;
    FrameRange selection;
    double secondsPerFrame = 0.0;
    double hoverSeconds = -1.0;
    // The band of the picture last painted.
    BandPixels paintedBand;
    ScaleWindowStates::TimeScaleWaitState<TimeScaleBase, RangedViewBase>* waitState = nullptr;

protected:
    // Reads what a scale takes from its view before each picture (its extent, its margins).
    virtual void prepareScale() {}
    void refreshSelection();
    // Shifts the frequency view's visible range by d samples; repaint at once or with the next frame.
    void shiftVisibleRange(int d, bool repaintNow);

private:
    // What a picture's pixels depend on besides where the time line stands.
    struct PictureKey
    {
        QSize size;
        int first = 0;
        int last = 0;
        double pixelsPerValue = 0.0;
        double valueMin = 0.0;
        double tickStep = 0.0;
        int ticksPerLabel = 0;
        int mediumTickEvery = 0;
        int decimals = 0;
        int labelMeasure = 0;
        int titleLimit = 0;
        int titleIndex = 0;
        bool shortTitle = false;
        bool colonStyle = false;
        bool cursorShown = false;
        BandPixels band;
        QFont font;
        QRgb colours[5] = {};
        int penWidths[2] = {};
        qint64 imageKey = 0;

        // Everything but the time line's place and the band.
        bool sameLayout(const PictureKey& other) const;
    };
    PictureKey pictureKey();
    BandPixels bandPixelsOn(const LinearMapping& map, const FrameRange& band, double bandSecondsPerFrame) const;
    // The picture shifted and its changed strips painted; false where it must be painted whole.
    bool shiftPicture();

    TimeRulerEventManager* registeredManager = nullptr;
    PictureKey painted;
    bool paintedKnown = false;
};

namespace ScaleWindowStates {

// The time scales' idle state: presses on a selection edge or with Ctrl or Shift start a
// selection drag in the view; everything else is the plain scale's.
template <class Scale, class View>
class TimeScaleWaitState : public SWWaitState
{
public:
    TimeScaleWaitState(Scale* scale, View* view)
        : SWWaitState(scale)
        , timeScale(scale)
        , view(view)
    {
    }

    bool leftButtonPressed(int modifiers, const QPoint& point) override
    {
        const QPoint p = viewPoint(point);
        if (!view)
            return SWWaitState::leftButtonPressed(modifiers, point);
        if (view->hitsSelectionEdge(p))
            view->beginSelection(p, 2);
        else if (modifiers & Qt::ControlModifier)
            view->beginSelection(p, 0);
        else if (modifiers & Qt::ShiftModifier)
            view->beginSelection(p, 1);
        else
            return SWWaitState::leftButtonPressed(modifiers, point);
        return true;
    }

    bool mouseMoved(int modifiers, const QPoint& point) override;

    Scale* timeScale;
    QPointer<View> view;

private:
    QPoint viewPoint(const QPoint& point) const
    {
        QPoint p = point;
        if (timeScale->horizontal() && timeScale->hasStartMarginOffset())
            p.rx() -= timeScale->startMargin;
        return p;
    }
};

extern template class TimeScaleWaitState<TimeScaleBase, RangedViewBase>;

class FreqViewTimeScaleWaitState : public TimeScaleWaitState<TimeScaleBase, RangedViewBase>
{
public:
    using TimeScaleWaitState::TimeScaleWaitState;
};

} // namespace ScaleWindowStates
