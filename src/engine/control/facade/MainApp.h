// The application as the engine, the sessions and the views see it: the interface through which
// they reach the user interface without knowing the main window. The application object
// implements it and hands it to the engine at start-up.
#pragma once

#include <QString>

#include <string>

class FileMarker;
class QPoint;
class QWidget;

// A file's embedded markers differ from those stored in the marker database: which to keep.
struct MarkerConflictRequest
{
    QString path;
    // Envelope tags and save times of the two versions ("tag" and "saveTime").
    QString fileTag;
    QString fileSaveTime;
    QString databaseTag;
    QString databaseSaveTime;
    int fileMarkerCount = 0;
    int databaseMarkerCount = 0;
    // Set by the application when the file's version is to be kept.
    bool keepFileVersion = false;
};

class MainApp
{
public:
    virtual ~MainApp() = default;
    // GUI thread. Lets the main window lay its documents out again; the texts are for the log.
    virtual void refreshViews(const char* reason, const char* sourceFile, int sourceLine) = 0;
    // GUI thread. Opens a new document window (which asks the engine for a new session).
    virtual void newFileWindow() = 0;
    // Any thread: hands the end code of the playback stream to the GUI thread (queued), where it
    // reaches AppEngine::onPlaybackEvent.
    virtual void notifyPlayerThreadEnded(int exitCode) = 0;
    // GUI thread. Finds and opens the file of a marker; false when the user refuses.
    virtual bool openMarkerFile(FileMarker* marker, bool& fileWasClosed) = 0;
    // GUI thread. Answers the session's question; false cancels what asked.
    virtual bool confirmRequest(MarkerConflictRequest& request) = 0;
    virtual void applyHotkeys() = 0;
    virtual void saveWindowState(void* windowLayout) = 0;
    virtual void restoreWindowState(void* windowLayout) = 0;
    virtual bool showPaneContextMenu(int kind, const QPoint& point, void* pane, bool showDeleteRuler) = 0;
    virtual bool showWidgetContextMenu(int kind, const QPoint& point, QWidget* widget, bool showDeleteRuler) = 0;
    // The pane on which the last pane context menu was opened (null when none).
    virtual const void* contextMenuPane() const { return nullptr; }
    virtual std::wstring applicationFolder() = 0;
    // GUI thread. On while recording or playing: every presented frame of the main window's
    // drawing window runs AppEngine::tick and asks for the next frame.
    virtual void setContinuousRedraw(bool on) = 0;
};
