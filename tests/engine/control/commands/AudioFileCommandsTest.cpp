// The sound-editing commands over a real file manager: frames on the timeline, markers and
// sliders before and after, and what the session is told.
#include "engine/control/commands/AudioFileCommands.h"
#include "engine/control/commands/CommandHistory.h"
#include "engine/control/commands/MarkerCommands.h"
#include "fakes/FakeCommandSession.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace AudioFileCommandsTestDetail {

using namespace FileManagerCommands;
using StorageTest::marker;

// Sample i is marker(1, i), so a frame that lands in the wrong place shows up as a wrong value.
// The recording test passes 2 as first argument for its take. A negative n would turn into a huge
// size in the cast.
std::vector<float> ramp(int n)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = marker(1, i);
    return v;
}

using IdRange = std::pair<std::int64_t, FrameRange>;

// Keeps the list's own order, so comparing the result also checks how the markers are sorted.
// Text, colour and file id are left out and need checks of their own.
std::vector<IdRange> idsAndRanges(const FileMarkerData& list)
{
    std::vector<IdRange> v;
    for (const FileMarker& m : list.markers)
        v.emplace_back(m.id, m.range);
    return v;
}

// Each test gets a new session of 1000 frames with one sample per frame, so frame numbers index
// readAll() directly. The marker list already holds a description marker, id -1000 over [0,1000],
// so marker counts are one higher than the number a test adds.
class AudioFileCommandFixture : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on an invalid
    // session. The samples are read before any command runs and serve as the reference for undo.
    void SetUp() override
    {
        ASSERT_TRUE(session.valid);
        original = session.readAll();
    }
    // Puts the marker straight into the list, past the command history, so it is part of the
    // starting state and no undo removes it. The sort is needed because push_back appends while
    // the tests read markers by position. Equal a and b give a point marker.
    void addMarker(std::int64_t id, std::int32_t a, std::int32_t b)
    {
        session.markers.markers.push_back(FileMarker::withRawColor(FrameRange(a, b), 7, id, L"m", 0x00ff00, false));
        session.markers.sort();
    }
    // Hands the command to the history and returns a plain pointer to it. The history owns the
    // command and deletes it at once if execute fails, so the pointer may be used only while the
    // command is known to be kept.
    template <typename C, typename... Args>
    C* run(Args&&... args)
    {
        auto command = std::make_unique<C>(session, std::forward<Args>(args)...);
        C* raw = command.get();
        session.commands.execute(std::move(command));
        return raw;
    }

    FakeCommandSession session{1, ramp(1000)};
    std::vector<float> original;
};

// Deleting [100,200] covers the possible positions of a marker: 1 lies behind and moves to
// [200,300], 2 loses its tail and ends at 100, 3 loses its head and becomes [100,150], 4 fills the
// range exactly and goes. The point marker 5 on the end frame 200 goes too.
TEST_F(AudioFileCommandFixture, DeleteMovesShrinksAndRemovesMarkersAndUndoBringsThemBack)
{
    addMarker(1, 300, 400);
    addMarker(2, 50, 150);
    addMarker(3, 150, 250);
    addMarker(4, 100, 200);
    addMarker(5, 200, 200);
    // Has to be taken before the command runs, since it is the state that undo is compared with.
    const FileMarkerSnapshot before = session.markers.takeSnapshot();
    run<AudioFileDeleteCommand>(100, 200);

    std::vector<float> expected = original;
    expected.erase(expected.begin() + 100, expected.begin() + 200);
    EXPECT_EQ(session.readAll(), expected);
    EXPECT_EQ(idsAndRanges(session.markers),
              (std::vector<IdRange>{{-1000, {0, 900}}, {2, {50, 100}}, {3, {100, 150}}, {1, {200, 300}}}));
    // The removal is told before the modification. The modified range is empty after a delete,
    // while the undo below reports the whole range that came back.
    EXPECT_EQ(session.journal, (std::vector<std::wstring>{L"removed [100,200]", L"modify [0,0]"}));
    EXPECT_EQ(session.commands.undoNames(), std::vector<std::wstring>{L"16:100-200"});

    session.journal.clear();
    session.commands.undo();
    EXPECT_EQ(session.readAll(), original);
    EXPECT_EQ(session.markers.takeSnapshot().size(), before.size());
    // The snapshot is restored into a separate list with file id 7, so both sides pass through the
    // same ordering and the expected order need not be spelled out.
    EXPECT_EQ(idsAndRanges(session.markers), idsAndRanges([&] {
                  FileMarkerData d;
                  d.restore(before, 7);
                  return d;
              }()));
    EXPECT_EQ(session.journal, (std::vector<std::wstring>{L"inserted [100,200]", L"modify [100,200]"}));
    EXPECT_EQ(session.windowSelection, FrameRange(0, 1000));

    session.commands.redo();
    EXPECT_EQ(session.readAll(), expected);
    // The description marker and the three survivors 1, 2 and 3; redo removes 4 and 5 again.
    EXPECT_EQ(session.markers.markers.size(), 4u);
}

