// A random sequence of editing commands with a fixed seed: undoing all of it gives back the
// original samples, markers and sliders, step by step; redoing all of it gives the state after
// the sequence.
#include "engine/control/commands/AudioFileCommands.h"
#include "engine/control/commands/MarkerCommands.h"
#include "engine/control/commands/SliderCommands.h"
#include "engine/control/commands/TransformCommands.h"
#include "fakes/FakeCommandSession.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

namespace CommandSequenceTestDetail {

using namespace FileManagerCommands;

// A complete copy of what the commands must restore. Comparison is exact, also for the samples, so
// an undo that only comes close to the old values fails.
struct State
{
    std::vector<float> samples;
    // Id, start, end, text and colour in list order. Ids are included, so a marker that comes back
    // under another id counts as a difference.
    std::vector<std::tuple<std::int64_t, std::int32_t, std::int32_t, std::wstring, std::int32_t>> markers;
    std::vector<SliderSnapshotEntry> sliders;
    bool temporal = false;

    bool operator==(const State&) const = default;
};

// Copies everything out of the session, so later commands cannot change a state that was captured
// earlier.
State capture(FakeCommandSession& s)
{
    State st;
    st.samples = s.readAll();
    for (const FileMarker& m : s.markers.markers)
        st.markers.emplace_back(m.id, m.range.start, m.range.end, m.text, m.color);
    SliderSnapshot snapshot;
    s.sliders.takeSnapshot(snapshot);
    st.sliders = snapshot.entries;
    st.temporal = snapshot.temporal;
    return st;
}

// Draws from the same generator as the rest of the test, so another frame count also changes every
// random choice that follows.
std::vector<float> noise(int frames, std::mt19937& rng)
{
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> v(static_cast<size_t>(frames));
    for (float& x : v)
        x = d(rng);
    return v;
}

// Keeps states[k] as the session after k commands in the history and names[k - 1] as the command
// that led there. The random part fills both lists, then one walk goes back to states[0] and
// another forward to the end.
TEST(CommandSequence, UndoingEverythingRestoresTheOriginalAndRedoingRestoresTheEnd)
{
    // The fixed seed makes a failure repeatable with the same build. The distributions are not
    // specified bit for bit by the C++ standard, so another standard library may produce another
    // sequence.
    std::mt19937 rng(20261213);
    FakeCommandSession s(1, noise(3000, rng));
    ASSERT_TRUE(s.valid);
    // Far more than the 60 steps can fill, so no command is dropped at the old end and undo can
    // reach the original state.
    s.commands.setLimit(1000);
    for (auto [a, b] : {std::pair{0.3, 0.6}, {1.0, 1.2}, {1.5, 2.5}})
        s.markers.addMarker(a, b, s.spf, L"start", kMarkerCodeAuto, s.fileIdValue);
    s.markers.addMarker(0.8, 0.8, s.spf, L"point", kMarkerCodeAuto, s.fileIdValue);
    s.sliders.temporal = true;
    for (auto [a, b] : {std::pair{0.2f, 0.9f}, {1.1f, 1.4f}, {2.0f, 2.8f}}) {
        OvertoneSlider slider;
        slider.start = a;
        slider.end = b;
        s.sliders.activeSliders.push_back(slider);
    }
    s.sliders.useAllSliders();

    // Starts with the untouched session, which is why this list is always one longer than the
    // history.
    std::vector<State> states{capture(s)};
    std::vector<std::string> names;
    // Both bounds can be drawn, and lo must not exceed hi.
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Gives a range inside the file that holds at least one frame if the file has any. With 1000
    // frames, start 900 and length 300, the end is cut to 1000; an empty file gives [0,0].
    const auto randomRange = [&](int maxLength) {
        const int n = s.fm->frameCount();
        const int start = pick(0, std::max(0, n - 1));
        return FrameRange(start, std::min(n, start + pick(1, maxLength)));
    };

    for (int step = 0; step < 60; ++step) {
        const int n = s.fm->frameCount();
        // Below 200 frames only the two inserting commands can be drawn, so deletes and crops
        // cannot keep the file near empty. The other cases can therefore count on at least 200
        // frames.
        const int kind = n < 200 ? pick(0, 1) : pick(0, 11);
        const size_t before = static_cast<size_t>(s.commands.size());
        std::string name;
        switch (kind) {
        case 0:
            s.commands.execute(std::make_unique<AudioFileInsertSilenceCommand>(s, pick(1, 300), pick(0, n), true));
            name = "insert silence";
            break;
        case 1: {
            // Nothing has been copied yet or the file is empty: the step passes without a command
            // and the history keeps its size.
            if (!s.copy || n == 0)
                break;
            const auto& copy = static_cast<const AudioFileCopyCommand&>(*s.copy);
            s.commands.execute(std::make_unique<AudioFilePasteIntoCommand>(s, pick(0, n), copy));
            name = "paste into";
            break;
        }
        case 2: {
            const FrameRange r = randomRange(300);
            s.commands.execute(std::make_unique<AudioFileDeleteCommand>(s, r.start, r.end));
            name = "delete";
            break;
        }
        case 3: {
            const FrameRange r = randomRange(300);
            s.commands.execute(std::make_unique<AudioFileCutCommand>(s, r.start, r.end));
            name = "cut";
            break;
        }
        case 4: {
            const FrameRange r = randomRange(n);
            // Keeps at least 150 frames where the file allows it. A start 50 frames before the end
            // still leaves only 50, and the following steps then insert until the file is large
            // enough again.
            s.commands.execute(
                std::make_unique<AudioFileCropToRangeCommand>(s, r.start, std::min(n, std::max(r.end, r.start + 150))));
            name = "crop";
            break;
        }
        // A copy changes no sound and stays out of the history, so it records no state. It takes
        // the place of the previous one in the session while pastes made from that one may still
        // be in the history, and those must undo and redo all the same.
        case 5: {
            const FrameRange r = randomRange(400);
            auto copy = std::make_unique<AudioFileCopyCommand>(s, r.start, r.end, pick(0, 1) == 1);
            copy->perform();
            s.copy = std::move(copy);
            break;
        }
        case 6: {
            if (!s.copy)
                break;
            const FrameRange r = randomRange(300);
            const auto& copy = static_cast<const AudioFileCopyCommand&>(*s.copy);
            s.commands.execute(std::make_unique<AudioFilePasteOverCommand>(s, r.start, r.end, copy));
            name = "paste over";
            break;
        }
        case 7: {
            const FrameRange r = randomRange(500);
            s.commands.execute(std::make_unique<AudioFileReplaceWithSilenceCommand>(s, r.start, r.end));
            name = "silence";
            break;
        }
        case 8: {
            // The length may be far greater than the file, so randomRange often cuts it and the
            // fade runs to the last frame.
            const FrameRange r = randomRange(20000);
            s.commands.execute(std::make_unique<AudioFileFadeInOutCommand>(s, r.start, r.end, pick(0, 1) == 1));
            name = "fade";
            break;
        }
        case 9: {
            const FrameRange r = randomRange(2000);
            s.commands.execute(std::make_unique<AudioFileNormalizeCommand>(s, r.start, r.end, 1.5f, 1.5f, false));
            name = "normalise";
            break;
        }
        case 10: {
            const FrameRange r = randomRange(300);
            bool added = false;
            // The marker enters the list first and the command is then built from its properties.
            // If nothing was added there is nothing to undo, and no command is made.
            const std::int64_t id = s.markers.addMarker(r.start * s.spf, r.end * s.spf, s.spf, L"added", kMarkerCodeAuto,
                                                        s.fileIdValue, &added);
            if (!added)
                break;
            s.commands.execute(std::make_unique<FileMarkerCommands::AddMarkerCommand>(
                s, s.markers.findMarker(id)->getProperties(), false));
            name = "add marker";
            break;
        }
        case 11: {
            // With a single marker the pick below would get the bounds 1 and 0, which is not a
            // valid range.
            if (s.markers.markers.size() < 2)
                break;
            // Taken before the removal, because the command gets the already changed list and
            // needs the earlier one for its undo.
            const FileMarkerSnapshot snapshot = s.markers.takeSnapshot();
            // Starts at 1 to leave out the first entry, the place of the file's description
            // marker.
            const size_t i = static_cast<size_t>(pick(1, static_cast<int>(s.markers.markers.size()) - 1));
            s.markers.setSelected(s.markers.markers[i].id, true);
            if (!s.markers.removeSelected())
                break;
            // The marker is already gone, so the true at the end tells the history to keep the
            // command without running it.
            s.commands.execute(std::make_unique<FileMarkerCommands::ModifyMarkersCommand>(
                                  s, FileMarkerCommands::FileMarkerCommandBase::DeleteSelected, snapshot),
                              true);
            name = "delete marker";
            break;
        }
        }
        // The history grows only if a command was executed and kept. Skipped steps, copies and
        // failed commands add neither a name nor a state, which keeps both lists in line with the
        // history.
        if (static_cast<size_t>(s.commands.size()) > before) {
            names.push_back(name);
            // Selection flags are the marker list's view state, not part of what commands restore.
            s.markers.deselectAll();
            states.push_back(capture(s));
        }
    }
    ASSERT_EQ(states.size(), static_cast<size_t>(s.commands.size()) + 1);
    // Guards against a sequence in which so many steps are skipped that the walks below would
    // prove little.
    ASSERT_GE(names.size(), 30u);
    const State end = states.back();

    // Undoing command k must give the state before it, states[k - 1]. The assertion ends the test
    // at the first difference, so the message names the command that caused it and not one that
    // merely follows.
    for (size_t k = states.size() - 1; k > 0; --k) {
        s.commands.undo();
        s.markers.deselectAll();
        ASSERT_TRUE(capture(s) == states[k - 1]) << "undo of step " << k << ": " << names[k - 1];
    }
    // Starts from the original state reached above and checks each redo against the state its
    // command left the first time, including the temporary marker ids.
    for (size_t k = 1; k < states.size(); ++k) {
        s.commands.redo();
        s.markers.deselectAll();
        ASSERT_TRUE(capture(s) == states[k]) << "redo of step " << k << ": " << names[k - 1];
    }
    EXPECT_TRUE(capture(s) == end);
}

} // namespace CommandSequenceTestDetail
