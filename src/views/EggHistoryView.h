#pragma once
// The EGG history: for every analysis column of the shown time range, the EGG and dEGG cycle of
// that moment as a colour-coded wavegram (time along x, the position inside the glottal cycle
// along y) with the contact-quotient, dEGG-maximum and dEGG-minimum histories drawn over it. It
// follows the waveform view's range, shows the selection, the play cursor and the hover
// cross-hair, and takes the shared selection and cursor gestures. Up to two panes: an
// EggHistoryView in pane 55 draws the second wavegram, its curves and lines into a
// SecondaryEggHistoryView's pane 59. Columns come from the EGG-history update thread, which only
// signals; everything here runs on the GUI thread.

#include "engine/signal/dsp/FrameRange.h"
#include "render/LineSink.h"
#include "views/EggWavegram.h"
#include "views/RangedViewBase.h"
#include "views/ViewSession.h"
#include "views/states/DragStates.h"

#include <QPointF>

#include <memory>
#include <vector>

class SmoothLineProgram;
class SpectrogramColumnStore;
class EggHistoryView;
class SecondaryEggHistoryView;

// Interaction shared by both EGG-history panes: hover with its published cycle value, the
// cursor value told by other panes, selection drags begun on a time scale.
class EggHistoryViewBase : public RangedViewBase2, public ViewCursorListener
{
    Q_OBJECT

public:
    EggHistoryViewBase(ViewSession* session, MultiOpenGLWindow* host, int paneId);
    ~EggHistoryViewBase() override;

    void contextMenu(QContextMenuEvent* event) override;
    void beginSelection(const QPoint& point, int mode) override;
    // Hover value: 1 at the top edge, 0 at the bottom, -1 for none.
    int setHoverPoint(int x, bool timeFlag, int y) override;
    void publishHoverValue() override;
    void hideHover() override;
    std::pair<int, int> sampleRange() const override;
    void eggCycleCursorChanged(double value) override;
    void waveViewRangeChanged(double startSeconds, double endSeconds) override;
    void waveViewRangeAdjusted() override;

    ViewSession* viewSession;
    GuiControllerQt controller{false};
};

class EggHistoryView : public EggHistoryViewBase, public EggHistoryListener
{
    Q_OBJECT

public:
    EggHistoryView(ViewSession* session, MultiOpenGLWindow* host, int paneId);
    ~EggHistoryView() override;

    bool backgroundColor(uint32_t& colour) const override;
    void paintGL() override;
    // What the pane shows instead of EGG content for a recording without an EGG channel: which
    // channel display to choose, or, for a mono recording, which no channel display helps, that
    // EGG needs a stereo recording.
    static QString missingEggText(bool monoRecording);
    void resized(int width, int height) override;
    void customUIChanged() override;
    void eggHistoryRangeComputed(const FrameRange& samples) override;
    // The first paint's GL set-up (the host's shader cache).
    void initialiseGL(ShaderProgramCache& cache);

    // One history curve (record index 1, 2 or 3) from the accepted ring: a value of 0 breaks
    // the curve. Points are (device x before the column shift, value).
    static void buildCurve(const SpectrogramColumnStore& store, int index, int paneWidth, std::vector<QPointF>& points,
                           std::vector<int>& polylineStarts);

    bool initialised = false;
    bool inSecondPosition = false;
    SecondaryEggHistoryView* secondaryView = nullptr;
    LineSink sink;
    std::unique_ptr<SmoothLineProgram> program;
    uint32_t background = 0, cqColour = 0, minimumColour = 0, maximumColour = 0;
    float cqWidth = 1, minimumWidth = 1, maximumWidth = 1;
    int columnShift = 0;
    EggWavegram wavegram;

signals:
    void updatedEggHistoryTexture(FrameRange currentFrameRange);

private:
    void readColours();
    void drawCurves();
    void drawLines();
    std::vector<QPointF> curvePoints_;
    std::vector<int> curveStarts_;
};

// The second EGG-history pane: the first pane draws into it.
class SecondaryEggHistoryView : public EggHistoryViewBase
{
    Q_OBJECT

public:
    using EggHistoryViewBase::EggHistoryViewBase;
    void paintGL() override {}
};

namespace EggHistoryViewStates {

class EggHistoryViewState : public GuiState
{
public:
    static constexpr SelectionStateId waitState = SelectionStateId::Wait;

    explicit EggHistoryViewState(RangedViewBase2* pane) : view(pane) {}
    void enter() override {}
    void exit(int) override {}
    bool leftButtonReleased(int, const QPoint&) override
    {
        controller->setState(waitState);
        return true;
    }
    bool wantsFineMove() override { return true; }
    int timeCoordinate(const QPoint& point) const { return point.x(); }
    RangedViewBase2* view;
};

class EggHistoryViewWaitState : public ViewStates::WaitStateTempl<EggHistoryViewState>
{
public:
    using WaitStateTempl::WaitStateTempl;
    bool leftButtonPressed(int modifiers, const QPoint& point) override;
    bool leftButtonReleased(int modifiers, const QPoint& point) override;
    bool mouseMoved(int modifiers, const QPoint& point) override;
    bool wheelTurned(int modifiers, int delta, const QPoint& point) override;
    bool mouseLeft(QObject* watched, QEvent* event) override;
};

// Registers the family at indices 0 to 4 of a pane's controller and makes 0 current.
void registerStates(GuiControllerQt& controller, RangedViewBase2* pane);

} // namespace EggHistoryViewStates
