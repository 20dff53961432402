// Stepping through the markers of the active window: the next or previous marker, counted from
// where the cursor is or, while a glide runs, from where it will end, so that repeated commands
// during a glide step on from marker to marker instead of finding the same one again.
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/AppEngineImplementation.h"

#include "engine/store/database/FileMarker.h"
#include "engine/control/session/Animation.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionViewData.h"

namespace AppEngineMarkerNavigationDetail {

void goToAdjacentMarker(AppEngineImplementation& engine, bool next, bool zoom)
{
    // Stepping needs the active window's own markers; the panel's cross-file list is not kept by
    // the engine, so without an active window there is nothing to step through.
    if (!engine.hasActiveFileSession())
        return;
    FileSession& session = *engine.currentFileSession();
    const int position = session.viewData()->animation->effectiveCursor();
    FileMarkerData& list = session.fileMarkers();

    const std::int64_t previousId = list.currentId;
    const FileMarker* previous = previousId != 0 ? list.findMarker(previousId) : nullptr;
    const bool previousSelected = previous && previous->selected;

    if (next)
        list.selectNext(position);
    else
        list.selectPrevious(position);

    const FileMarker* found = list.currentId != 0 ? list.findMarker(list.currentId) : nullptr;
    // The list leaves the current marker in place when it finds nothing after the position; a
    // marker that does not lie after it was not found.
    if (found && next && position >= 0 && found->range.start <= position)
        found = nullptr;
    if (!found) {
        // Nothing to go to: the list stays as it was (the search has already unmarked the
        // current marker).
        if (FileMarker* restored = previousId != 0 ? list.findMarker(previousId) : nullptr)
            restored->selected = previousSelected;
        list.currentId = previousId;
        return;
    }

    // A copy: the jump and the selection rework the list the marker lives in.
    const FileMarker marker = *found;
    session.jumpToMarker(marker, zoom, zoom, true);
    engine.selectMarker(marker.id, nullptr, false, true);
}

} // namespace AppEngineMarkerNavigationDetail

void AppEngineImplementation::goToNextMarker(bool zoom)
{
    AppEngineMarkerNavigationDetail::goToAdjacentMarker(*this, true, zoom);
}

void AppEngineImplementation::goToPreviousMarker(bool zoom)
{
    AppEngineMarkerNavigationDetail::goToAdjacentMarker(*this, false, zoom);
}

void AppEngine::goToNextMarker(bool zoom)
{
    if (impl)
        impl->goToNextMarker(zoom);
}

void AppEngine::goToPreviousMarker(bool zoom)
{
    if (impl)
        impl->goToPreviousMarker(zoom);
}
