#pragma once
// The time axis of the time ruler: its wheel zooms and its drags pan the ruler's own shown
// range. GUI thread only.

#include "render/ContextMenuKinds.h"
#include "views/TimeRulerEventManager.h"
#include "views/TimeScaleBase.h"

class TimeRulerTimeScale : public TimeScaleBase, public TimeRulerListener
{
    Q_OBJECT

public:
    TimeRulerTimeScale(render::FileSession* session, MultiOpenGLWindow* host, RangedViewBase* owner, int paneId);
    ~TimeRulerTimeScale() override;

    void wheel(int modifiers, int delta, int pixel) override;
    void dragTo(int modifiers, double anchorFrame, int pixel) override;
    void autoScroll(int step) override;
    int contextMenuKind() const override { return ContextMenuTimelineTimeScale; }

    void timeRulerChanged() override;
    void timeRulerAdjusted() override;
    void timeRulerPositionChanged(double seconds) override;

    // Moves the time-range model's shown range by g frames.
    void shiftShownRange(int g);

protected:
    void prepareScale() override;

private:
    TimeRulerEventManager* rulerManager = nullptr;
};
