#pragma once
// The modeless top-level tool windows (data export, image export, settings, tone generator) in
// the order they were last activated, the most recent last. Floating containers are stacked
// under them, and the main window finds or hides them through this list. Process-wide, GUI
// thread only, not locked; the dialogs are not owned.

#include <QList>

class QDialog;

class TopLevelDialogStack
{
public:
    // Appends a dialog that is not listed yet (the tool windows call it when they are made).
    static void add(QDialog* dialog);
    // Removes every occurrence (their destructors call it).
    static void remove(QDialog* dialog);
    // Moves a dialog to the end, adding it when it is not listed.
    static void bringToTop(QDialog* dialog);
    // Raises every listed dialog, first to last, so the most recent one ends on top.
    static void raiseAll();
    // The list in order, the most recently activated last.
    static const QList<QDialog*>& dialogs();
};
