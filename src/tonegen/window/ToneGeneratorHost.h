#pragma once
// What the "Generate Sound" window needs of the main window, which lives above this library: the
// application installs its implementation at start-up. Without one (tests, a process without a
// main window) the window leaves out what it would ask for. GUI thread only.

#include "options/CommandIds.h"

#include <QString>

class QAction;

class ToneGeneratorHost
{
public:
    virtual ~ToneGeneratorHost() = default;
    // The main window's action of a command, or null. Not owned.
    virtual QAction* commandAction(Commands::Id command) const = 0;
    // Shows and raises the vowel chart panel.
    virtual void showVowelChart() = 0;
    // Opens a page of the program's help.
    virtual void openHelpPage(const QString& page) = 0;
    // Shows a file in the desktop's file manager.
    virtual void showInExplorer(const QString& path) = 0;
    // The edge of the main window's toolbar icons in pixels.
    virtual int toolbarIconSize() const = 0;

    // The installed host (not owned), or null.
    static ToneGeneratorHost* current();
    static void install(ToneGeneratorHost* host);
};
