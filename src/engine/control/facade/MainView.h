// The view of one document window as its session, the engine, the main window and the export
// dialogs reach it. The document view controller implements it; the session keeps one pointer,
// set by the controller and cleared when the controller goes. GUI thread only.
#pragma once

class MultiOpenGLWindow;
class QObject;
class QRect;
class TQViewBase;

class MainView
{
public:
    virtual ~MainView() = default;

    virtual TQViewBase* viewBase() = 0;
    // The next commitChangesAndUpdateViews lays the document out whatever its size.
    virtual void invalidateLayoutSize() = 0;
    virtual bool commitChangesAndUpdateViews(bool force) = 0;
    virtual int noteAreaWidth(bool onlyWhenVertical) = 0;
    virtual bool captureArea(const int& mask, QRect& area, bool highlight) = 0;
    // Makes this document's tab current in the main window.
    virtual void activateWindow() = 0;
    // A slider change was committed (or the sliders were shown or hidden): the views redraw them.
    // slidersShown tells whether they are shown now.
    virtual void sliderChangeCommitted(bool slidersShown) = 0;
    virtual void slidersChanged() = 0;
    virtual void slidersChanged2() = 0;
    // Closes the window (and its session) when the controller agrees.
    virtual bool closeWindow() = 0;
    virtual void applyDisplayOptions() = 0;
    virtual void applyDisplayOptionsAndRepaint() = 0;
    virtual void documentStateChanged() = 0;
    virtual bool queryFlag15() = 0;
    virtual void frequencyAxisChanged(bool repaint) = 0;
    virtual void updateCommandStates() = 0;
    virtual bool query18() = 0;
    // The document's pane host; none before the first layout.
    virtual MultiOpenGLWindow* paneHost() = 0;
    virtual int query20() = 0;
    virtual void onRecordingStarted() = 0;
    virtual void onRecordingStopped() = 0;
    // Runs the save procedure with the question first; true when the user cancelled.
    virtual bool askSaveChanges() = 0;
    virtual void repaintAll() = 0;
    virtual void highlightSliders() = 0;
    virtual void setContextPane(QObject* pane) = 0;
    // True when the window may close (may ask about unsaved changes first).
    virtual bool queryClose() = 0;
};