// With no frames left, marker 1 is removed but the description marker stays and shrinks to [0,0].
// The cursor at 500 has no frame to stand on and goes to 0. Undo brings back the samples and both
// markers.
TEST_F(AudioFileCommandFixture, DeletingTheWholeFileLeavesTheDescriptionFittedToNothing)
{
    addMarker(1, 300, 400);
    session.cursorFrame = 500;
    run<AudioFileDeleteCommand>(0, 1000);
    EXPECT_EQ(session.fm->frameCount(), 0);
    ASSERT_EQ(session.markers.markers.size(), 1u);
    EXPECT_EQ(session.markers.markers[0].color, kMarkerCodeDescription);
    EXPECT_EQ(session.markers.markers[0].range, FrameRange(0, 0));
    EXPECT_EQ(session.cursorFrame, 0);
    session.commands.undo();
    EXPECT_EQ(session.readAll(), original);
    EXPECT_EQ(session.markers.markers.size(), 2u);
}

// Fifty frames go in at 100. Marker 1, [50,150], is cut there: the head [50,100] gets id -1 and
// the tail keeps id 1 and moves to [150,200]. The point marker on frame 100 is pushed to 150, but
// marker 3, which ends on 100, stays as it was.
TEST_F(AudioFileCommandFixture, InsertedSilenceSplitsAMarkerAndIsZeros)
{
    addMarker(1, 50, 150);
    addMarker(2, 100, 100);
    addMarker(3, 20, 100);
    run<AudioFileInsertSilenceCommand>(50, 100, true);

    std::vector<float> expected = original;
    expected.insert(expected.begin() + 100, 50, 0.0f);
    EXPECT_EQ(session.readAll(), expected);
    // The head of the split marker takes a new temporary id from the session's provider.
    EXPECT_EQ(idsAndRanges(session.markers), (std::vector<IdRange>{{-1000, {0, 1050}},
                                                                    {3, {20, 100}},
                                                                    {-1, {50, 100}},
                                                                    {1, {150, 200}},
                                                                    {2, {150, 150}}}));
    EXPECT_EQ(session.lastSelection, FrameRange(100, 150));

    session.commands.undo();
    EXPECT_EQ(session.readAll(), original);
    // Undo joins the split marker again: the description and the three added markers remain,
    // without the extra head.
    EXPECT_EQ(session.markers.markers.size(), 4u);
    session.commands.redo();
    EXPECT_EQ(session.readAll(), expected);
    // Redo has to give the head the same id -1 as before, because later commands in the history
    // may refer to the marker by that id.
    EXPECT_NE(session.markers.findMarker(-1), nullptr);
}

// Cropping to [100,700] clips the markers and moves them back by 100: [50,150] becomes [0,50] and
// [600,900] becomes [500,600].
TEST_F(AudioFileCommandFixture, CropKeepsTheRangeAndUndoRestoresBothEnds)
{
    addMarker(1, 50, 150);
    addMarker(2, 600, 900);
    session.shown = FrameRange(300, 500);
    auto* crop = run<AudioFileCropToRangeCommand>(100, 700);
    EXPECT_EQ(session.readAll(), std::vector<float>(original.begin() + 100, original.begin() + 700));
    EXPECT_EQ(idsAndRanges(session.markers),
              (std::vector<IdRange>{{-1000, {0, 600}}, {1, {0, 50}}, {2, {500, 600}}}));
    // The visible range keeps its length of 200 but moves to the start of the file; it is not
    // shifted by 100 as the markers are.
    EXPECT_EQ(session.shown, FrameRange(0, 200));
    EXPECT_EQ(crop->shortName(), L"17:100-700");
    EXPECT_EQ(crop->description(), crop->shortName());
    session.commands.undo();
    EXPECT_EQ(session.readAll(), original);
    EXPECT_EQ(session.lastSelection, FrameRange(100, 700));
    EXPECT_EQ(session.markers.findMarker(2)->range, FrameRange(600, 900));
}

