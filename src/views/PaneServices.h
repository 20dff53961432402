#pragma once
// What the analysis panes ask of the main window: its context menus and the pointer shape. The
// application installs an implementation at start-up; without one (tests, start-up) the calls do
// nothing. GUI thread only.

#include <QPoint>

class OpenGLChildWindow;

class PaneServices
{
public:
    // Pointer shapes by kind.
    enum Cursor : int
    {
        Arrow = 0,
        PointingHand = 1,
        HorizontalResize = 2,
        MoveAll = 3,
        SplitHorizontal = 5,
        OpenHand = 6,
        ClosedHand = 8,
    };

    virtual ~PaneServices();
    // Pops up the main window's context menu of a kind at a global position for a pane.
    virtual void showContextMenu(int kind, const QPoint& globalPosition, OpenGLChildWindow* pane) = 0;
    virtual void setCursor(int kind) = 0;

    // The installed services (not owned) or null.
    static PaneServices* installed();
    static void install(PaneServices* services);
};

namespace PaneServicesCall {
void showContextMenu(int kind, const QPoint& globalPosition, OpenGLChildWindow* pane);
void setCursor(int kind);
}
