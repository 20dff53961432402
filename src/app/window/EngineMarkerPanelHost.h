#pragma once
// The "Files / Markers" panel's view of the running program: the open recordings of the engine,
// the marker database for searches and the main window's actions. Without an engine (a window
// made on its own) there are no recordings and no stored markers. GUI thread only.

#include "engine/store/database/FileMarker.h"
#include "dialogs/markers/MarkerPanelHost.h"

#include <map>
#include <memory>

class AppEngine;
class FileSession;
class MainWindowBase;

class EngineMarkerPanelHost : public MarkerPanelHost
{
public:
    // The window outlives the host.
    explicit EngineMarkerPanelHost(MainWindowBase* window);
    ~EngineMarkerPanelHost() override;

    FileMarkerData& markerTemplates() override { return templates; }
    void saveMarkers(const std::wstring& text, int flags) override;
    bool markerListBusy() const override { return false; }
    SearchHistoryData& searchHistory() override;

    MarkerPanelSession* currentFileSession() override;
    bool hasActiveFileSession() const override;
    std::vector<MarkerPanelSession*> fileSessions() override;
    MarkerPanelSession* fileSessionByFileId(std::int64_t fileId) override;
    bool isFileOpen(std::int64_t fileId) override;
    bool activateFileSessionByFileId(std::int64_t fileId) override;
    bool openMarkerFile(FileMarker& marker, bool& fileWasClosed) override;

    void setActiveMarker(std::int64_t markerId, const void* originator, bool show, bool storeInSession) override;
    void notifyMarkersChanged(FileMarkerListener* originator) override;
    void storeMarker(const FileMarker& marker, FileMarkerListener* originator, bool compare) override;
    void deleteFileEntries(std::int64_t fileId) override;
    void addFileMarkerListener(FileMarkerListener* listener) override;
    void removeFileMarkerListener(FileMarkerListener* listener) override;

    bool startupCompleted() const override;
    QAction* actionById(Commands::Id command) override;
    int toolbarIconSize() const override;
    void showContextMenu(int kind, const QPoint& globalPosition, QWidget* widget) override;
    void removeMissingFiles() override;

    // Set by the window once its first-show handling is done.
    void setStartupCompleted(bool done) { startupDone = done; }
    void setIconSize(int side) { iconSide = side; }

private:
    class Session;
    Session* wrap(FileSession* session);
    std::vector<FileSession*> openSessions() const;

    MainWindowBase* window;
    FileMarkerData templates;
    std::map<FileSession*, std::unique_ptr<Session>> wrappers;
    std::unique_ptr<SearchHistoryData> ownHistory;
    int iconSide = 21;
    bool startupDone = false;
};
