// Marker and slider commands: add, change and list changes with undo and redo, the marker-type
// filter, slider snapshots and the slider inserted over the selection.
#include "engine/control/commands/MarkerCommands.h"
#include "engine/control/commands/SliderCommands.h"
#include "fakes/FakeCommandSession.h"

#include <gtest/gtest.h>

#include <cmath>

namespace MarkerSliderCommandsTestDetail {

using namespace FileMarkerCommands;
using namespace FileManagerCommands;

// The tests act on the fake session's marker list and slider set directly or through its command
// history, then read the effects from the fields the fake records, such as selectedMarker,
// typesShown and the notification counters.
class MarkerCommandFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(session.valid); }
    // Puts a marker straight into the list with no history entry, because the commands under test
    // are built for a marker that is already there. Times are in seconds and spf relates them to
    // frames.
    std::int64_t addLive(double t0, double t1, std::int32_t code)
    {
        return session.markers.addMarker(t0, t1, session.spf, L"x", code, session.fileIdValue);
    }
    // 1000 frames at 1000 frames per second make one second of sound, so frame 300 lies at 0.3 s.
    FakeCommandSession session{1, std::vector<float>(1000, 0.25f)};
};

TEST_F(MarkerCommandFixture, AnAddedMarkerIsRemovedByUndoAndComesBackWithItsIdOnRedo)
{
    const std::int64_t id = addLive(0.1, 0.2, kMarkerCodeAuto);
    // Copied out while the marker exists. After the undo the list no longer has it, and the redo
    // has to rebuild it, id included, from what the command keeps.
    const FileMarkerProperties added = session.markers.findMarker(id)->getProperties();
    session.commands.execute(std::make_unique<AddMarkerCommand>(session, added, true));
    EXPECT_EQ(session.selectedMarker, id);
    EXPECT_EQ(session.commands.undoNames(), std::vector<std::wstring>{L"ui36"});
    session.commands.undo();
    EXPECT_EQ(session.markers.findMarker(id), nullptr);
    // Cleared so that the last check proves the redo selects the marker again and does not just
    // see the value left by execute.
    session.selectedMarker = 0;
    session.commands.redo();
    ASSERT_NE(session.markers.findMarker(id), nullptr);
    EXPECT_EQ(session.markers.findMarker(id)->getProperties().range, added.range);
    EXPECT_EQ(session.markers.findMarker(id)->text, L"x");
    EXPECT_EQ(session.selectedMarker, id);
}

TEST_F(MarkerCommandFixture, AddingAHiddenKindSwitchesItsFilterBitOn)
{
    struct Case
    {
        int shownBefore;
        int shownAfter;
        int mainWindowNotified;
    };
    // Takes need bit 4; a filter that showed nothing also tells the main window.
    for (const Case c : {Case{1, 5, 0}, Case{0, 4, 1}, Case{-1, -1, 0}, Case{4, 4, 0}}) {
        session.typesShown = c.shownBefore;
        // Reset in each round, so the expected 0 or 1 counts that round's notifications alone.
        session.mainWindowNotifications = 0;
        // The history grows by one command a round, so the starts are 0.30, 0.31, 0.32 and 0.33
        // and no two rounds add the same range.
        const std::int64_t id = addLive(0.3 + 0.01 * session.commands.size(), 0.5, kMarkerCodeAutoTake);
        session.commands.execute(
            std::make_unique<AddMarkerCommand>(session, session.markers.findMarker(id)->getProperties(), false));
        EXPECT_EQ(session.typesShown, c.shownAfter) << c.shownBefore;
        EXPECT_EQ(session.mainWindowNotifications, c.mainWindowNotified) << c.shownBefore;
    }
}

TEST_F(MarkerCommandFixture, DeletingTwoSelectedMarkersIsUndoneInTheirSortedPlaces)
{
    const std::int64_t a = addLive(0.1, 0.2, kMarkerCodeAuto);
    const std::int64_t b = addLive(0.3, 0.4, kMarkerCodeAuto);
    const std::int64_t c = addLive(0.5, 0.6, kMarkerCodeAuto);
    // Taken before the removal, since the removal is done on the live list before the command
    // exists. This snapshot is what undo returns to; the list without a and c is what redo must
    // bring back.
    const FileMarkerSnapshot before = session.markers.takeSnapshot();
    session.markers.setSelected(a, true);
    session.markers.setSelected(c, true);
    ASSERT_TRUE(session.markers.removeSelected());
    session.commands.execute(std::make_unique<ModifyMarkersCommand>(session, FileMarkerCommandBase::DeleteSelected, before),
                            true);
    EXPECT_EQ(session.commands.undoNames(), std::vector<std::wstring>{L"ui37"});
    session.commands.undo();
    // The list has one entry of its own at index 0, so the three markers make four. Finding a and
    // c on either side of b shows that undo restores their places and does not append them.
    ASSERT_EQ(session.markers.markers.size(), 4u);
    EXPECT_EQ(session.markers.markers[1].id, a);
    EXPECT_EQ(session.markers.markers[2].id, b);
    EXPECT_EQ(session.markers.markers[3].id, c);
    session.commands.redo();
    ASSERT_EQ(session.markers.markers.size(), 2u);
    EXPECT_EQ(session.markers.markers[1].id, b);
}

