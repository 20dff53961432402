#include "app/window/EngineMarkerPanelHost.h"

#include "engine/control/facade/EngineListeners.h"
#include "app/core/MainWindowBase.h"

#include "engine/control/commands/SessionEditor.h"
#include "engine/store/database/MarkerDB.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/MainApp.h"
#include "engine/control/facade/MainView.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionOperations.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options/SearchHistoryData.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace EngineMarkerPanelHostDetail {

AppEngine* runningEngine()
{
    return AppEngine::running();
}

} // namespace EngineMarkerPanelHostDetail


// One open recording; changes to its markers go through its undoable marker commands.
class EngineMarkerPanelHost::Session : public MarkerPanelSession
{
public:
    explicit Session(FileSession* s) : session(s) {}

    std::int64_t fileId() const override { return session->fileId(); }
    FileMarkerData& fileMarkers() override { return session->fileMarkers(); }
    double frameDuration() const override { return session->frameDuration(); }
    void deselectAllMarkers() override
    {
        session->fileMarkers().deselectAll();
        if (AppEngine* engine = EngineMarkerPanelHostDetail::runningEngine())
            engine->notifyMarkersChanged();
    }
    void removeSelectedMarkers() override { FileManagerCommands::SessionEditor(session->editingSession()).removeSelectedMarkers(); }
    void changeMarker(const FileMarkerProperties& before, const FileMarker& marker) override
    {
        FileManagerCommands::SessionEditor(session->editingSession()).changeMarker(before, marker);
    }
    void jumpToMarker(const FileMarker& marker, bool fitRange, bool selectRange, bool animate) override
    {
        session->jumpToMarker(marker, fitRange, selectRange, animate);
    }
    bool closeDocument() override
    {
        MainView* view = session->mainView();
        return !view || view->closeWindow();
    }

    FileSession* session;
};

EngineMarkerPanelHost::EngineMarkerPanelHost(MainWindowBase* w) : window(w) {}

EngineMarkerPanelHost::~EngineMarkerPanelHost() = default;

std::vector<FileSession*> EngineMarkerPanelHost::openSessions() const
{
    std::vector<FileSession*> list;
    AppEngine* engine = EngineMarkerPanelHostDetail::runningEngine();
    if (!engine)
        return list;
    FileSession* current = engine->hasActiveFileSession() ? engine->currentFileSession() : nullptr;
    if (current)
        list.push_back(current);
    for (FileSession* s : engine->sessionList())
        if (s != current)
            list.push_back(s);
    return list;
}

EngineMarkerPanelHost::Session* EngineMarkerPanelHost::wrap(FileSession* session)
{
    if (!session)
        return nullptr;
    // Wrappers of closed recordings go: a new session may come at a freed address.
    const std::vector<FileSession*> open = openSessions();
    for (auto it = wrappers.begin(); it != wrappers.end();) {
        if (std::find(open.begin(), open.end(), it->first) == open.end())
            it = wrappers.erase(it);
        else
            ++it;
    }
    std::unique_ptr<Session>& entry = wrappers[session];
    if (!entry)
        entry = std::make_unique<Session>(session);
    return entry.get();
}

void EngineMarkerPanelHost::saveMarkers(const std::wstring& text, int flags)
{
    AppEngine* engine = EngineMarkerPanelHostDetail::runningEngine();
    FileMarkerData open;
    if (engine) {
        FileSessionOperations::GetFileMarkers collect(open);
        engine->forEachFileSession(collect, true);
    }
    MarkerDB* db = engine ? engine->markerDB() : nullptr;
    const std::int64_t currentFile =
        engine && engine->hasActiveFileSession() && engine->currentFileSession() ? engine->currentFileSession()->fileId() : 0;
    const bool scoped = flags & (MarkerDB::SearchCurrentFileOnly | MarkerDB::SearchOpenFilesOnly);
    if (!text.empty() && db && db->isOpen()) {
        // The search rows of the open recordings hold their markers as they are now.
        FileSessionOperations::SaveTempMarkers mirror;
        engine->forEachFileSession(mirror, true);
        db->searchMarkers(open, templates, text, flags, currentFile);
    } else {
        // No search text: the open files' markers, then the stored markers of other files.
        templates = open;
        if (flags & MarkerDB::SearchCurrentFileOnly) {
            std::erase_if(templates.markers, [currentFile](const FileMarker& m) { return m.fileId != currentFile; });
        }
        if (!scoped && db && db->isOpen())
            db->getRecentMarkers(templates, false);
    }
    templates.currentId = open.currentId;
}

SearchHistoryData& EngineMarkerPanelHost::searchHistory()
{
    if (AppEngine* engine = EngineMarkerPanelHostDetail::runningEngine())
        return engine->options().searchHistory();
    if (!ownHistory)
        ownHistory = std::make_unique<SearchHistoryData>();
    return *ownHistory;
}

