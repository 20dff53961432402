#pragma once
// The scales beside the views: a bitmap pane that paints one labelled axis into its image,
// shows a cursor line and turns drags, wheel turns and hovering into calls of its virtual
// operations through its own interaction controller; and the size calculators that tell the
// document layout how thick a scale will be before any pane exists. GUI thread only.

#include "engine/control/facade/EngineListeners.h"
#include "foundation/LinearMapping.h"
#include "render/AxisPainter.h"
#include "render/ContextMenuKinds.h"
#include "render/GuiController.h"
#include "render/MultiOpenGLWindow.h"
#include "views/StatusbarSource.h"
#include "render/RulerLists.h"

#include <QBasicTimer>
#include <QPen>
#include <QRect>

#include <cstdint>
#include <memory>

class QPainter;
class ScaleWindow;
class LinLogConverter;

namespace render {
class FileSession;
}

// What the document layout and the scales both answer.
class ScaleWindowBase
{
public:
    virtual ~ScaleWindowBase() = default;
    virtual void setHorizontal(bool horizontal) = 0;
    // The extent across the axis that the scale needs.
    virtual int thickness(bool force) = 0;
    // The extent across the axis that the labels alone need.
    virtual int labelThickness(bool force) = 0;
};

class ScaleWindowSizeCalculator : public ScaleWindowBase, public CustomUIListener
{
public:
    explicit ScaleWindowSizeCalculator(int titleIndex);

    void setHorizontal(bool b) override { horizontal = b; }
    int thickness(bool force) override;
    int labelThickness(bool force) override;
    void customUIChanged() override;
    int fullLabelWidth() const;

    bool horizontal = false;
    bool useVerticalScaleText = false;
    std::int32_t fontHeight = 0;
    LinearMapping placeholder{1.0, 0.5, 1.0, 1.0, 0.5};
    AxisPainter painter;

protected:
    void readOptions();
};

// The amplitude scale's title follows "waveformUseDB".
class AmplitudeScaleWindowSizeCalculator : public ScaleWindowSizeCalculator
{
public:
    AmplitudeScaleWindowSizeCalculator();
    void customUIChanged() override;
};

class CQHistoryScaleSizeCalculator : public ScaleWindowSizeCalculator
{
public:
    CQHistoryScaleSizeCalculator() : ScaleWindowSizeCalculator(11) {}
};

// The states of the scales. Every scale has the plain wait and move states; each kind adds its own
// wait state (its home) and, where it has rulers, a ruler drag.
enum class ScaleStateId : int
{
    Wait = 0,
    Move = 1,
    FrequencyWait = 2,
    FrequencyMoveRuler = 3,
    TimeWait = 4,
    AmplitudeWait = 7,
    AmplitudeMoveRuler = 8,
};