TEST_F(MarkerCommandFixture, AChangeOfAMissingMarkerDoesNothing)
{
    const std::int64_t id = addLive(0.1, 0.2, kMarkerCodeAuto);
    FileMarker* m = session.markers.findMarker(id);
    // Copied before the text is edited through m; read afterwards, it would already hold the new
    // text and undo would have nothing to go back to.
    const FileMarkerProperties before = m->getProperties();
    m->text = L"new";
    session.commands.execute(std::make_unique<ChangeMarkerCommand>(session, before, *m));
    session.commands.undo();
    EXPECT_EQ(session.markers.findMarker(id)->text, L"x");
    // Removed behind the history's back, so the redo looks for an id that is gone. It must neither
    // bring the marker back nor add a journal entry for a change it did not make.
    session.markers.removeMarker(id);
    const size_t journalBefore = session.journal.size();
    session.commands.redo();
    EXPECT_EQ(session.markers.findMarker(id), nullptr);
    EXPECT_EQ(session.journal.size(), journalBefore);
}

// Start and end are in seconds; fields not set here keep their defaults.
OvertoneSlider slider(float start, float end, float f)
{
    OvertoneSlider s;
    s.start = start;
    s.end = end;
    s.fundamental = f;
    return s;
}

TEST_F(MarkerCommandFixture, ASliderCommandRestoresItsExactSnapshots)
{
    SliderData& data = session.sliders;
    data.temporal = true;
    data.activeSliders = {slider(0.1f, 0.2f, 200.0f), slider(0.4f, 0.5f, 300.0f)};
    data.useAllSliders();
    SliderSnapshot before;
    data.takeSnapshot(before);
    // The sliders are edited before the command is built. It is handed only the earlier state, so
    // the state for redo has to come from the live sliders.
    data.activeSliders[0].fundamental = 250.0f;
    data.activeSliders[1].start = 0.6f;
    data.activeSliders[1].end = 0.7f;
    session.commands.execute(std::make_unique<SliderCommand>(session, before, SliderChangeKind::SpaceEvenly), true);
    SliderSnapshot after;
    data.takeSnapshot(after);
    EXPECT_EQ(session.commands.undoNames(), std::vector<std::wstring>{L"ui46"});

    session.commands.undo();
    SliderSnapshot now;
    data.takeSnapshot(now);
    EXPECT_EQ(now.entries, before.entries);
    // Other slider settings changed in between do not disturb the redo.
    data.activeSliders[0].fundamental = 999.0f;
    session.commands.redo();
    data.takeSnapshot(now);
    EXPECT_EQ(now.entries, after.entries);
    // Two in total over execute, undo and redo: the edits were already live when the command was
    // executed, and the undo and the redo are what change the sliders.
    EXPECT_EQ(session.sliderNotifications, 2);
}

TEST_F(MarkerCommandFixture, ASliderInsertedInsideATemporalSliderSplitsIt)
{
    SliderData& data = session.sliders;
    data.temporal = true;
    data.activeSliders = {slider(0.1f, 0.8f, 200.0f)};
    data.useAllSliders();
    // Frames 300 to 500 are 0.3 to 0.5 s, inside the slider from 0.1 to 0.8 s. The split leaves a
    // head from 0.1 to 0.3 and a tail from 0.5 to 0.8, both still at 200, around the new slider at
    // 440.
    session.windowSelection = FrameRange(300, 500);
    session.commands.execute(std::make_unique<InsertSliderAtSelectionCommand>(session, 440.0f, 0));
    ASSERT_EQ(data.activeSliders.size(), 3u);
    const float expected[3][3] = {{0.1f, 0.3f, 200.0f}, {0.3f, 0.5f, 440.0f}, {0.5f, 0.8f, 200.0f}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(data.activeSliders[i].start, expected[i][0], 1e-5) << i;
        EXPECT_NEAR(data.activeSliders[i].end, expected[i][1], 1e-5) << i;
        EXPECT_NEAR(data.activeSliders[i].fundamental, expected[i][2], 1e-3) << i;
    }
    session.commands.undo();
    ASSERT_EQ(data.activeSliders.size(), 1u);
    // Undo has to restore the old slider whole. Merely taking out the inserted one would leave two
    // pieces, the first ending at 0.3.
    EXPECT_NEAR(data.activeSliders[0].end, 0.8f, 1e-6);
    session.commands.redo();
    EXPECT_EQ(data.activeSliders.size(), 3u);
}

TEST_F(MarkerCommandFixture, WithTheStaticSetTheInsertedSliderLeavesTheOthersAlone)
{
    SliderData& data = session.sliders;
    ASSERT_FALSE(data.temporal);
    data.insertSlider(0.0, 1.0, 200.0f, 0);
    ASSERT_EQ(data.numSliders, 1);
    // Copied as values, because the insert can move the vector's elements. They are read back
    // instead of assumed, so the test does not depend on how insertSlider lays out a static
    // slider.
    const float start = data.activeSliders[0].start;
    const float end = data.activeSliders[0].end;
    session.windowSelection = FrameRange(300, 500);
    session.commands.execute(std::make_unique<InsertSliderAtSelectionCommand>(session, 440.0f, 0));
    ASSERT_EQ(data.numSliders, 2);
    int untouched = 0;
    int inserted = 0;
    // Sliders are counted by their values, not looked up by index, so the test does not fix the
    // order in the static set.
    for (int i = 0; i < data.numSliders; ++i) {
        const OvertoneSlider& s = data.activeSliders[static_cast<size_t>(i)];
        // Compared exactly on purpose: the old slider must not be touched at all. The new one gets
        // a tolerance, as its fundamental may have been calculated.
        untouched += s.fundamental == 200.0f && s.start == start && s.end == end;
        inserted += std::fabs(s.fundamental - 440.0f) < 1e-3f;
    }
    EXPECT_EQ(untouched, 1);
    EXPECT_EQ(inserted, 1);
}

} // namespace MarkerSliderCommandsTestDetail
