// The file session as the commands' target: an added marker of a type the options' marker filter
// hides switches that type on (and asks the main window to lay out again when nothing was shown),
// and the engine selects the added marker for the session and every marker listener.
#include "../facade/fakes/EngineFixture.h"
#include "engine/control/commands/CommandHistory.h"
#include "engine/control/commands/MarkerCommands.h"
#include "engine/control/commands/SessionEditor.h"
#include "engine/store/database/FileMarker.h"
#include "engine/control/facade/EngineListeners.h"
#include "engine/control/session/FileSession.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/SearchHistoryData.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace FileSessionCommandTargetTestDetail {

using EngineFakes::EngineFixture;

struct SelectionListener : FileMarkerListener
{
    void onMarkerSelected(std::int64_t markerId, bool selected) override { heard.emplace_back(markerId, selected); }
    std::vector<std::pair<std::int64_t, bool>> heard;
};

using CommandTarget = EngineFixture;

TEST_F(CommandTarget, AnAddedTakeIsShownByTheOptionsFilterAndSelectedForEveryListener)
{
    struct Case
    {
        std::uint32_t typesBefore;
        std::uint32_t typesAfter;
        bool mainWindowAsked;
    };
    const Case cases[] = {
        {1u, 1u | 4u, false}, // ordinary ranges shown, takes hidden
        {0u, 4u, true},       // nothing shown at all
        {7u, 7u, false},      // takes already shown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typesBefore);
        FileSession* session = engine->createFileSession(true, nullptr, nullptr);
        ASSERT_NE(session, nullptr);
        SelectionListener listener;
        engine->addFileMarkerListener(&listener);
        engine->options().searchHistory().types = c.typesBefore;
        app->refreshReasons.clear();

        FileManagerCommands::EditingSession& target = session->editingSession();
        FileMarkerData& list = session->fileMarkers();
        const std::int64_t other = list.addMarker(0.3, 0.4, 0.001, L"other", kMarkerCodeAuto, session->fileId());
        list.selectOnly(other);
        const std::int64_t id = list.addMarker(0.1, 0.2, 0.001, L"take", kMarkerCodeAutoTake, session->fileId());
        const FileMarker* take = list.findMarker(id);
        ASSERT_NE(take, nullptr);
        ASSERT_EQ(take->kind(), MarkerKindTake);
        target.history().execute(
            std::make_unique<FileMarkerCommands::AddMarkerCommand>(target, take->getProperties(), true));

        EXPECT_EQ(engine->options().searchHistory().types, c.typesAfter);
        EXPECT_EQ(app->refreshReasons.contains(QStringLiteral("add marker command")), c.mainWindowAsked);
        EXPECT_EQ(listener.heard, (std::vector<std::pair<std::int64_t, bool>>{{id, true}}));
        ASSERT_NE(list.findMarker(id), nullptr);
        EXPECT_TRUE(list.findMarker(id)->selected);
        EXPECT_FALSE(list.findMarker(other)->selected);
        EXPECT_EQ(list.currentId, id);

        target.history().undo();
        EXPECT_EQ(list.findMarker(id), nullptr);
        engine->removeFileMarkerListener(&listener);
    }
}

// Removing selected markers hands those in the comparison to the engine's store with the
// comparison off: the session's list keeps that state until the removal, and the marker
// listeners hear of the change. The file description is never stored.
TEST_F(CommandTarget, TheEngineStoresAMarkerInItsFilesListAndSkipsTheDescription)
{
    FileSession* session = engine->createFileSession(true, nullptr, nullptr);
    ASSERT_NE(session, nullptr);
    struct ChangeListener : FileMarkerListener
    {
        void onMarkersChanged() override { ++changes; }
        int changes = 0;
    } listener;
    engine->addFileMarkerListener(&listener);
    // Marker listeners are told once the program runs with its main window.
    engine->markStarted();
    engine->mainWindowShown();
    FileMarkerData& list = session->fileMarkers();
    const std::int64_t id = list.addMarker(0.1, 0.2, 0.001, L"kept", kMarkerCodeAuto, session->fileId());
    FileMarker* kept = list.findMarker(id);
    ASSERT_NE(kept, nullptr);
    kept->compare = true;

    FileMarker stored = *kept;
    stored.compare = false;
    stored.text = L"stored";
    engine->storeMarker(stored, nullptr, false, false);
    EXPECT_FALSE(list.findMarker(id)->compare);
    EXPECT_EQ(list.findMarker(id)->text, L"stored");
    EXPECT_EQ(listener.changes, 1);

    ASSERT_FALSE(list.markers.empty());
    FileMarker description = list.markers.front();
    ASSERT_EQ(description.color, kMarkerCodeDescription);
    description.text = L"never stored";
    engine->storeMarker(description, nullptr, false, false);
    EXPECT_NE(list.markers.front().text, L"never stored");
    EXPECT_EQ(listener.changes, 1);
    engine->removeFileMarkerListener(&listener);
}

} // namespace FileSessionCommandTargetTestDetail