MarkerPanelSession* EngineMarkerPanelHost::currentFileSession()
{
    AppEngine* engine = EngineMarkerPanelHostDetail::runningEngine();
    if (!engine || !engine->hasActiveFileSession())
        return nullptr;
    return wrap(engine->currentFileSession());
}

bool EngineMarkerPanelHost::hasActiveFileSession() const
{
    AppEngine* engine = EngineMarkerPanelHostDetail::runningEngine();
    return engine && engine->hasActiveFileSession();
}

std::vector<MarkerPanelSession*> EngineMarkerPanelHost::fileSessions()
{
    std::vector<MarkerPanelSession*> list;
    for (FileSession* s : openSessions())
        list.push_back(wrap(s));
    return list;
}

MarkerPanelSession* EngineMarkerPanelHost::fileSessionByFileId(std::int64_t fileId)
{
    for (FileSession* s : openSessions())
        if (s->fileId() == fileId)
            return wrap(s);
    return nullptr;
}

bool EngineMarkerPanelHost::isFileOpen(std::int64_t fileId)
{
    for (FileSession* s : openSessions())
        if (s->fileId() == fileId)
            return true;
    return false;
}

bool EngineMarkerPanelHost::activateFileSessionByFileId(std::int64_t fileId)
{
    AppEngine* engine = EngineMarkerPanelHostDetail::runningEngine();
    return engine && engine->activateFileSessionByFileId(fileId);
}

bool EngineMarkerPanelHost::openMarkerFile(FileMarker& marker, bool& fileWasClosed)
{
    fileWasClosed = false;
    AppEngine* engine = EngineMarkerPanelHostDetail::runningEngine();
    MainApp* app = engine ? engine->mainApp() : nullptr;
    return app && app->openMarkerFile(&marker, fileWasClosed);
}

void EngineMarkerPanelHost::setActiveMarker(std::int64_t markerId, const void* originator, bool show, bool storeInSession)
{
    (void)originator;
    AppEngine* engine = EngineMarkerPanelHostDetail::runningEngine();
    if (!engine || !engine->hasActiveFileSession())
        return;
    FileSession* session = engine->currentFileSession();
    FileMarkerData& markers = session->fileMarkers();
    if (storeInSession)
        markers.currentId = markerId;
    if (show) {
        markers.selectOnly(markerId);
        engine->notifyMarkersChanged();
    }
}

void EngineMarkerPanelHost::notifyMarkersChanged(FileMarkerListener* originator)
{
    if (AppEngine* engine = EngineMarkerPanelHostDetail::runningEngine())
        engine->notifyMarkersChanged(originator);
}

void EngineMarkerPanelHost::storeMarker(const FileMarker& marker, FileMarkerListener* originator, bool compare)
{
    AppEngine* engine = EngineMarkerPanelHostDetail::runningEngine();
    if (!engine)
        return;
    FileMarker stored = marker;
    stored.compare = compare;
    engine->storeMarker(stored, originator, compare, true);
    // Unticking has told every view already; a tick is shown by the other marker views too.
    if (compare)
        engine->notifyMarkersChanged(originator);
}

void EngineMarkerPanelHost::deleteFileEntries(std::int64_t fileId)
{
    AppEngine* engine = EngineMarkerPanelHostDetail::runningEngine();
    if (MarkerDB* db = engine ? engine->markerDB() : nullptr)
        db->deleteFileEntries(fileId);
}

void EngineMarkerPanelHost::addFileMarkerListener(FileMarkerListener* listener)
{
    if (AppEngine* engine = AppEngine::global(); engine && engine->hasImplementation())
        engine->addFileMarkerListener(listener);
}

void EngineMarkerPanelHost::removeFileMarkerListener(FileMarkerListener* listener)
{
    if (AppEngine* engine = AppEngine::global(); engine && engine->hasImplementation())
        engine->removeFileMarkerListener(listener);
}

bool EngineMarkerPanelHost::startupCompleted() const
{
    return startupDone;
}

QAction* EngineMarkerPanelHost::actionById(Commands::Id command)
{
    return window ? window->actionById(command) : nullptr;
}

int EngineMarkerPanelHost::toolbarIconSize() const
{
    return iconSide;
}

void EngineMarkerPanelHost::showContextMenu(int kind, const QPoint& globalPosition, QWidget* widget)
{
    (void)widget;
    if (!window)
        return;
    if (QMenu* menu = window->contextMenu(kind)) {
        window->prepareMenu(menu);
        menu->exec(globalPosition);
    }
}

void EngineMarkerPanelHost::removeMissingFiles()
{
    if (!window)
        return;
    if (QAction* action = window->actionById(Commands::MarkersRemoveMissingFiles))
        action->trigger();
}
