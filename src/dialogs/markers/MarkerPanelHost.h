#pragma once
// What the "Files / Markers" panel (the dock, its marker list and its description editor) asks
// of the engine, the open recordings and the main window. The application implements it over
// its engine and main window and hands it to the dock; tests hand in their own. GUI thread only.

#include "options/CommandIds.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class FileMarker;
class FileMarkerData;
class FileMarkerListener;
class QAction;
class QPoint;
class QWidget;
class SearchHistoryData;
struct FileMarkerProperties;

// One open recording as the panel sees it.
class MarkerPanelSession
{
public:
    virtual ~MarkerPanelSession() = default;
    virtual std::int64_t fileId() const = 0;
    // The recording's own markers.
    virtual FileMarkerData& fileMarkers() = 0;
    virtual double frameDuration() const = 0;
    // Clears every marker's selected flag and tells the views.
    virtual void deselectAllMarkers() = 0;
    // Removes the markers marked selected as one undoable command.
    virtual void removeSelectedMarkers() = 0;
    // Records the change from `before` to the marker as it is now as one undoable command.
    virtual void changeMarker(const FileMarkerProperties& before, const FileMarker& marker) = 0;
    virtual void jumpToMarker(const FileMarker& marker, bool fitRange, bool selectRange, bool animate) = 0;
    // Asks the recording's document window to close (it may ask about unsaved changes first);
    // false when it refuses. True when there is no window.
    virtual bool closeDocument() = 0;
};

class MarkerPanelHost
{
public:
    virtual ~MarkerPanelHost() = default;

    // ---- The panel's marker list: the entries the tree shows, grouped by file.
    virtual FileMarkerData& markerTemplates() = 0;
    // Reloads markerTemplates for a search text (empty: no search) and flags (bit 0 marker texts,
    // bit 1 file names, bit 2 the current file only, bit 3 the open files only).
    virtual void saveMarkers(const std::wstring& text, int flags) = 0;
    // Set while the engine steps to the previous or next marker.
    virtual bool markerListBusy() const = 0;
    virtual SearchHistoryData& searchHistory() = 0;

    // ---- Recordings
    virtual MarkerPanelSession* currentFileSession() = 0;
    virtual bool hasActiveFileSession() const = 0;
    // Every open recording, the current one first.
    virtual std::vector<MarkerPanelSession*> fileSessions() = 0;
    virtual MarkerPanelSession* fileSessionByFileId(std::int64_t fileId) = 0;
    virtual bool isFileOpen(std::int64_t fileId) = 0;
    virtual bool activateFileSessionByFileId(std::int64_t fileId) = 0;
    // Opens the file of a marker, asking the user to locate a missing file; false when it was not
    // opened. fileWasClosed tells whether it had to be opened.
    virtual bool openMarkerFile(FileMarker& marker, bool& fileWasClosed) = 0;

    // ---- Marker services and notifications (originator: the raiser, which is not told)
    virtual void setActiveMarker(std::int64_t markerId, const void* originator, bool show, bool storeInSession) = 0;
    virtual void notifyMarkersChanged(FileMarkerListener* originator) = 0;
    // Stores a marker's compare flag and adds or removes its long-term-average overlay.
    virtual void storeMarker(const FileMarker& marker, FileMarkerListener* originator, bool compare) = 0;
    // Removes a file with its markers and descriptions from the marker database.
    virtual void deleteFileEntries(std::int64_t fileId) = 0;
    virtual void addFileMarkerListener(FileMarkerListener* listener) = 0;
    virtual void removeFileMarkerListener(FileMarkerListener* listener) = 0;

    // ---- Main window
    // True once the main window has finished starting.
    virtual bool startupCompleted() const = 0;
    // The main window's action of a command; null when it has none.
    virtual QAction* actionById(Commands::Id command) = 0;
    virtual int toolbarIconSize() const = 0;
    // The marker-list context menu (kind 14) at a global position.
    virtual void showContextMenu(int kind, const QPoint& globalPosition, QWidget* widget) = 0;
    // The main window's command that removes the entries of files that no longer exist.
    virtual void removeMissingFiles() = 0;

    // ---- Desktop services (the foundation's by default)
    // Moves a file to the user's trash; false on failure.
    virtual bool moveToTrash(const QString& path);
    virtual void showInFileManager(const QString& path);
    virtual bool fileExists(const QString& path);
};
