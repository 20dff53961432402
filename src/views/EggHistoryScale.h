#pragma once
// The scale of the time inside one glottal cycle (0 to 1): vertical beside the EGG-history panes,
// horizontal under the short-term EGG pane. Hovering it publishes the cycle value to the other
// panes; a value published elsewhere moves its marker. GUI thread only.

#include "render/ContextMenuKinds.h"
#include "views/ScaleWindow.h"
#include "views/ViewSession.h"

class EggHistoryScale : public ScaleWindow, public ViewCursorListener
{
    Q_OBJECT

public:
    EggHistoryScale(ViewSession* session, MultiOpenGLWindow* host, int paneId);
    ~EggHistoryScale() override;

    void showCursorAt(const QPoint& point) override;
    void hideCursor() override;
    void eggCycleCursorChanged(double value) override;
    void paintScale(QPainter& painter) override;
    int contextMenuKind() const override { return ContextMenuScale; }

    // The axis length: the length set by the layout, else the pane's extent along the axis.
    int axisLength() const;
    // Side margins of a horizontal scale for a number of periods shown.
    void applyPeriodMargins(double periods);

    ViewSession* viewSession;
    double hoveredValue = -1.0;
    double cachedPeriods = 1.0;
};