class ScaleWindow : public OpenGLBitmapChildWindow,
                    public CustomUIListener,
                    public StatusbarSource,
                    public ScaleWindowBase
{
    Q_OBJECT

public:
    // logConverter and timeFormat are the axis painter's sources (timeFormat null: decimal labels).
    ScaleWindow(render::FileSession* session, const LinLogConverter* logConverter, const FrameNumberFormatter* timeFormat,
                ScaleStateId homeState, MultiOpenGLWindow* host, int paneId);
    ~ScaleWindow() override;

    void setHorizontal(bool b) override { isHorizontal = b; }
    int thickness(bool force) override;
    int labelThickness(bool force) override;
    void customUIChanged() override;

    // Status read-outs: a plain scale has none of its own.
    const void* statusInfo() const override { return session; }
    void fillStatus(StatusRecord& record) const override { (void)record; }

    bool horizontal() const { return isHorizontal; }
    void startAutoScroll();
    void stopAutoScroll();
    bool isInsideScale(const QPoint& point) const;
    // The pixel where the axis ends along it: the right edge (horizontal) or the axis length.
    int axisEnd() const;
    // The pixels along the axis that its range maps onto, from the margins and overrides.
    void axisEnds(int& first, int& last) const;

    // Pane operations.
    bool paintBitmap() override;
    void invalidate() override;
    void resized(int width, int height) override;
    void contextMenu(QContextMenuEvent* event) override;

    // Scale operations, called by the scale states.
    virtual int reserved() { return 0; }
    virtual void showCursorAt(const QPoint& point);
    virtual void hideCursor();
    virtual bool canDrag(int modifiers, const QPoint& point);
    virtual bool hoverFollowsOption() const { return false; }
    virtual bool hasStartMarginOffset() const { return false; }
    virtual bool canAutoScroll() const { return true; }
    virtual void notePointer(const QPoint& point) { (void)point; }
    virtual void layoutHook(int pixels) { (void)pixels; }
    virtual void beginDrag() {}
    virtual void endDrag(int modifiers, const QPoint& point);
    virtual void dragTo(int modifiers, double startValue, int pixel);
    virtual void autoScroll(int step) { (void)step; }
    virtual void wheel(int modifiers, int delta, int pixel);
    virtual double valueAt(const QPoint& point) { (void)point; return 0.0; }
    virtual void afterPointerMove() {}
    virtual int contextMenuKind() const { return ContextMenuScale; }
    virtual void afterPointerLeft() {}
    virtual void afterCursorShown() {}
    virtual void paintScale(QPainter& painter);
    virtual bool paintBackground(QPainter& painter);
    // The frequency rulers' pixel slot of this scale and its frequency converter; a scale
    // without either (-1, null) offers no ruler drags.
    virtual int rulerSlot() const { return -1; }
    virtual const LinLogConverter* frequencyConverter() const { return nullptr; }
    // The frequency a ruler drag shows in the status bar.
    virtual void setDisplayedFrequency(double frequency) { (void)frequency; }
    // The unrounded value at a pixel along a scale with amplitude rulers.
    virtual double rulerValueAt(int coordinate) const { (void)coordinate; return 0.0; }

    GuiControllerQt controller{false};
    ScaleStateId homeState;
    double auxValue0 = 0.0;
    double auxValue1 = 0.0;
    double auxValue2 = 1.0;
    render::FileSession* session;
    QRect scaleRect;
    double valueMin = 0.0;
    double valueMax = 0.0;
    LinearMapping mapping{1.0, 0.5, 1.0, 1.0, 0.5};
    AxisPainter painter;
    std::int32_t fontHeight = 0;
    std::int32_t startMargin = 0;
    std::int32_t endMargin = 0;
    std::int32_t lengthOverride = 0;
    std::int32_t extentOverride = 0;
    bool isLogarithmic = false;
    bool isSymmetric = false;
    bool isHorizontal = true;
    bool verticalFormatFlag = false;
    bool useVerticalScaleText = true;
    bool horizontalFormatFlag = true;
    bool spareFlag = false;
    bool isDragging = false;
    QPen cursorPen;
    QPen selectionPen;
    std::int32_t cursorPixel = 0;
    QBasicTimer autoScrollTimer;
    // The ruler being dragged (a frequency ruler or an amplitude ruler); none between drags.
    render::Ruler* activeRuler = nullptr;
    Ruler* activeAmplitudeRuler = nullptr;

protected:
    void readPens();
};

namespace ScaleWindowStates {

class ScaleWindowState : public GuiState
{
public:
    explicit ScaleWindowState(ScaleWindow* scale) : scale(scale) {}
    void exit(int) override {}
    // Every release returns to the scale's home state.
    bool leftButtonReleased(int modifiers, const QPoint& point) override;
    bool wantsFineMove() override { return true; }

    ScaleWindow* scale;
};

// Idle: hover read-out, press to drag, wheel.
class SWWaitState : public ScaleWindowState
{
public:
    using ScaleWindowState::ScaleWindowState;
    void enter() override {}
    void exit(int nextIndex) override;
    bool leftButtonPressed(int modifiers, const QPoint& point) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;
    bool wheelTurned(int modifiers, int delta, const QPoint& point) override;
    bool mouseLeft(QObject* watched, QEvent* event) override;
    bool wantsFineMove() override { return false; }
};

// Dragging the scale's range, scrolling every 25 ms while the pointer is held near an end.
class SWMoveState : public ScaleWindowState
{
public:
    using ScaleWindowState::ScaleWindowState;
    void enter() override;
    void exit(int nextIndex) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;
    bool timerFired(int timerId) override;

    double startValue = 0.0;
    bool autoScrolling = false;
    int step = 0;
    bool atStart = false;
};

} // namespace ScaleWindowStates