// Follows one copy through two pastes. The copy object lives outside the history and serves both
// paste commands, so it has to stay alive while they are in use.
TEST_F(AudioFileCommandFixture, PastedCopiesBringTheirMarkersAlong)
{
    addMarker(1, 120, 180);
    auto copy = std::make_unique<AudioFileCopyCommand>(session, 100, 200, true);
    copy->perform();
    ASSERT_EQ(copy->markers.size(), 2u);
    // Marker positions in the copy count from its first frame: 120 - 100 = 20 and 180 - 100 = 80.
    EXPECT_EQ(copy->markers[1].range, FrameRange(20, 80));
    EXPECT_NE(copy->contentXml.find(L"<Harmexa"), std::wstring::npos);
    EXPECT_NE(copy->contentXml.find(L"<FileMarkers"), std::wstring::npos);
    EXPECT_EQ(session.clipboardWrites, 1);
    EXPECT_EQ(session.clipboardRange, FrameRange(100, 200));
    // An unchanged clipboard still holds this copy: it is not written again.
    copy->perform();
    EXPECT_EQ(session.clipboardWrites, 1);
    // Giving the session another clipboard value makes the copy see that its content is no longer
    // there, so the next perform writes again.
    session.clipboard = 5;
    copy->perform();
    EXPECT_EQ(session.clipboardWrites, 2);

    run<AudioFilePasteIntoCommand>(900, *copy);
    std::vector<float> expected = original;
    expected.insert(expected.begin() + 900, original.begin() + 100, original.begin() + 200);
    EXPECT_EQ(session.readAll(), expected);
    ASSERT_EQ(session.markers.markers.size(), 3u);
    // The marker's place in the copy plus the paste position: 900 + 20 and 900 + 80. The original
    // at [120,180] lies before the paste and does not move.
    EXPECT_EQ(session.markers.markers[2].range, FrameRange(920, 980));
    // The pasted marker must not share id 1 with its original, so it gets a negative, temporary
    // id.
    EXPECT_LT(session.markers.markers[2].id, 0);
    EXPECT_EQ(session.journal.back(), L"modify [900,1000] refit");

    run<AudioFilePasteOverCommand>(0, 500, *copy);
    // 500 of the 1100 frames give way to the 100 copied ones, leaving 700: the copy first, then
    // everything from frame 500 of the earlier result.
    std::vector<float> over(original.begin() + 100, original.begin() + 200);
    over.insert(over.end(), expected.begin() + 500, expected.end());
    EXPECT_EQ(session.readAll(), over);
    // The marker at [120,180] lay inside the replaced range and went; the pasted one came in.
    EXPECT_EQ(session.markers.markers.size(), 3u);
    EXPECT_EQ(session.markers.markers[1].range, FrameRange(20, 80));
    const std::wstring d = session.commands.at(1)->description();
    // rfind with position 0 can match only at the very start, so this checks the prefix.
    EXPECT_EQ(d.rfind(L"Paste over '", 0), 0u) << std::string(d.begin(), d.end());
    EXPECT_NE(d.find(L"[0,500], replace with '"), std::wstring::npos);
    EXPECT_NE(d.find(L"[0,100]@700"), std::wstring::npos) << std::string(d.begin(), d.end());

    session.commands.undo();
    EXPECT_EQ(session.readAll(), expected);
    session.commands.undo();
    EXPECT_EQ(session.readAll(), original);
    EXPECT_EQ(idsAndRanges(session.markers), (std::vector<IdRange>{{-1000, {0, 1000}}, {1, {120, 180}}}));
    // The history is emptied first, so no paste command outlives the copy it was built from.
    session.commands.reset();
    copy.reset();
}

