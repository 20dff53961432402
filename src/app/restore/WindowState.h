// The main window's placement, its toolbar and dock arrangement, the marker list panel's state
// and the list of open documents, kept in the settings group "mainwindow" so that the next start
// (or the start after a crash) finds them. GUI thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QMainWindow;
namespace Options {
class AuxWindowLayout;
}

class WindowState
{
public:
    // The marker list panel's share of the group, while the panel exists.
    class MarkerPanel
    {
    public:
        virtual ~MarkerPanel() = default;
        virtual QByteArray splitterState() const = 0;
        // Restores the splitter from a non-empty state; the splitter's children become
        // non-collapsible in any case.
        virtual void restoreSplitterState(const QByteArray& state) = 0;
        virtual QStringList recentSearches() const = 0;
        virtual void setRecentSearches(const QStringList& searches) = 0;
    };

    static QString groupName();

    // Reads the group into the window before it is shown: geometry and dock state, a first-start
    // placement at 75 % of the primary screen's available area when no normal size was ever
    // stored, the marker panel's state, and maximised unless "maximized" says otherwise.
    static void restore(QMainWindow& window, MarkerPanel* panel);
    // Writes the group: geometry, dock state and "maximized" always; "pos" and "size" only in the
    // normal state (so they keep the last normal placement); the marker panel's state when it
    // exists; the open documents' files in tab order and the active one (empty for none). The
    // pane arrangement of the window layout is stored by the caller.
    static void save(const QMainWindow& window, const MarkerPanel* panel, const QStringList& sessionFiles,
                     const QString& activeSessionFile);
    // Safe mode: the whole group goes, so the window opens with the toolkit's placement.
    static void removeGroup();

    // The dock and toolbar state (version 0) in Base64 as the layout's "stateData", and back.
    static void saveStateToLayout(const QMainWindow& window, Options::AuxWindowLayout& layout);
    static bool restoreStateFromLayout(QMainWindow& window, const Options::AuxWindowLayout& layout);
};
