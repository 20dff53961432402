#pragma once
// The waveform pane of a document: the sound of the frequency views' visible range with the
// selection, cursor and hover gestures of the time-axis panes, and its time scale. It follows
// the visible range through the session's update hub and shares its hover position with the
// other panes of the session. GUI thread only.

#include "render/ContextMenuKinds.h"
#include "views/TimeRulerEventManager.h"
#include "views/TimeScaleBase.h"
#include "views/WaveViewBase.h"

class WaveView : public WaveViewBase, public WaveViewRangeListener
{
    Q_OBJECT

public:
    WaveView(render::FileSession* session, MultiOpenGLWindow* host, int paneId);
    ~WaveView() override;

    void beginSelection(const QPoint& point, int mode) override;
    void clearHover(int flag) override;
    void publishHoverValue() override;
    bool visibilityRule() const override;
    bool isInteractive() const override;
    void customUIChanged() override;
    void onAmplitudeChanged() override;

    void waveViewRangeChanged(double startSeconds, double endSeconds) override;
    void waveViewRangeAdjusted() override;
    void waveViewPositionChanged(double seconds, int sample) override;

    // Another pane of the session moved its cursor: 0x2 hides the hover, 0x10 carries a level.
    void cursorChanged(int flags, double level);

    // The visibility rule for a window-visibility mask.
    static bool visibleFor(uint32_t windowVisibility);

private:
    TimeRulerEventManager* registeredManager = nullptr;
};

class WaveViewTimeScale : public TimeScaleBase, public WaveViewRangeListener
{
    Q_OBJECT

public:
    WaveViewTimeScale(render::FileSession* session, MultiOpenGLWindow* host, RangedViewBase* owner, int paneId);
    ~WaveViewTimeScale() override;

    void resized(int width, int height) override;
    int contextMenuKind() const override { return ContextMenuSecondaryTimeScale; }

    void waveViewRangeChanged(double startSeconds, double endSeconds) override;
    void waveViewRangeAdjusted() override;
    void waveViewPositionChanged(double seconds, int sample) override;

    // The time range and axis length from the waveform's model output.
    void readRange();

protected:
    void prepareScale() override;

private:
    TimeRulerEventManager* registeredManager = nullptr;
};
