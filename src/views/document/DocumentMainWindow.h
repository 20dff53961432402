#pragma once
// The main window as a document view controller reaches it: its one OpenGL window shared by all
// documents, its pane manager, its update pass, title and save actions, timers, busy indicator
// and context menus. The main window implements it and installs itself while it exists; without
// one (tests, tools) the controller does only what needs no main window. GUI thread only.

#include <QPoint>
#include <QRect>

class MultiOpenGLMdiParentWindow;
class OpenGLChildWindow;
class QWidget;

class DocumentMainWindow
{
public:
    virtual ~DocumentMainWindow() = default;

    static DocumentMainWindow* instance() { return slot(); }
    static void setInstance(DocumentMainWindow* window) { slot() = window; }

    // The main window's OpenGL window, or null while it has none.
    virtual MultiOpenGLMdiParentWindow* glWindow() = 0;
    // The widget to whose coordinates the pane host's rectangle is mapped.
    virtual QWidget* mainWidget() = 0;
    // Makes the tab of the session's window current; false when there is no such window.
    virtual bool activatePane(int windowNumber) = 0;
    // Refreshes the active-document state after activatePane.
    virtual void refreshActiveDocument() = 0;
    // Runs the update pass of the commands' enabled and checked states.
    virtual void updateActions() = 0;
    // Title and the visibility and enabled state of the save actions.
    virtual void refreshDocumentState() = 0;
    virtual void startDeferredUpdateTimer() = 0;
    virtual void startFollowUpTimer() = 0;
    // Count of running pitch-cache updates; the main window shows a busy indicator above zero.
    virtual void pitchCacheUpdateStarted() = 0;
    virtual void pitchCacheUpdateFinished() = 0;
    // Makes the document under a global position current.
    virtual void activateDocumentAt(const QPoint& globalPosition) = 0;
    // The rectangle of the docked panels for the image capture; empty when there are none.
    virtual QRect dockedPanelsRect() = 0;

private:
    static DocumentMainWindow*& slot()
    {
        static DocumentMainWindow* window = nullptr;
        return window;
    }
};
