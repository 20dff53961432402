#pragma once
// The short-term panes: an oscilloscope of a few periods around the current position, the audio
// channel and its derivative in ShortTermAudioView, the EGG and its derivative with the criterion
// level in ShortTermEggView. The user shifts the audio against the EGG (drag), measures an
// interval (Ctrl+drag), drags the criterion level, zooms the periods with the wheel and, in the
// EGG pane, moves a phase line that the other panes follow. GUI thread only.

#include "engine/control/facade/EngineListeners.h"
#include "render/GuiController.h"
#include "render/LineSink.h"
#include "render/MultiOpenGLWindow.h"
#include "views/ViewSession.h"

#include <QColor>
#include <QString>

#include <memory>
#include <utility>

class ShaderProgramCache;
class SmoothLineProgram;

class ShortTermWaveView : public OpenGLChildWindow, public CustomUIListener, public ViewCursorListener
{
    Q_OBJECT

public:
    ShortTermWaveView(ViewSession* session, MultiOpenGLWindow* host, int paneId);
    ~ShortTermWaveView() override;

    bool backgroundColor(uint32_t& colour) const override;
    void paintGL() override;
    // The sink and the curve program in the host's context (done by the first paint).
    void initialiseGL(ShaderProgramCache& cache);
    void resized(int width, int height) override;
    void contextMenu(QContextMenuEvent* event) override;
    void customUIChanged() override;
    void eggCycleCursorChanged(double value) override;

    virtual bool pressHover(int modifiers, const QPoint& position);
    virtual bool releaseHover();
    virtual bool moveHover(int modifiers, const QPoint& position);
    virtual void drawContent() = 0;
    virtual bool hasCriterionLevel() const;

    // Hit tests with the tolerance of 3.5 screen-scale pixels.
    double tolerance() const;
    bool hitsCriterionLevel(int y) const;
    // 0 start edge, 1 end edge, -1 none.
    int hitsMeasurementEdge(int x) const;
    // "Interval %1 ms" and "Reciprocal %1 Hz" of the current measurement.
    std::pair<QString, QString> measurementTexts() const;
    // One wheel notch: a negative delta widens the periods by 1.1 (at most 3), a positive one
    // narrows them (at least 1).
    void zoomPeriods(int delta);
    int width() const { return localRect.width(); }
    int height() const { return localRect.height(); }

    ViewSession* session;
    GuiControllerQt controller{false};
    uint32_t background = 0, curveColour = 0, derivativeColour = 0, darkDerivativeColour = 0, deggMinimumColour = 0,
             deggMaximumColour = 0, measurementColour = 0, criterionColour = 0, cursorColour = 0;
    float curveWidth = 1, derivativeWidth = 1, deggMinimumWidth = 1, deggMaximumWidth = 1, measurementWidth = 1,
          criterionWidth = 1, cursorWidth = 1;
    LineSink sink;
    std::unique_ptr<SmoothLineProgram> program;
    bool glReady = false;
    int criterionRow = -1;
    double hoverPhase = -1.0;
    int measurementStart = -1;
    int measurementEnd = -1;
    ShortTermPicture picture;
    bool hasPicture = false;

protected:
    void readColours();
    void addCommonLines();
    // One polyline of a vector through the smooth-line program.
    void drawCurve(const std::vector<float>& values, int count, double xStep, double scale, double xShift,
                   uint32_t colour, float width);
    void drawLines();
};

class ShortTermAudioView : public ShortTermWaveView
{
    Q_OBJECT

public:
    ShortTermAudioView(ViewSession* session, MultiOpenGLWindow* host, int paneId);
    void drawContent() override;
    bool pressHover(int, const QPoint&) override { return false; }
    bool releaseHover() override { return false; }
    bool moveHover(int, const QPoint&) override { return false; }
    bool hasCriterionLevel() const override { return false; }
    void customUIChanged() override;

    int reservedTextWidth = 0;
};

class ShortTermEggView : public ShortTermWaveView
{
    Q_OBJECT

public:
    ShortTermEggView(ViewSession* session, MultiOpenGLWindow* host, int paneId);
    void drawContent() override;
    bool hasCriterionLevel() const override { return true; }
    bool pressHover(int modifiers, const QPoint& position) override;
    bool releaseHover() override;
    bool moveHover(int modifiers, const QPoint& position) override;
};

namespace ShortTermWaveViewStates {

enum class StateId : int
{
    Wait = 0,
    MoveDelay = 1,
    MakeMeasurement = 2,
    MoveMeasurementEdge = 3,
    MoveCriterionLevel = 4,
};

class ShortTermWaveViewState : public GuiState
{
public:
    explicit ShortTermWaveViewState(ShortTermWaveView* view) : view_(view) {}
    void enter() override {}
    void exit(int) override {}
    bool wantsFineMove() override { return true; }
    bool leftButtonReleased(int modifiers, const QPoint& position) override;

protected:
    ShortTermWaveView* view_;
};

class ShortTermWaveViewWaitState : public ShortTermWaveViewState
{
public:
    using ShortTermWaveViewState::ShortTermWaveViewState;
    bool leftButtonPressed(int modifiers, const QPoint& position) override;
    bool leftButtonReleased(int modifiers, const QPoint& position) override;
    bool mouseMoved(int modifiers, const QPoint& position) override;
    bool wheelTurned(int modifiers, int delta, const QPoint& position) override;
};

class ShortTermWaveViewMoveDelayState : public ShortTermWaveViewState
{
public:
    using ShortTermWaveViewState::ShortTermWaveViewState;
    void enter() override;
    bool mouseMoved(int modifiers, const QPoint& position) override;
    double pressDelay = 0.0;
};

class ShortTermWaveViewMakeMeasurement : public ShortTermWaveViewState
{
public:
    using ShortTermWaveViewState::ShortTermWaveViewState;
    void enter() override;
    void exit(int next) override;
    bool mouseMoved(int modifiers, const QPoint& position) override;
};

class ShortTermWaveViewMoveMeasurementEdge : public ShortTermWaveViewState
{
public:
    using ShortTermWaveViewState::ShortTermWaveViewState;
    void enter() override;
    bool mouseMoved(int modifiers, const QPoint& position) override;
    bool startEdge = true;
};

class ShortTermWaveViewMoveCriterionLevel : public ShortTermWaveViewState
{
public:
    using ShortTermWaveViewState::ShortTermWaveViewState;
    bool mouseMoved(int modifiers, const QPoint& position) override;
};

} // namespace ShortTermWaveViewStates
