#include "dialogs/markers/fakes/FakeMarkerPanelHost.h"

#include "engine/control/facade/EngineListeners.h"

#include <algorithm>

namespace MarkerFakes {

void Session::deselectAllMarkers()
{
    ++deselectCalls;
    markers.deselectAll();
    host.notifyMarkersChanged(nullptr);
}

void Session::removeSelectedMarkers()
{
    ++removeSelectedCalls;
    markers.removeSelected();
    host.notifyMarkersChanged(nullptr);
}

void Session::changeMarker(const FileMarkerProperties& before, const FileMarker& marker)
{
    changes.push_back({before, marker.getProperties()});
    host.notifyMarkersChanged(nullptr);
}

void Host::notifyMarkersChanged(FileMarkerListener* originator)
{
    notified.push_back(originator);
    if (listener && listener != originator)
        listener->onMarkersChanged();
}

void Host::addFile(std::int64_t fileId, const QString& path, double spf)
{
    FileMarkerData::FileInfo info;
    info.fullPath = path.toStdWString();
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    info.name = path.mid(slash + 1).toStdWString();
    info.secondsPerFrame = spf;
    info.timeFormat = 1;
    files[fileId] = info;
    database[fileId].push_back(
        FileMarker::withRawColor(FrameRange(0, 48000), fileId, nextMarkerId++, L"", kMarkerCodeDescription, false));
}

std::int64_t Host::addMarker(std::int64_t fileId, std::int32_t start, std::int32_t end, const std::wstring& text,
                             std::int32_t code)
{
    const std::int64_t id = nextMarkerId++;
    FileMarker m = FileMarker::withRawColor(FrameRange(start, end), fileId, id, L"", code, false);
    m.setText(text);
    database[fileId].push_back(m);
    return id;
}

Session& Host::openSession(std::int64_t fileId)
{
    auto session = std::make_unique<Session>(*this, fileId, files[fileId].secondsPerFrame);
    for (const FileMarker& m : database[fileId])
        session->markers.markers.push_back(m);
    sessions.push_back(std::move(session));
    current = sessions.back().get();
    files[fileId].isOpen = true;
    return *current;
}

void Host::saveMarkers(const std::wstring& text, int flags)
{
    searches.push_back({text, flags});
    templates.markers.clear();
    templates.fileInfoMap = files;
    templates.currentId = current ? current->markers.currentId : 0;
    const QString term = QString::fromStdWString(text);
    for (const auto& [fileId, list] : database) {
        if ((flags & 4) && (!current || current->file != fileId))
            continue;
        if ((flags & 8) && !isFileOpen(fileId))
            continue;
        const bool pathHit = (flags & 2) && QString::fromStdWString(files[fileId].name).contains(term, Qt::CaseInsensitive);
        for (const FileMarker& m : list) {
            const bool textHit = (flags & 1 || !(flags & 3)) && QString::fromStdWString(m.text).contains(term, Qt::CaseInsensitive);
            if (term.isEmpty() || pathHit || textHit)
                templates.markers.push_back(m);
        }
    }
}

std::vector<MarkerPanelSession*> Host::fileSessions()
{
    std::vector<MarkerPanelSession*> list;
    if (current)
        list.push_back(current);
    for (const auto& s : sessions)
        if (s.get() != current)
            list.push_back(s.get());
    return list;
}

MarkerPanelSession* Host::fileSessionByFileId(std::int64_t fileId)
{
    for (const auto& s : sessions)
        if (s->file == fileId)
            return s.get();
    return nullptr;
}

bool Host::activateFileSessionByFileId(std::int64_t fileId)
{
    for (const auto& s : sessions)
        if (s->file == fileId) {
            current = s.get();
            return true;
        }
    return false;
}

bool Host::openMarkerFile(FileMarker& marker, bool& fileWasClosed)
{
    ++openRequests;
    fileWasClosed = false;
    if (!openWorks)
        return false;
    if (activateFileSessionByFileId(marker.fileId))
        return true;
    fileWasClosed = true;
    openSession(marker.fileId);
    return true;
}

void Host::setActiveMarker(std::int64_t markerId, const void*, bool, bool)
{
    activeMarkers.push_back(markerId);
    if (current)
        current->markers.currentId = markerId;
}

void Host::deleteFileEntries(std::int64_t fileId)
{
    deletedFiles.push_back(fileId);
    database.erase(fileId);
    files.erase(fileId);
}

QAction* Host::actionById(Commands::Id command)
{
    auto& slot = actions[command];
    if (!slot)
        slot = std::make_unique<QAction>(QString::fromStdWString(commandIdName(command)));
    return slot.get();
}

} // namespace MarkerFakes
