#pragma once
// The ruler states of the scales: on a frequency scale a press near a frequency ruler drags it
// (whole Hz, together with the formant filter it stands for), on the amplitude scale a press near
// an amplitude ruler drags that. A ruler released outside the axis is removed, unless it stands
// for a formant filter; whether it goes is decided anew on every move. A scale without rulers
// (no pixel slot or no frequency converter) keeps the plain hover, drag and wheel of its wait
// state. Owned by the scale's controller; GUI thread only.

#include "views/ScaleWindow.h"

namespace ScaleWindowStates {

class FreqScaleWaitState : public SWWaitState
{
public:
    using SWWaitState::SWWaitState;
    bool leftButtonPressed(int modifiers, const QPoint& point) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;
};

class FreqScaleMoveRulerState : public ScaleWindowState
{
public:
    using ScaleWindowState::ScaleWindowState;
    void enter() override;
    void exit(int nextIndex) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;

    bool removeOnRelease = false;
};

class AmplitudeScaleWaitState : public SWWaitState
{
public:
    using SWWaitState::SWWaitState;
    bool leftButtonPressed(int modifiers, const QPoint& point) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;
};

class AmplitudeScaleMoveRulerState : public ScaleWindowState
{
public:
    using ScaleWindowState::ScaleWindowState;
    void enter() override;
    void exit(int nextIndex) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;

    bool removeOnRelease = false;
};

} // namespace ScaleWindowStates
