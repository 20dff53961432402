#pragma once
// A marker panel host over real marker lists: a small "database" of files and markers that
// saveMarkers searches by text and scope the way the panel's flags say, open recordings with
// their own marker lists, and records of every call the panel makes. The trash is fake: it
// records the paths it was given and answers as told, never touching the disk.

#include "engine/store/database/FileMarker.h"
#include "dialogs/markers/MarkerPanelHost.h"
#include "dialogs/markers/MissingFileDialogs.h"
#include "options/SearchHistoryData.h"
#include "widgets/Prompter.h"

#include <QAction>
#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace MarkerFakes {

class Host;

// Tells the panel of its changes as the application's recordings do (every change of a
// recording's markers reaches every marker listener at once, the panel included).
class Session : public MarkerPanelSession
{
public:
    Session(Host& owner, std::int64_t id, double spf) : host(owner), file(id), secondsPerFrame(spf) {}
    std::int64_t fileId() const override { return file; }
    FileMarkerData& fileMarkers() override { return markers; }
    double frameDuration() const override { return secondsPerFrame; }
    void deselectAllMarkers() override;
    void removeSelectedMarkers() override;
    void changeMarker(const FileMarkerProperties& before, const FileMarker& marker) override;
    void jumpToMarker(const FileMarker& marker, bool fitRange, bool selectRange, bool animate) override
    {
        jumps.push_back({marker.id, fitRange, selectRange, animate});
    }
    bool closeDocument() override
    {
        ++closeRequests;
        return allowClose;
    }

    struct Jump
    {
        std::int64_t id;
        bool fit, select, animate;
    };
    Host& host;
    std::int64_t file;
    double secondsPerFrame;
    FileMarkerData markers;
    int deselectCalls = 0;
    int removeSelectedCalls = 0;
    int closeRequests = 0;
    bool allowClose = true;
    std::vector<std::pair<FileMarkerProperties, FileMarkerProperties>> changes;
    std::vector<Jump> jumps;
};

class Host : public MarkerPanelHost
{
public:
    // A file of the database; the description entry (code -2) is added as its first marker.
    void addFile(std::int64_t fileId, const QString& path, double spf = 1.0 / 48000);
    // A marker of a database file; answers its id.
    std::int64_t addMarker(std::int64_t fileId, std::int32_t start, std::int32_t end, const std::wstring& text,
                           std::int32_t code = 0x00FF0000);
    // Opens a recording of a database file with a copy of its markers; it becomes current.
    Session& openSession(std::int64_t fileId);

    FileMarkerData& markerTemplates() override { return templates; }
    void saveMarkers(const std::wstring& text, int flags) override;
    bool markerListBusy() const override { return busy; }
    SearchHistoryData& searchHistory() override { return history; }
    MarkerPanelSession* currentFileSession() override { return current; }
    bool hasActiveFileSession() const override { return current != nullptr; }
    std::vector<MarkerPanelSession*> fileSessions() override;
    MarkerPanelSession* fileSessionByFileId(std::int64_t fileId) override;
    bool isFileOpen(std::int64_t fileId) override { return fileSessionByFileId(fileId) != nullptr; }
    bool activateFileSessionByFileId(std::int64_t fileId) override;
    bool openMarkerFile(FileMarker& marker, bool& fileWasClosed) override;
    void setActiveMarker(std::int64_t markerId, const void* originator, bool show, bool store) override;
    // The listener hears it unless it raised it, as with the application's engine.
    void notifyMarkersChanged(FileMarkerListener* originator) override;
    void storeMarker(const FileMarker& marker, FileMarkerListener*, bool compare) override
    {
        stored.push_back({marker.id, compare});
    }
    void deleteFileEntries(std::int64_t fileId) override;
    void addFileMarkerListener(FileMarkerListener* l) override { listener = l; }
    void removeFileMarkerListener(FileMarkerListener* l) override
    {
        if (listener == l)
            listener = nullptr;
    }
    bool startupCompleted() const override { return started; }
    QAction* actionById(Commands::Id command) override;
    int toolbarIconSize() const override { return 16; }
    void showContextMenu(int kind, const QPoint&, QWidget*) override { menus.push_back(kind); }
    void removeMissingFiles() override { ++removeMissingCalls; }
    bool moveToTrash(const QString& path) override
    {
        trashed.push_back(path);
        return trashWorks;
    }
    void showInFileManager(const QString& path) override { shownInFileManager.push_back(path); }

    struct SearchCall
    {
        std::wstring text;
        int flags;
    };
    FileMarkerData templates;
    SearchHistoryData history;
    // The database: every file's markers in order, and the files' records.
    std::map<std::int64_t, std::vector<FileMarker>> database;
    std::map<std::int64_t, FileMarkerData::FileInfo> files;
    std::vector<std::unique_ptr<Session>> sessions;
    Session* current = nullptr;
    std::int64_t nextMarkerId = 100;
    bool busy = false;
    bool started = true;
    bool trashWorks = true;
    bool openWorks = true;
    FileMarkerListener* listener = nullptr;
    std::map<int, std::unique_ptr<QAction>> actions;
    std::vector<SearchCall> searches;
    std::vector<const void*> notified;
    std::vector<std::pair<std::int64_t, bool>> stored;
    std::vector<std::int64_t> activeMarkers;
    std::vector<std::int64_t> deletedFiles;
    std::vector<QString> trashed;
    std::vector<QString> shownInFileManager;
    std::vector<int> menus;
    int removeMissingCalls = 0;
    int openRequests = 0;
};

// Answers the marker list's questions without a dialog and records them.
class Prompts : public MarkerListPrompter, public Prompter
{
public:
    Prompts()
    {
        MarkerListPrompter::set(this);
        setPrompter(this);
    }
    ~Prompts() override
    {
        MarkerListPrompter::set(nullptr);
        setPrompter(nullptr);
    }
    bool question(QWidget*, const QString& title, const QString& text) override
    {
        questions.push_back(title + QStringLiteral("|") + text);
        return answerYes;
    }
    int removeFileChoice(QWidget*, const QString& path) override
    {
        removeDialogs.push_back(path);
        return choice;
    }
    QString openFileName(QWidget*, const QString&, const QString&) override { return chosenFile; }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
    void information(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString& title, const QString& text) override
    {
        warnings.push_back(title + QStringLiteral("|") + text);
    }

    bool answerYes = true;
    int choice = RemoveMarkerFileDialog::Cancelled;
    QString chosenFile;
    std::vector<QString> questions;
    std::vector<QString> removeDialogs;
    std::vector<QString> warnings;
};

} // namespace MarkerFakes
