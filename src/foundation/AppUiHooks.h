#pragma once
// What the foundation needs of the application's user interface (the main window, the busy
// cursor, message boxes), declared here and implemented by the application, so that the
// foundation stays free of the widget toolkit. Until the application registers its hooks the
// foundation behaves as a program without windows.

#include "foundation/ScreenScale.h"

#include <optional>

class QString;
class QWidget;

class AppUiHooks
{
public:
    virtual ~AppUiHooks() = default;

    // GUI thread. The registered main application window as a widget, or null when there is
    // none. Not owned by the caller. Parent of warning boxes.
    virtual QWidget* mainAppWindowWidget() { return nullptr; }

    // GUI thread. What screen scaling reads of the screen that shows the main window, else of the
    // primary screen; none without any screen (scaling then assumes 96 dpi and ratio 1).
    virtual std::optional<ScreenMetrics> screenMetrics() { return std::nullopt; }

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