// The command is created after the frames are already on the timeline. Running it the first time
// must not add them again, whereas redo has to put them back after an undo.
TEST_F(AudioFileCommandFixture, ARecordingIsUndoneAndRedoneWithItsTakeMarker)
{
    // The take's frames were put on the timeline by the recording: [1000, 1300) of the record file.
    ASSERT_TRUE(session.fm->ensureRecordFile());
    std::vector<float> take(300);
    for (int i = 0; i < 300; ++i)
        take[static_cast<size_t>(i)] = marker(2, i);
    ASSERT_EQ(session.fm->writeFrames(take.data(), 300, true), 300);
    const int rec = session.fm->recordFileNumber();
    const int recFrames = session.fm->fileFrameCount(rec);
    const std::vector<float> recorded = session.readAll();
    ASSERT_EQ(recorded.size(), 1300u);

    // The take is the last 300 frames of the record file, whatever may precede them there, and it
    // sits at frame 1000 of the timeline. The marker ends at 1250, before the take's own end at
    // 1300.
    auto* record = run<AudioFileRecordCommand>(rec, recFrames - 300, recFrames, 1000, 1, true, 1250);
    const std::int64_t takeId = record->takeMarker.id;
    ASSERT_LT(takeId, 0);
    EXPECT_EQ(session.markers.findMarker(takeId)->text, L"take 1");
    EXPECT_EQ(session.markers.findMarker(takeId)->range, FrameRange(1000, 1250));
    // The description marker has grown with the file and still sorts first.
    EXPECT_EQ(session.markers.markers.front().range, FrameRange(0, 1300));

    FindLastRecordCommand finder;
    session.commands.visitUndoable(finder);
    EXPECT_EQ(finder.found, record);

    session.commands.undo();
    EXPECT_EQ(session.readAll(), original);
    EXPECT_EQ(session.markers.findMarker(takeId), nullptr);
    // A new visitor is used so that a result left from the first walk cannot pass for one from
    // this walk. The undone recording is no longer among the undoable commands.
    FindLastRecordCommand none;
    session.commands.visitUndoable(none);
    EXPECT_EQ(none.found, nullptr);

    session.commands.redo();
    EXPECT_EQ(session.readAll(), recorded);
    ASSERT_NE(session.markers.findMarker(takeId), nullptr);
    // Redo selects all 300 frames of the take, not just the marker's 250.
    EXPECT_EQ(session.lastSelection, FrameRange(1000, 1300));
}

// Commands find their markers by id. After a save replaces the temporary id -3 with 17, the ids
// kept inside the commands must be replaced too, or undo would look for a marker that no longer
// exists.
TEST_F(AudioFileCommandFixture, AdjustingIdsAfterASaveKeepsUndoFindingTheMarkers)
{
    addMarker(-3, 300, 400);
    run<AudioFileDeleteCommand>(0, 100);
    FileMarker* m = session.markers.findMarker(-3);
    ASSERT_NE(m, nullptr);
    // The old properties are copied before the text changes, as the command needs both states:
    // this copy and the marker as it is now.
    FileMarkerProperties before = m->getProperties();
    m->text = L"changed";
    run<FileMarkerCommands::ChangeMarkerCommand>(before, *m);

    // The save stores the marker as 17 and the file as 42.
    session.markers.findMarker(-3)->id = 17;
    session.fileIdValue = 42;
    const MarkerIdMap map{{-3, 17}};
    FileMarkerCommands::AdjustIDsVisitor visitor(map, 42);
    // visitAll reaches the whole history, so both the delete and the change command learn the new
    // marker and file ids.
    session.commands.visitAll(visitor);

    session.commands.undo();
    EXPECT_EQ(session.markers.findMarker(17)->text, L"m");
    session.commands.undo();
    ASSERT_NE(session.markers.findMarker(17), nullptr);
    EXPECT_EQ(session.markers.findMarker(17)->range, FrameRange(300, 400));
    // The delete command's undo restores the marker with the new file id, although it ran before
    // the save.
    EXPECT_EQ(session.markers.findMarker(17)->fileId, 42);
    session.commands.redo();
    session.commands.redo();
    EXPECT_EQ(session.markers.findMarker(17)->text, L"changed");
    EXPECT_EQ(session.markers.findMarker(17)->range, FrameRange(200, 300));
}

