#pragma once
// The mouse states of a document window. All panes of a document are drawn in one OpenGL window,
// so its mouse events reach the controller, not the panes: the wait state either starts dragging
// a border between panes or hands the event, in the pane's own coordinates, to the pane under
// the pointer; the border drag lays the document out again on every move and keeps the last
// sizes that leave the primary frequency view large enough; the deferring state keeps feeding the
// pane a drag began on until the left button is released. GUI thread only.

#include "options/WindowLayout.h"
#include "render/GuiController.h"
#include "views/document/HitTestGrid.h"

#include <QPoint>
#include <QPointer>
#include <QRect>

class BrisantoGraphView;
class OpenGLChildWindow;
class QEvent;

namespace BrisantoGraphViewStates {

// Turns a dragged distance into the window-layout field of one border. One instance per kind
// lives for the whole process.
class StateInfo
{
public:
    StateInfo();
    virtual ~StateInfo() = default;
    virtual int clampSize(BrisantoGraphView* view, int size);
    virtual void apply(HitTestGrid* tree, Options::WindowLayout* layout, int size);

    // trunc(4 x the vertical screen scale), computed by the first instance.
    static int margin();

protected:
    // A fraction limited to 0.1 .. 0.9.
    static double clampFraction(double fraction);
};

class ResizeAmbitusViewHeightInfo final : public StateInfo
{
public:
    int clampSize(BrisantoGraphView* view, int size) override;
    void apply(HitTestGrid* tree, Options::WindowLayout* layout, int size) override;
};

class ResizeAmbitusViewWidthInfo final : public StateInfo
{
public:
    void apply(HitTestGrid* tree, Options::WindowLayout* layout, int size) override;
};

class ResizeWaveViewHeightXTimeYFreqInfo final : public StateInfo
{
public:
    int clampSize(BrisantoGraphView* view, int size) override;
    void apply(HitTestGrid* tree, Options::WindowLayout* layout, int size) override;
};

class ResizeTimeRulerHeightInfo final : public StateInfo
{
public:
    int clampSize(BrisantoGraphView* view, int size) override;
    void apply(HitTestGrid* tree, Options::WindowLayout* layout, int size) override;
};

class ResizeSecondarySpectrumWidthInfo final : public StateInfo
{
public:
    int clampSize(BrisantoGraphView* view, int size) override;
    void apply(HitTestGrid* tree, Options::WindowLayout* layout, int size) override;
};

class ResizeSecondarySpectrumHeightInfo final : public StateInfo
{
public:
    int clampSize(BrisantoGraphView* view, int size) override;
    void apply(HitTestGrid* tree, Options::WindowLayout* layout, int size) override;
};

class ResizeSecondarySpectrumWidthHorzInfo final : public StateInfo
{
public:
    int clampSize(BrisantoGraphView* view, int size) override;
    void apply(HitTestGrid* tree, Options::WindowLayout* layout, int size) override;
};

class ResizeAuxPanelWidthInfo final : public StateInfo
{
public:
    int clampSize(BrisantoGraphView* view, int size) override;
    void apply(HitTestGrid* tree, Options::WindowLayout* layout, int size) override;
};

// What a press on a draggable border sets up.
struct BorderSetup
{
    int border;
    int splitId;
    bool fromFarEdge;
    bool horizontalLine;
    int cursorKind;
    StateInfo* info;
};
// The row of a border 4 .. 11 (the time ruler's far edge from the session's placement); false
// for any other border.
bool borderSetup(BrisantoGraphView* view, int border, BorderSetup& setup);

enum class StateId : int
{
    Wait = 0,
    ResizeGeneric = 1,
    DeferToChildView = 2,
};

class BrisantoGraphViewState : public GuiState
{
public:
    explicit BrisantoGraphViewState(BrisantoGraphView* view) : view(view) {}
    void enter() override {}
    void exit(int nextIndex) override { (void)nextIndex; }
    virtual void setupResize(int border, int splitId, bool fromFarEdge, StateInfo* info)
    {
        (void)border, (void)splitId, (void)fromFarEdge, (void)info;
    }
    virtual bool filterEvent(QEvent* event)
    {
        (void)event;
        return false;
    }

protected:
    // The pane object under a point of the layout (null: none), and its pane id.
    OpenGLChildWindow* paneAt(const QPoint& point, int& paneId) const;
    // Sends a mouse or wheel event rebuilt at its position minus `offset`; the pane's answer.
    static bool deliverTranslated(OpenGLChildWindow* pane, QEvent* event, const QPoint& offset);

    BrisantoGraphView* view;
};

class TQVWaitState final : public BrisantoGraphViewState
{
public:
    using BrisantoGraphViewState::BrisantoGraphViewState;
    void enter() override { hoveredPane.clear(); }
    bool leftButtonPressed(int modifiers, const QPoint& point) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;
    bool wheelTurned(int modifiers, int delta, const QPoint& point) override;
    bool mouseLeft(QObject* watched, QEvent* event) override;
    bool filterEvent(QEvent* event) override;

    QPointer<OpenGLChildWindow> hoveredPane;
};

class DeferToChildView final : public BrisantoGraphViewState
{
public:
    using BrisantoGraphViewState::BrisantoGraphViewState;
    void exit(int nextIndex) override;
    bool filterEvent(QEvent* event) override;

    QPointer<OpenGLChildWindow> target;
    QPoint offset;
};

class ResizeGeneric final : public BrisantoGraphViewState
{
public:
    explicit ResizeGeneric(BrisantoGraphView* view);
    void enter() override;
    void exit(int nextIndex) override;
    bool leftButtonReleased(int modifiers, const QPoint& point) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;
    void setupResize(int border, int splitId, bool fromFarEdge, StateInfo* info) override;

    bool horizontalLine = true;
    bool fromNearEdge = true;
    GridRect region;
    bool changed = false;
    StateInfo* info = nullptr;
    HitTestGrid scratchTree{73};
    Options::WindowLayout layout;
};

} // namespace BrisantoGraphViewStates
