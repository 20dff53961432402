#pragma once
// What the foundation needs of the application's user interface (the main window, the busy
// cursor, message boxes), declared here and implemented by the application, so that the
// foundation stays free of the widget toolkit. Until the application registers its hooks the
// foundation behaves as a program without windows.

class QString;
class QWidget;
class QScreen;

class AppUiHooks
{
public:
    virtual ~AppUiHooks() = default;

    // GUI thread. The registered main application window as a widget, or null when there is
    // none. Not owned by the caller. Parent of warning boxes.
    virtual QWidget* mainAppWindowWidget() { return nullptr; }

    // GUI thread. The screen that shows the main window, or null when there is no main window
    // (screen scaling then uses the primary screen). Not owned by the caller.
    virtual QScreen* mainWindowScreen() { return nullptr; }

    // GUI thread. Ends every busy-cursor phase and restores the normal cursor
    // (CursorManager::reset), so that a warning box is not covered by a wait cursor.
    virtual void resetCursor() {}

    // GUI thread. Shows a modal warning box with the title, the text, the single button OK and no
    // default button, parented to parent (may be null); returns when the box is closed.
    virtual void showWarningBox(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The registered hooks (not owned), or null. The application sets them at start-up and clears
// them before it destroys the object; tests set fakes.
AppUiHooks* appUiHooks();
void setAppUiHooks(AppUiHooks* hooks);