// A generated sound of a fixed ramp that asks to be divided by 2.
class RampSound : public GeneratedSound
{
public:
    explicit RampSound(std::int64_t frames) : m_frames(frames) {}
    std::int64_t totalFrames() const override { return m_frames; }
    // Continues where the previous call stopped and returns the number of frames written, which is
    // 0 once all are done. With 100 frames left and room for 512 it writes 100.
    int renderBlock(float* out, int maxFrames) override
    {
        const int n = static_cast<int>(std::min<std::int64_t>(maxFrames, m_frames - m_done));
        for (int i = 0; i < n; ++i)
            out[i] = 0.5f + static_cast<float>(m_done + i) / 65536.0f;
        m_done += n;
        return n;
    }
    // Asks for a divisor without changing its own output, so the caller has to apply the halving.
    bool needsNormalisation(float& divisor) const override
    {
        divisor = 2.0f;
        return true;
    }
    // Places one slider at the given offset, lasting 0.5. Returning false leaves the snapshot
    // untouched and stands for a sound without notes.
    bool slidersAt(double offset, SliderSnapshot& sliders) const override
    {
        if (!withSliders)
            return false;
        SliderSnapshotEntry note;
        note.start = static_cast<float>(offset);
        note.end = static_cast<float>(offset + 0.5);
        note.fundamental = 330.0f;
        sliders.addSlider(note);
        return true;
    }

    bool withSliders = false;

private:
    std::int64_t m_frames;
    // Only ever grows, so a sound can be rendered once; the generator functions in the tests build
    // a new one for each call.
    std::int64_t m_done = 0;
};

TEST_F(AudioFileCommandFixture, GeneratedSoundNeedsAToneGenerator)
{
    // Without a generator the command fails: the history does not keep it, and samples and markers
    // stay as they were.
    run<AudioFileInsertGeneratedSoundCommand>(20000, 1000, 1, true, true);
    EXPECT_EQ(session.commands.size(), 0);
    EXPECT_EQ(session.readAll(), original);
    EXPECT_EQ(session.markers.markers.size(), 1u);

    session.generator = [] { return std::make_unique<RampSound>(20000); };
    run<AudioFileInsertGeneratedSoundCommand>(20000, 1000, 1, true, true);
    ASSERT_EQ(session.commands.size(), 1);
    const std::vector<float> all = session.readAll();
    ASSERT_EQ(all.size(), 21000u);
    // Checks the first and last frames and two neighbours at 16384. Frame 16384 must be (0.5 +
    // 0.25) / 2 = 0.375; a ramp that started again there would give 0.25.
    for (int i : {0, 16383, 16384, 19999})
        EXPECT_FLOAT_EQ(all[static_cast<size_t>(1000 + i)], (0.5f + static_cast<float>(i) / 65536.0f) / 2.0f) << i;
    ASSERT_EQ(session.markers.markers.size(), 2u);
    EXPECT_EQ(session.markers.markers[1].text, L"Sound 1");
    EXPECT_EQ(session.markers.markers[1].range, FrameRange(1000, 21000));
    EXPECT_EQ(session.cursorFrame, 1000);
    session.commands.undo();
    EXPECT_EQ(session.readAll(), original);
    EXPECT_EQ(session.markers.markers.size(), 1u);
}

TEST_F(AudioFileCommandFixture, AGeneratedSoundsNotesBecomeTimeBoundSliders)
{
    // The flag has to be set before the sound is handed over, since the command asks for the
    // sliders while it runs.
    session.generator = [] {
        auto sound = std::make_unique<RampSound>(500);
        sound->withSliders = true;
        return sound;
    };
    ASSERT_FALSE(session.sliders.temporal);
    run<AudioFileInsertGeneratedSoundCommand>(500, 1000, 1, true, false);
    ASSERT_EQ(session.commands.size(), 1);
    EXPECT_TRUE(session.sliders.temporal);
    ASSERT_EQ(session.sliders.activeSliders.size(), 1u);
    // The sound goes in at frame 1000, which is passed to slidersAt as offset 1.0, so the slider's
    // time is on the file's timeline and not relative to the sound.
    EXPECT_FLOAT_EQ(session.sliders.activeSliders[0].start, 1.0f);
    EXPECT_FLOAT_EQ(session.sliders.activeSliders[0].fundamental, 330.0f);
    // Undo switches back to the static set the sound found.
    session.commands.undo();
    EXPECT_FALSE(session.sliders.temporal);
    session.commands.redo();
    EXPECT_TRUE(session.sliders.temporal);
    EXPECT_EQ(session.sliders.activeSliders.size(), 1u);
}

} // namespace AudioFileCommandsTestDetail
