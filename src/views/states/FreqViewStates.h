#pragma once
// The interaction states of the spectrogram and spectrum panes: the idle state with its hit test
// (what lies under the pointer and which cursor shows), the selection, cursor, trace and
// transcribe states, and the states that edit sliders, filters, rulers and envelope control
// points. The pane registers all of them at fixed indices in its controller, which owns them.
// GUI thread only.

#include "options/SelectedTone.h"
#include "render/GuiController.h"
#include "views/states/DragStates.h"
#include "views/states/FreqViewHit.h"

class FrequencyView;
class SliderData;
class ToneDispatcher;

namespace FreqViewStates {

enum class StateId : int
{
    Wait = 0,
    Move = 1,
    MoveOvertoneLimit = 2,
    MoveUndertoneLimit = 3,
    PlayFocusFrequency = 4,
    EnterDragSelect = 5,
    DragSelect = 6,
    ModifyDragSelect = 7,
    ResizeSlider = 8,
    RepositionSlider = 9,
    ModifyFrequencyFilter = 10,
    FilterStrengthSlider = 11,
    EnterTranscribeTool = 12,
    TranscribeTool = 13,
    TraceSpectrum = 14,
    MoveCursor = 15,
    MoveRuler = 16,
    MoveEnvelopeControlPoint = 17,
};
inline constexpr int StateCount = 18;

// Pixel distances of the panes' interaction, from the screen scale s.
struct PixelConstants
{
    double hitTolerance = 3.5;      // slider edges and lines, rulers, filter strength snap
    double nearTolerance = 7.0;     // envelope control points
    int selectionEdgeTolerance = 4;
    int limitOffset = 15;           // overtone and undertone limit handles
    int repositionOffset = 38;      // slider grab handle

    static PixelConstants fromScale(double s);
    // Computed once from the screen scale.
    static const PixelConstants& get();
};

class FreqViewState : public GuiState
{
public:
    static constexpr StateId waitState = StateId::Wait;

    explicit FreqViewState(FrequencyView* view) : view(view) {}

    void enter() override {}
    void exit(int) override {}
    // Back to the idle state; the hit test runs again so the pointer shape is right at once.
    bool leftButtonReleased(int modifiers, const QPoint& point) override;
    bool leftButtonDoubleClicked(int modifiers, const QPoint& point) override;
    bool timerFired(int id) override;
    bool wantsFineMove() override { return true; }

    int timeCoordinate(const QPoint& point) const;
    int frequencyCoordinate(const QPoint& point) const;
    virtual void startTranscribeTool();
    virtual bool isTranscribing() const { return false; }

    // What lies under the point; also sets the pointer shape.
    FreqViewHit hitTest(int modifiers, const QPoint& point);

    FrequencyView* view;

protected:
    SliderData* sliders() const;
    double frequencyAt(const QPoint& point) const;
    double relativeTimeAt(const QPoint& point) const;
    // Toggles the selection of a slider line and selects or deselects its tone.
    void toggleLineSelection(const FreqViewHit& hit);
    // Tells a sounding dispatcher that the sliders' tones moved, as a slider drag.
    void notifyTonesMovedByDrag();
    void repaint();
};

class FreqViewWaitState : public ViewStates::WaitStateTempl<FreqViewState>
{
public:
    using WaitStateTempl::WaitStateTempl;
    void enter() override;
    void exit(int nextIndex) override;
    bool leftButtonPressed(int modifiers, const QPoint& point) override;
    bool leftButtonReleased(int modifiers, const QPoint& point) override;
    bool leftButtonDoubleClicked(int modifiers, const QPoint& point) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;
    bool wheelTurned(int modifiers, int delta, const QPoint& point) override;
    bool keyEvent(int key, int count, int modifiers) override;
    bool mouseLeft(QObject* watched, QEvent* event) override;

