#pragma once
// Mouse states of the marker strips: the idle state selects and plays markers, the others drag a
// range marker (Alt) or one of a marker's ends. A drag is committed as one marker command when
// it changed the marker. GUI thread only.

#include "engine/store/database/FileMarker.h"
#include "render/GuiController.h"
#include "views/FreqViewMarkerView.h"

class FreqViewMarkerView;

namespace FreqViewMarkerViewStates {

class FreqViewMarkerViewState : public GuiState
{
public:
    explicit FreqViewMarkerViewState(FreqViewMarkerView* strip) : strip(strip) {}
    void enter() override {}
    void exit(int) override {}
    // Every state returns to the idle state on release, with the pointer shape of what lies
    // under the release point.
    bool leftButtonReleased(int modifiers, const QPoint& position) override;
    bool wantsFineMove() override { return true; }

    FreqViewMarkerView* strip;

protected:
    // The pointer shape for a hit code.
    static int cursorForHit(int code, bool alt);
    void switchTo(FreqViewMarkerView::StateId id);
    // One marker command through the current session.
    void commitChange(const FileMarkerProperties& before, const FileMarker& marker);
};

class WaitState : public FreqViewMarkerViewState
{
public:
    using FreqViewMarkerViewState::FreqViewMarkerViewState;
    bool mouseMoved(int modifiers, const QPoint& position) override;
    bool leftButtonPressed(int modifiers, const QPoint& position) override;
    bool leftButtonDoubleClicked(int modifiers, const QPoint& position) override;
    bool leftButtonReleased(int modifiers, const QPoint& position) override;
    bool wantsFineMove() override { return false; }

    // The marker last pressed; 0 for none.
    std::int64_t pressedMarkerId = 0;
};

// Drags a whole range marker, keeping its length and the marker inside the visible frames.
template <class Base>
class MoveMarkerTempl : public Base
{
public:
    using Base::Base;
    void enter() override;
    void exit(int next) override;
    bool mouseMoved(int modifiers, const QPoint& position) override;
    bool leftButtonDoubleClicked(int modifiers, const QPoint& position) override;

    int grabOffset = 0;
    FileMarkerProperties before;
};

struct ResizeMarkerPolicyLeft
{
    static void apply(FrameRange& range, int frame) { range.start = frame; }
};
struct ResizeMarkerPolicyRight
{
    static void apply(FrameRange& range, int frame) { range.end = frame; }
};
struct ResizeMarkerPolicyPoint
{
    static void apply(FrameRange& range, int frame) { range.start = range.end = frame; }
};

// Drags one end of a marker (or a point marker) within the visible frames.
template <class Base, class Policy>
class ResizeMarkerTempl : public Base
{
public:
    using Base::Base;
    void enter() override;
    void exit(int next) override;
    bool mouseMoved(int modifiers, const QPoint& position) override;

    FileMarkerProperties before;
};

using FVMoveFileMarker = MoveMarkerTempl<FreqViewMarkerViewState>;
using FVResizeFileMarkerLeft = ResizeMarkerTempl<FreqViewMarkerViewState, ResizeMarkerPolicyLeft>;
using FVResizeFileMarkerRight = ResizeMarkerTempl<FreqViewMarkerViewState, ResizeMarkerPolicyRight>;
using FVResizeFileMarkerPoint = ResizeMarkerTempl<FreqViewMarkerViewState, ResizeMarkerPolicyPoint>;

// Where a moved marker lands: its length kept, its start at least the first visible frame, its
// end at most the last one, and never a negative start.
FrameRange movedMarkerRange(const FrameRange& marker, int start, const FrameRange& visible);

} // namespace FreqViewMarkerViewStates
