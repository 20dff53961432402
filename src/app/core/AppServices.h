#pragma once
// The application services that need no application object of their own: preparing and showing
// the main window's context menus for a pane or widget, copying the sample recordings into the
// user's folder, the path of a help page, and the "main window shown" signal for outside
// processes. GUI thread only.

#include <QString>

class MainWindowBase;
class QMenu;
class QPoint;

namespace AppServices {

// The pane ids that change what the context menus offer.
inline constexpr int kAmplitudeScalePane = 23;
inline constexpr int kSpectrumPianoPane = 41;
inline constexpr int kSpectrumStaffPane = 42;

// The context menu of kind with its ruler and hide entries set for the pane (paneId -1 for a
// widget that is no pane); null when the window has no such menu.
QMenu* prepareContextMenu(MainWindowBase& window, int kind, int paneId, bool showDeleteRuler);

// Writes the sample recordings that are not yet in folder (files already there are kept as they
// are) and makes every writable file directly in folder read-only. False when the folder cannot
// be made.
bool copySampleFiles(const QString& folder);

// The English web help page of the program's resources (the help is English whatever the
// interface language).
QString helpPagePath(const QString& page);

// Sets the named "main window shown" event for processes that wait for it; best effort.
void signalMainWindowShown();
// The name of that event as this platform spells it.
QString mainWindowShownEventName();

} // namespace AppServices