    bool resizeMarksSet = false;
};

// Armed transcribe tool: its cursor shows until a press starts the first range.
class EnterTranscribeTool : public FreqViewState
{
public:
    using FreqViewState::FreqViewState;
    void enter() override;
    bool leftButtonPressed(int modifiers, const QPoint& point) override;
    bool leftButtonReleased(int, const QPoint&) override { return true; }
    bool leftButtonDoubleClicked(int modifiers, const QPoint& point) override;
    bool rightButtonPressed(int, const QPoint&) override { return true; }
    bool rightButtonReleased(int modifiers, const QPoint& point) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;
    bool keyEvent(int, int, int) override { return true; }
    bool isTranscribing() const override { return true; }

private:
    void leaveTool();
};

// Every press turns the range stretched since the previous press into a slider.
class TranscribeTool : public ViewStates::DragSelectTempl<FreqViewState, true, false>
{
public:
    using DragSelectTempl::DragSelectTempl;
    void enter() override;
    void exit(int nextIndex) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;
    bool leftButtonPressed(int modifiers, const QPoint& point) override;
    bool leftButtonReleased(int, const QPoint&) override { return true; }
    bool leftButtonDoubleClicked(int modifiers, const QPoint& point) override;
    bool rightButtonPressed(int, const QPoint&) override { return true; }
    bool rightButtonReleased(int modifiers, const QPoint& point) override;
    bool keyEvent(int, int, int) override { return true; }
    bool isTranscribing() const override { return true; }

    int startFrame = 0;

private:
    void startRange();
};

class TraceSpectrum : public FreqViewState
{
public:
    using FreqViewState::FreqViewState;
    bool mouseMoved(int modifiers, const QPoint& point) override;
};

// ---- Editing states

class FreqViewMoveState : public FreqViewState
{
public:
    using FreqViewState::FreqViewState;
    void enter() override;
    void exit(int nextIndex) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;

    float startFrequency = 0.0f;
};

class MoveLimitState : public FreqViewState
{
public:
    MoveLimitState(FrequencyView* view, bool overtones) : FreqViewState(view), overtones(overtones) {}
    void enter() override;
    void exit(int nextIndex) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;

    bool overtones;
    float limitFrequency = 0.0f;
};

class MoveOvertoneLimitState : public MoveLimitState
{
public:
    explicit MoveOvertoneLimitState(FrequencyView* view) : MoveLimitState(view, true) {}
};

class MoveUndertoneLimitState : public MoveLimitState
{
public:
    explicit MoveUndertoneLimitState(FrequencyView* view) : MoveLimitState(view, false) {}
};

class PlayFocusFrequency : public FreqViewState
{
public:
    using FreqViewState::FreqViewState;
    void enter() override;
    void exit(int nextIndex) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;

    SelectedTone tones[2];

private:
    void updateTones(const FreqViewHit& line, bool play);
};

class ResizeSlider : public FreqViewState
{
public:
    using FreqViewState::FreqViewState;
    void enter() override;
    void exit(int nextIndex) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;
};

class RepositionSlider : public FreqViewMoveState
{
public:
    using FreqViewMoveState::FreqViewMoveState;
    void enter() override;
    void exit(int nextIndex) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;

    int lockedAxis = 0;  // 0 undecided, 1 time, 2 frequency
    int moveCount = 0;
};

class ModifyFrequencyFilter : public FreqViewState
{
public:
    using FreqViewState::FreqViewState;
    void enter() override;
    void exit(int nextIndex) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;

    int upperPixel = 0;
    int bandWidth = 0;
    int centrePixel = 0;
    QPoint lastPoint;
};

class FilterStrengthSlider : public FreqViewState
{
public:
    using FreqViewState::FreqViewState;
    void enter() override;
    void exit(int nextIndex) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;

private:
    void applyPoint(const QPoint& point);
};

class FreqViewMoveRulerState : public FreqViewState
{
public:
    using FreqViewState::FreqViewState;
    void enter() override;
    void exit(int nextIndex) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;
};

class MoveEnvelopeControlPoint : public FreqViewState
{
public:
    using FreqViewState::FreqViewState;
    void enter() override;
    void exit(int nextIndex) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;

    float startBandwidth = 0.0f;
    float startGain = 0.0f;
};

// Registers the 18 states of a pane's table; the controller takes them.
void registerStates(GuiControllerQt& controller, FrequencyView* view);

} // namespace FreqViewStates
