// The session's editing operations: preconditions, the stop before a command, the commands they
// make, markers and sliders, and a recorded take with silence after it.
#include "engine/control/commands/AudioFileCommands.h"
#include "engine/control/commands/SessionEditor.h"
#include "engine/control/commands/SliderCommands.h"
#include "engine/control/commands/TransformCommands.h"
#include "fakes/FakeCommandSession.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <sndfile.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace SessionEditorTestDetail {

using namespace FileManagerCommands;

// Each test gets its own session with a mono sound of 20000 frames, all at 0.25, running at 1000
// frames per second, so frame numbers read as milliseconds. Tests set the selection, cursor or
// pitch on the session, call the editor, and then read the outcome back from the session: the
// sound, the command history, the markers, the sliders and the recorded calls.
class SessionEditorFixture : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a session
    // that could not be built.
    void SetUp() override { ASSERT_TRUE(session.valid); }
    FakeCommandSession session{1, std::vector<float>(20000, 0.25f)};
    // Declared after the session because members are constructed in order of declaration and the
    // editor is built on the session.
    SessionEditor editor{session};
};

// The selection is empty and nothing has been copied yet, so paste has nothing to insert either.
TEST_F(SessionEditorFixture, EditsOfAnEmptySelectionDoNothing)
{
    editor.deleteSelection();
    editor.cutSelection();
    editor.cropToSelection();
    editor.silenceSelection();
    editor.paste();
    EXPECT_FALSE(editor.copySelection(false, false));
    EXPECT_EQ(session.commands.size(), 0);
    // No stop was asked for: the check for an empty selection comes before the stop, so a call
    // without effect does not interrupt playback.
    EXPECT_EQ(session.stops, 0);
    EXPECT_EQ(session.copy, nullptr);
}

// The history limit is set again by each deletion: 50 commands at first, 5 once recordings are
// cleared after some seconds. The selection stays at 100 to 200, so the two deletions take 100
// frames each and 20000 becomes 19800.
TEST_F(SessionEditorFixture, DeletingStopsFirstAndShortensTheHistoryWhileRecordingsAreCleared)
{
    session.windowSelection = FrameRange(100, 200);
    editor.deleteSelection();
    ASSERT_EQ(session.commands.size(), 1);
    // The stop has to be the first entry in the journal, ahead of anything the deletion itself
    // causes.
    EXPECT_EQ(session.journal.front(), L"stop");
    EXPECT_EQ(session.commands.limit(), 50);
    session.clearRecordingSeconds = 60.0;
    editor.deleteSelection();
    EXPECT_EQ(session.commands.limit(), 5);
    EXPECT_EQ(session.fm->frameCount(), 19800);
    editor.deleteAll();
    EXPECT_EQ(session.fm->frameCount(), 0);
    // The sound is empty by now, so a second deleteAll must leave the history as long as it was.
    const int commands = session.commands.size();
    editor.deleteAll();
    EXPECT_EQ(session.commands.size(), commands);
}

TEST_F(SessionEditorFixture, FadesAndFiltersTakeTheWholeFileWithoutASelection)
{
    editor.fadeSelection(false);
    ASSERT_EQ(session.commands.size(), 1);
    // The cast is unchecked, so it relies on the assertion above that a command exists and on
    // fadeSelection making this command type.
    EXPECT_EQ(static_cast<AudioFileFadeInOutCommand*>(session.commands.at(0))->range(), FrameRange(0, 20000));
    session.windowSelection = FrameRange(10, 20);
    editor.fadeSelection(true);
    EXPECT_EQ(static_cast<AudioFileFadeInOutCommand*>(session.commands.at(1))->range(), FrameRange(10, 20));
}

// The last argument is the peak that the caller has measured. The decision rests on it and not on
// the samples: they are all at 0.25, yet a passed peak of 1.0 counts as being at the target. A
// peak of 0 has no gain that could reach the target.
TEST_F(SessionEditorFixture, NormalisingARangeAtTheTargetOrSilentAddsNoCommand)
{
    EXPECT_FALSE(editor.normalizeSelection(0.0, false, 0, 0, 1.0f));
    EXPECT_FALSE(editor.normalizeSelection(0.0, false, 0, 0, 0.0f));
    EXPECT_EQ(session.commands.size(), 0);
    EXPECT_TRUE(editor.normalizeSelection(0.0, false, 0, 0, 0.25f));
    EXPECT_EQ(session.commands.size(), 1);
    // With the peak given as 0.25 the gain is 1.0 / 0.25 = 4, which takes each sample from 0.25 to
    // 1.0.
    EXPECT_FLOAT_EQ(session.readAll()[5], 1.0f);
}

TEST_F(SessionEditorFixture, InsertedSilenceGoesToTheCursorRoundedToFrames)
{
    session.cursorFrame = 25000; // beyond the end: the insert position is held to it
    // 0.0125 s at 1000 frames per second is 12.5 frames, which rounds to 13, so the silence covers
    // frames 20000 to 20013.
    editor.insertSilence(0.0125);
    ASSERT_EQ(session.commands.size(), 1);
    const auto* c = static_cast<AudioFileInsertSilenceCommand*>(session.commands.at(0));
    EXPECT_EQ(c->range(), FrameRange(20000, 20013));
    EXPECT_EQ(session.fm->frameCount(), 20013);
}

TEST_F(SessionEditorFixture, GeneratedSoundWithoutAToneGeneratorIsRefused)
{
    EXPECT_FALSE(editor.insertGeneratedSound(true));
    EXPECT_EQ(session.commands.size(), 0);
    EXPECT_EQ(session.fm->frameCount(), 20000);
    // The one marker is the entry for the whole file that a session starts with; a refused sound
    // must not add another.
    EXPECT_EQ(session.markers.markers.size(), 1u);
}

// The first paste has no selection and inserts 1000 frames at the cursor: 20000 becomes 21000. The
// second replaces the 3000 selected frames with the same 1000: 21000 - 3000 + 1000 = 19000.
TEST_F(SessionEditorFixture, CopyAndPasteIntoOrOverTheSelection)
{
    session.windowSelection = FrameRange(0, 1000);
    ASSERT_TRUE(editor.copySelection(false, false));
    ASSERT_NE(session.copy, nullptr);
    // This copy stays inside the session; the system clipboard is not written.
    EXPECT_EQ(session.clipboardWrites, 0);
    session.windowSelection = FrameRange();
    session.cursorFrame = 5000;
    editor.paste();
    EXPECT_EQ(session.fm->frameCount(), 21000);
    EXPECT_EQ(static_cast<DataCommand*>(session.commands.at(0))->range(), FrameRange(5000, 6000));
    session.windowSelection = FrameRange(0, 3000);
    editor.paste();
    EXPECT_EQ(session.fm->frameCount(), 19000);
    editor.undo();
    // Two undos are enough for two pastes, so replacing a selection is one step and not a deletion
    // followed by an insertion.
    editor.undo();
    EXPECT_EQ(session.fm->frameCount(), 20000);
    editor.redo();
    EXPECT_EQ(session.fm->frameCount(), 21000);
    // Only the first paste was redone, so the second is still waiting and is what
    // discardRedoCommands drops.
    EXPECT_EQ(session.commands.redoNames().size(), 1u);
    editor.discardRedoCommands();
    EXPECT_EQ(session.commands.redoNames().size(), 0u);
}

// The marker reaches 5 s to each side of the cursor, 10000 - 5000 to 10000 + 5000, although 100 to
// 200 is selected.
TEST_F(SessionEditorFixture, AMarkerAroundTheCursorIgnoresTheSelection)
{
    session.cursorFrame = 10000; // 10 s at 1000 frames per second
    session.windowSelection = FrameRange(100, 200);
    const std::int64_t id = editor.addMarker(true, -6, L"");
    const FileMarker* m = session.markers.findMarker(id);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->range, FrameRange(5000, 15000));
    EXPECT_EQ(m->kind(), MarkerKindRange);
    EXPECT_EQ(session.commands.size(), 1);
    // The new marker's id is handed on as the one being edited.
    EXPECT_EQ(session.edited, id);
    // The same range again is the existing marker: no second command that could remove it.
    EXPECT_EQ(editor.addMarker(false, -6, L""), id);
    EXPECT_EQ(session.commands.size(), 1);
    session.commands.undo();
    EXPECT_EQ(session.markers.findMarker(id), nullptr);
}

TEST_F(SessionEditorFixture, RemovingSelectedMarkersHandsComparedOnesToTheStore)
{
    const std::int64_t a = editor.addMarker(false, -1, L"a");
    // The cursor has to move before the second marker is added: a marker with the same range would
    // be taken as the existing one, and both ids would be equal.
    session.cursorFrame = 3000;
    const std::int64_t b = editor.addMarker(false, -1, L"b");
    session.markers.setSelected(a, true);
    session.markers.setCompare(a, true);
    editor.removeSelectedMarkers();
    // Marker a is both selected and compared, so its id goes to the store as it is removed. Marker
    // b is neither and stays in the list.
    EXPECT_EQ(session.stored, std::vector<std::int64_t>{a});
    EXPECT_EQ(session.markers.findMarker(a), nullptr);
    EXPECT_NE(session.markers.findMarker(b), nullptr);
    EXPECT_EQ(session.commands.undoNames().front(), L"ui37");
    // Nothing is selected any more, so this call adds no command: the history stays at three, two
    // additions and one removal, with the removal as the newest name in front.
    editor.removeSelectedMarkers();
    EXPECT_EQ(session.commands.undoNames().front(), L"ui37");
    EXPECT_EQ(session.commands.size(), 3);
    editor.undo();
    EXPECT_NE(session.markers.findMarker(a), nullptr);
}

TEST_F(SessionEditorFixture, SliderChangesAreCommittedAsOneUndoableStep)
{
    SliderData& sliders = session.sliders;
    // These sliders are put straight into the data, past the editor, so they leave no command and
    // the deletion below is the first entry in the history.
    sliders.insertSlider(0.0, 1.0, 200.0f, 0);
    sliders.insertSlider(0.0, 1.0, 300.0f, 0);
    sliders.selectAll();
    SliderSnapshot before;
    sliders.takeSnapshot(before);
    editor.deleteSelectedSliders();
    EXPECT_EQ(sliders.numSliders, 0);
    EXPECT_EQ(session.commands.undoNames(), std::vector<std::wstring>{L"ui42"});
    EXPECT_EQ(session.changes, 1);
    EXPECT_EQ(session.sliderViewNotifications, 1);
    editor.undo();
    EXPECT_EQ(sliders.numSliders, 2);
    SliderSnapshot after;
    sliders.takeSnapshot(after);
    // Comparing whole snapshots shows that undo brings back the sliders themselves, not just their
    // number.
    EXPECT_EQ(after.entries, before.entries);

    editor.deleteSlider(1);
    EXPECT_EQ(sliders.numSliders, 1);
    // The new command takes the place of the deletion that was undone before, so ui42 is gone from
    // the history.
    EXPECT_EQ(session.commands.undoNames(), std::vector<std::wstring>{L"ui41"});
    editor.undo();
    EXPECT_EQ(sliders.numSliders, 2);

    // Without a selection no slider command is made. The size is 1 and not 0 because the deletion
    // undone just above still counts as a command that can be redone.
    editor.insertSliderAtSelection();
    EXPECT_EQ(session.commands.size(), 1);
    session.windowSelection = FrameRange(100, 400);
    session.pitch = 330.0f;
    editor.insertSliderAtSelection();
    EXPECT_EQ(sliders.numSliders, 3);
}

// The take is 500 frames from 20000 and the silence 2.0 s, or 2000 frames. The command covers
// both, 20000 to 22500, so one undo removes them together, while the take's marker and the cursor
// end where the recorded sound ends, at 20500.
TEST_F(SessionEditorFixture, ATakeWithSilenceAfterItBecomesOneRecordCommand)
{
    // The recording put 500 frames at the end of the sound.
    ASSERT_TRUE(session.fm->ensureRecordFile());
    // The frames are written before recordTake is called, which is given only the frame where the
    // take starts and finds its end from the file.
    const std::vector<float> take(500, 0.5f);
    ASSERT_EQ(session.fm->writeFrames(take.data(), 500, true), 500);
    session.silenceAfterTake = 2.0;
    editor.recordTake(20000);
    EXPECT_EQ(session.fm->frameCount(), 20500 + 2000);
    EXPECT_EQ(session.cursorFrame, 20500);
    ASSERT_EQ(session.commands.size(), 1);
    auto* record = dynamic_cast<AudioFileRecordCommand*>(session.commands.at(0));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->range(), FrameRange(20000, 22500));
    EXPECT_EQ(record->takeMarker.range, FrameRange(20000, 20500));
    EXPECT_EQ(record->takeMarker.text, L"take 1");
    const std::vector<float> all = session.readAll();
    // Frame 20499 is the last of the take, 20500 the first of the silence and 22499 the last of
    // the file.
    EXPECT_EQ(all[20499], 0.5f);
    EXPECT_EQ(all[20500], 0.0f);
    EXPECT_EQ(all[22499], 0.0f);

    editor.undo();
    EXPECT_EQ(session.fm->frameCount(), 20000);
    editor.playLastTake();
    // The undone take is no longer in the sound, so nothing is played and the range is still the
    // empty one.
    EXPECT_EQ(session.played, FrameRange());
    editor.redo();
    EXPECT_EQ(session.fm->frameCount(), 22500);
    editor.playLastTake();
    // After the redo the whole range of the record command is played, with the silence after the
    // take.
    EXPECT_EQ(session.played, FrameRange(20000, 22500));
}

TEST_F(SessionEditorFixture, PastingFromAnotherFileChecksTheFormatAndTakesItsFrames)
{
    // 4000 interleaved samples make 2000 stereo frames, with 0.375 on the left and -0.125 on the
    // right. The different values show which channel was taken, and both are exact in a float, so
    // they can be compared with EXPECT_EQ.
    std::vector<float> stereo(4000);
    for (size_t i = 0; i < stereo.size(); ++i)
        stereo[i] = (i % 2 ? -0.125f : 0.375f);
    FakeCommandSession other(2, stereo);
    ASSERT_TRUE(other.valid);
    SessionEditor otherEditor(other);
    // Nothing has been copied in the other session yet, so there is nothing to take over.
    EXPECT_FALSE(editor.pasteFrom(other, 0));
    other.windowSelection = FrameRange(100, 600);
    ASSERT_TRUE(otherEditor.copySelection(false, false));

    // Two channels into a mono file: refused with the format warning, nothing changes.
    EXPECT_FALSE(editor.pasteFrom(other, 0));
    EXPECT_EQ(session.warnings, std::vector<unsigned>{53});
    EXPECT_EQ(session.copy, nullptr);

    // The right channel alone fits.
    ASSERT_TRUE(editor.pasteFrom(other, 3));
    session.cursorFrame = 0;
    // pasteFrom only takes over the other session's copy; the sound does not change until this
    // paste. The 500 frames go in once, hence 20500 and not 21000.
    editor.paste();
    ASSERT_EQ(session.fm->frameCount(), 20500);
    const std::vector<float> all = session.readAll();
    EXPECT_EQ(all[0], -0.125f);
    EXPECT_EQ(all[499], -0.125f);
    EXPECT_EQ(all[500], 0.25f);
}

// A WAV file image of another program, as it would put it on the clipboard.
QByteArray foreignWav(const QString& folder, int channels, const std::vector<float>& samples)
{
    // Each call writes over the same file. That does no harm because the bytes are read back
    // before the function returns, so images made earlier keep their content.
    const QString path = folder + QStringLiteral("/foreign.wav");
    // A failure gives an empty array, which callers must check for before they use the bytes.
    if (!StorageTest::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, channels, 1000, samples))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void putWavOnClipboard(const QByteArray& bytes)
{
    // The clipboard takes ownership of the data in setMimeData, so it must not be deleted here.
    // The system clipboard is shared by all sessions, and what it held before is replaced.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("audio/wav"), bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

// The clip's 300 frames take up 100 to 399, so the checks lie on both sides of each seam: frame
// 400 is the sound's former frame 100.
TEST_F(SessionEditorFixture, AForeignSoundOnTheClipboardIsPastedAtTheCursorAsOneUndoableCommand)
{
    const QByteArray wav = foreignWav(session.dir.path(), 1, std::vector<float>(300, 0.5f));
    ASSERT_FALSE(wav.isEmpty());
    putWavOnClipboard(wav);
    session.cursorFrame = 100;
    ASSERT_TRUE(editor.pasteFromClipboard());
    EXPECT_EQ(session.commands.size(), 1);
    ASSERT_EQ(session.fm->frameCount(), 20300);
    std::vector<float> all = session.readAll();
    EXPECT_EQ(all[99], 0.25f);
    EXPECT_EQ(all[100], 0.5f);
    EXPECT_EQ(all[399], 0.5f);
    EXPECT_EQ(all[400], 0.25f);
    EXPECT_TRUE(session.warnings.empty());

    editor.undo();
    ASSERT_EQ(session.fm->frameCount(), 20000);
    all = session.readAll();
    // Undo is checked on all samples, as a matching length alone would not show that the right
    // frames were taken out.
    EXPECT_EQ(all, std::vector<float>(20000, 0.25f));
}

// A clip of another channel count, or one cut short or lying about its length, changes nothing:
// no command, no copy, the file as it was.
TEST(SessionEditorClipboard, AClipThatDoesNotFitOrIsIncompleteChangesNothing)
{
    // Samples are interleaved: 4000 of them are 2000 stereo frames here, and the 600 of the
    // two-channel clip are 300 frames.
    FakeCommandSession stereo(2, std::vector<float>(4000, 0.25f));
    ASSERT_TRUE(stereo.valid);
    SessionEditor editor(stereo);
    const QByteArray mono = foreignWav(stereo.dir.path(), 1, std::vector<float>(300, 0.5f));
    const QByteArray twoChannels = foreignWav(stereo.dir.path(), 2, std::vector<float>(600, 0.5f));
    ASSERT_FALSE(mono.isEmpty());
    ASSERT_FALSE(twoChannels.isEmpty());
    // The byte array copies on write, so changing this one leaves twoChannels whole for the paste
    // at the end.
    QByteArray lying = twoChannels;
    const qsizetype data = lying.indexOf("data");
    // indexOf gives -1 if the name is not found, and the write below would then hit an unrelated
    // byte.
    ASSERT_GT(data, 0);
    // The chunk's length follows its four-letter name as four bytes, lowest first, so offset 6 is
    // the third of them. 0x7F there claims at least 127 * 65536 = 8323072 bytes, while the clip
    // holds 600 * 4 = 2400.
    lying[data + 6] = static_cast<char>(0x7F); // the data chunk claims megabytes

    struct Case
    {
        const char* what;
        QByteArray bytes;
        // Only the wrong channel count is reported to the user, with the format warning; damaged
        // clips are turned down without one.
        std::vector<unsigned> warnings;
    };
    const Case cases[] = {
        {"mono into stereo", mono, {53}},
        {"cut short", twoChannels.left(twoChannels.size() - 100), {}},
        {"lying header", lying, {}},
        {"header only", twoChannels.left(50), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One session serves all cases, as none may change it. The warnings are cleared so that
        // each case sees only its own.
        stereo.warnings.clear();
        putWavOnClipboard(c.bytes);
        stereo.cursorFrame = 10;
        EXPECT_FALSE(editor.pasteFromClipboard());
        EXPECT_EQ(stereo.warnings, c.warnings);
        EXPECT_EQ(stereo.commands.size(), 0);
        EXPECT_EQ(stereo.copy, nullptr);
        EXPECT_EQ(stereo.fm->frameCount(), 2000);
    }
    // The whole clip of the right channel count is pasted.
    putWavOnClipboard(twoChannels);
    // The same session still accepts a good clip after the refusals: 2000 + 300 frames.
    ASSERT_TRUE(editor.pasteFromClipboard());
    EXPECT_EQ(stereo.fm->frameCount(), 2300);
}

// What a paste must give back exactly on undo: samples, markers and temporal notes.
struct PasteState
{
    std::vector<float> samples;
    // The ids are part of the state, so undo and redo must bring back the same markers and not new
    // ones with equal ranges.
    std::vector<std::tuple<std::int64_t, std::int32_t, std::int32_t, std::wstring>> markers;
    std::vector<SliderSnapshotEntry> notes;
    // The defaulted comparison takes in each member, so a member added later is compared without
    // further work.
    bool operator==(const PasteState&) const = default;
};

// Everything is copied out of the session, so a state taken earlier stays as it was while the
// session is edited further.
PasteState pasteState(FakeCommandSession& s)
{
    PasteState st;
    st.samples = s.readAll();
    for (const FileMarker& m : s.markers.markers)
        st.markers.emplace_back(m.id, m.range.start, m.range.end, m.text);
    SliderSnapshot snapshot;
    s.sliders.takeSnapshot(snapshot);
    st.notes = snapshot.entries;
    return st;
}

// Times are in seconds. The note goes straight into the data without a command, so the history is
// still empty when the test starts to edit.
void addNote(FakeCommandSession& s, float start, float end, float fundamental)
{
    s.sliders.temporal = true;
    OvertoneSlider note;
    note.start = start;
    note.end = end;
    note.fundamental = fundamental;
    s.sliders.activeSliders.push_back(note);
    s.sliders.useAllSliders();
}

// Gives the first marker with this text, or null. The pointer leads into the list itself, so it
// must not be kept across an edit that changes the list.
const FileMarker* markerWithText(const FileMarkerData& list, const std::wstring& text)
{
    for (const FileMarker& m : list.markers)
        if (m.text == text)
            return &m;
    return nullptr;
}

// A copy made in one session reaches another through the system clipboard only: the sound, the
// markers and the notes of the copied range land at the cursor, and undo and redo move all of
// them together.
TEST(SessionEditorClipboard, ACopyPastedInAnotherSessionBringsItsMarkersAndNotesAsOneStep)
{
    // Each frame has a value of its own, and division by a power of two keeps it exact, so a block
    // that was shifted by even one frame would be noticed.
    std::vector<float> ramp(4000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 8192.0f;
    FakeCommandSession from(1, ramp);
    FakeCommandSession into(1, std::vector<float>(3000, 0.25f));
    ASSERT_TRUE(from.valid);
    ASSERT_TRUE(into.valid);
    // This has to be set before the copy, which otherwise would stay inside its own session.
    from.systemClipboard = true;
    from.markers.addMarker(0.5, 0.8, from.spf, L"inside", kMarkerCodeAuto, from.fileIdValue);
    from.markers.addMarker(1.2, 1.2, from.spf, L"point", kMarkerCodeAuto, from.fileIdValue);
    from.markers.addMarker(2.5, 3.0, from.spf, L"outside", kMarkerCodeAuto, from.fileIdValue);
    addNote(from, 0.6f, 0.9f, 330.0f);
    addNote(from, 3.0f, 3.5f, 110.0f);
    into.markers.addMarker(0.1, 0.2, into.spf, L"before", kMarkerCodeAuto, into.fileIdValue);
    into.markers.addMarker(2.0, 2.5, into.spf, L"after", kMarkerCodeAuto, into.fileIdValue);
    addNote(into, 2.0f, 2.5f, 220.0f);

    // At 1000 frames per second the range holds the markers at 500 to 800 and 1200 and the note
    // from 0.6 to 0.9 s. The marker at 2500 and the note at 3.0 s lie outside and must not travel
    // along.
    from.windowSelection = FrameRange(400, 1400);
    ASSERT_TRUE(SessionEditor(from).copySelection(false, true));
    std::uint64_t cookie = 0;
    ASSERT_TRUE(readClipboardCookie(cookie));
    EXPECT_NE(cookie, 0u);

    const PasteState before = pasteState(into);
    into.cursorFrame = 1500;
    SessionEditor editor(into);
    ASSERT_TRUE(editor.pasteFromClipboard());
    EXPECT_EQ(into.commands.size(), 1);
    ASSERT_EQ(into.fm->frameCount(), 4000);
    const std::vector<float> all = into.readAll();
    EXPECT_EQ(std::vector<float>(all.begin() + 1500, all.begin() + 2500),
              std::vector<float>(ramp.begin() + 400, ramp.begin() + 1400));
    EXPECT_EQ(all[1499], 0.25f);
    EXPECT_EQ(all[2500], 0.25f);
    ASSERT_FALSE(into.journal.empty());
    // Playback is prepared again as the last step, when the sound has its new length.
    EXPECT_EQ(into.journal.back(), L"prepare playback");

    // What is copied moves by 1500 - 400 = 1100 frames: 500 to 800 becomes 1600 to 1900, and 1200
    // becomes 2300. The target's own marker after the cursor moves by the 1000 inserted frames,
    // from 2000 to 3000, and the one before it stays.
    const std::pair<std::wstring, FrameRange> expectedMarkers[] = {
        {L"before", {100, 200}}, {L"inside", {1600, 1900}}, {L"point", {2300, 2300}}, {L"after", {3000, 3500}}};
    for (const auto& [text, range] : expectedMarkers) {
        SCOPED_TRACE(text);
        const FileMarker* m = markerWithText(into.markers, text);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->range, range);
    }
    EXPECT_EQ(markerWithText(into.markers, L"outside"), nullptr);
    // The first marker stands for the whole file and grows with it from 3000 to 4000 frames.
    EXPECT_EQ(into.markers.markers.front().range, FrameRange(0, 4000));
    ASSERT_EQ(into.sliders.activeSliders.size(), 2u);
    // The pasted note moves by 1.1 s, from 0.6 to 1.7, and comes ahead of the target's own note,
    // which moved from 2.0 to 3.0 s.
    EXPECT_FLOAT_EQ(into.sliders.activeSliders[0].start, 1.7f);
    EXPECT_FLOAT_EQ(into.sliders.activeSliders[0].end, 2.0f);
    EXPECT_FLOAT_EQ(into.sliders.activeSliders[0].fundamental, 330.0f);
    EXPECT_FLOAT_EQ(into.sliders.activeSliders[1].start, 3.0f);
    EXPECT_FLOAT_EQ(into.sliders.activeSliders[1].fundamental, 220.0f);

    const PasteState after = pasteState(into);
    editor.undo();
    EXPECT_EQ(pasteState(into), before);
    editor.redo();
    EXPECT_EQ(pasteState(into), after);
}

// A WAV of another program whose comment is given: libsndfile stores it as the file's comment.
QByteArray foreignWavWithComment(const QString& folder, const std::vector<float>& samples, const std::string& comment)
{
    const QString path = folder + QStringLiteral("/commented.wav");
    SF_INFO info{};
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    info.channels = 1;
    info.samplerate = 1000;
    SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!f)
        return {};
    // Set before the frames are written, while the file is still open for writing.
    sf_set_string(f, SF_STR_COMMENT, comment.c_str());
    const sf_count_t written = sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    // Closing completes the header and writes out what is buffered, so the file can only be read
    // back after this.
    sf_close(f);
    QFile file(path);
    return written == static_cast<sf_count_t>(samples.size()) && file.open(QIODevice::ReadOnly) ? file.readAll()
                                                                                                : QByteArray();
}

// The comment of a clip from elsewhere is outside input: markers beyond the clip are fitted into
// it, a list without the file-description entry loses none of its markers, and a comment that is
// no settings document leaves the markers alone while the sound is still pasted.
TEST_F(SessionEditorFixture, TheCommentOfAClipFromElsewhereIsFittedToTheClipOrIgnored)
{
    struct Case
    {
        const char* what;
        std::string comment;
        // Expected ranges are positions in the target after a paste at frame 1000. For the
        // 300-frame clip, -50 to 99999 is first cut to 0 to 300 and then becomes 1000 to 1300; 100
        // to 120 becomes 1100 to 1120.
        std::vector<std::pair<std::wstring, FrameRange>> pasted;
    };
    const Case cases[] = {
        {"markers beyond the clip",
         "<Harmexa><FileMarkers><Marker start=\"-50\" end=\"99999\" color=\"65280\">wide</Marker>"
         "<Marker start=\"100\" end=\"120\" color=\"65280\">inner</Marker></FileMarkers></Harmexa>",
         {{L"wide", {1000, 1300}}, {L"inner", {1100, 1120}}}},
        {"no settings document", "Recorded on a field recorder", {}},
        {"broken document", "<Harmexa><FileMarkers><Marker start=\"1\"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a session of its own, so its marker and frame counts start from the same
        // state.
        FakeCommandSession s(1, std::vector<float>(2000, 0.25f));
        ASSERT_TRUE(s.valid);
        SessionEditor e(s);
        const QByteArray wav = foreignWavWithComment(s.dir.path(), std::vector<float>(300, 0.5f), c.comment);
        ASSERT_FALSE(wav.isEmpty());
        putWavOnClipboard(wav);
        s.cursorFrame = 1000;
        ASSERT_TRUE(e.pasteFromClipboard());
        EXPECT_EQ(s.fm->frameCount(), 2300);
        // The one extra marker is the entry for the whole file.
        ASSERT_EQ(s.markers.markers.size(), c.pasted.size() + 1);
        for (const auto& [text, range] : c.pasted) {
            const FileMarker* m = markerWithText(s.markers, text);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->range, range);
        }
        // A single undo takes back the sound together with any markers that came with it.
        e.undo();
        EXPECT_EQ(s.markers.markers.size(), 1u);
        EXPECT_EQ(s.fm->frameCount(), 2000);
    }
}

// A layout file gives back the sliders and the frequency scale it was saved with. A settings file
// without sliders, or one that is no settings file, is refused and changes nothing.
TEST_F(SessionEditorFixture, ALayoutFileBringsBackItsSlidersAndScaleAndAnythingElseIsRefused)
{
    session.sliders.setNumSliders(3, true);
    ASSERT_NE(session.sliders.slider(0), nullptr);
    session.sliders.setSliderFundamental(*session.sliders.slider(0), 330.0f, false);
    session.scale.setRange(80.0, 4000.0, false);
    const std::wstring layout = StorageTest::wide(session.dir.path() + QStringLiteral("/voice.layout"));
    editor.saveLayoutFile(layout);

    // The count, the fundamental and the scale are all changed after saving, so each check below
    // can only pass if the file brought the value back.
    session.sliders.setNumSliders(5, true);
    session.sliders.setSliderFundamental(*session.sliders.slider(0), 200.0f, false);
    session.scale.setRange(50.0, 8000.0, false);
    editor.loadLayoutFile(layout);
    EXPECT_EQ(session.sliders.numSliders, 3);
    EXPECT_FLOAT_EQ(session.sliders.slider(0)->fundamental, 330.0f);
    EXPECT_DOUBLE_EQ(session.scale.requiredMin(), 80.0);
    EXPECT_DOUBLE_EQ(session.scale.requiredMax(), 4000.0);

    // Four sliders differ from the three in the saved layout, so a refused file that still altered
    // the sliders would show in the snapshot.
    session.sliders.setNumSliders(4, true);
    SliderSnapshot before;
    session.sliders.takeSnapshot(before);
    // The first file can be read but holds no sliders and is refused with a fixed message. The
    // second cannot be read as settings at all, so only the fact that it throws is checked.
    const struct
    {
        const char* name;
        QByteArray content;
        bool unrecognised;
    } others[] = {
        {"scale only", "<Harmexa><LinLog/></Harmexa>", true},
        {"not a settings file", "RIFF\x01\x02garbage", false},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.name);
        const QString path = session.dir.path() + QStringLiteral("/") + QString::fromLatin1(other.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(other.content);
        // Closed before loading, so that the content is on disk when the editor opens the file.
        file.close();
        if (other.unrecognised) {
            try {
                editor.loadLayoutFile(StorageTest::wide(path));
                ADD_FAILURE() << "a file without sliders was taken as a layout";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Unrecognized file type");
            }
        } else {
            EXPECT_ANY_THROW(editor.loadLayoutFile(StorageTest::wide(path)));
        }
        SliderSnapshot after;
        session.sliders.takeSnapshot(after);
        EXPECT_EQ(after, before);
        EXPECT_DOUBLE_EQ(session.scale.requiredMax(), 4000.0);
    }
}

// A layout given to the sliders replaces them as one undoable step.
TEST_F(SessionEditorFixture, LoadingASliderLayoutIsOneUndoableStep)
{
    session.sliders.setNumSliders(2, true);
    SliderSnapshot before;
    session.sliders.takeSnapshot(before);
    // The layout is a local object that the test goes on owning; the session ends up with its own
    // sliders set to match.
    SliderData layout;
    layout.setNumSliders(6, true);
    layout.setSliderFundamental(*layout.slider(0), 440.0f, false);
    editor.loadSliderLayout(&layout);
    EXPECT_EQ(session.sliders.numSliders, 6);
    EXPECT_FLOAT_EQ(session.sliders.slider(0)->fundamental, 440.0f);
    EXPECT_EQ(session.commands.undoNames().size(), 1u);
    session.commands.undo();
    SliderSnapshot undone;
    session.sliders.takeSnapshot(undone);
    EXPECT_EQ(undone, before);
}

TEST_F(SessionEditorFixture, SlidersFixedOnScreenAreNotTemporal)
{
    // In each row the temporal state afterwards is the opposite of both the state before and the
    // fixed argument, so each call has a real change to make, whether it toggles or sets.
    const struct
    {
        bool temporalBefore, toggle, fixed, temporalAfter;
    } cases[] = {
        {false, true, false, true}, {true, true, true, false}, {true, false, true, false}, {false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.temporalBefore << c.toggle << c.fixed);
        session.sliders.setTemporal(c.temporalBefore);
        // The rows share one session, so notifications are counted from here and not from zero.
        const int notified = session.sliderViewNotifications;
        editor.setFixSlidersOnScreen(c.toggle, c.fixed);
        EXPECT_EQ(session.sliders.temporal, c.temporalAfter);
        EXPECT_EQ(session.temporalSliderValue, c.temporalAfter ? 0.5f : 0.0f);
        EXPECT_EQ(session.sliderViewNotifications, notified + 1);
    }
}

TEST_F(SessionEditorFixture, AFilterWithoutAFrequencyTakesThePitchOfTheSelectionOrTheCursor)
{
    struct Case
    {
        FrameRange selection;
        float selectionPitch;
        float cursorPitch;
        double expectedCentre;
    };
    const Case cases[] = {
        {FrameRange(100, 200), 330.0f, 440.0f, 330.0}, // a selection: its pitch
        {FrameRange(), 330.0f, 440.0f, 440.0},         // none: the pitch at the cursor
        {FrameRange(), 0.0f, 0.0f, 200.0},             // no pitch anywhere: 200 Hz
        {FrameRange(100, 200), 0.0f, 440.0f, 200.0},   // a selection without pitch does not fall back to the cursor
    };
    // One pixel per hertz: every band is 200 Hz wide around its frequency.
    session.scale.setScaleMode(0, false);
    session.scale.setViewExtent(1500);
    session.scale.setRange(0.0, 1500.0, false);
    for (const Case& c : cases) {
        // The last case's filter is removed first, so the count of 1 below belongs to this case
        // alone.
        session.sliders.filters.removeAll();
        session.windowSelection = c.selection;
        session.pitch = c.selectionPitch;
        session.pitchAtCursor = c.cursorPitch;
        const FrequencyFilter* f = editor.addFrequencyFilter(0.0);
        ASSERT_NE(f, nullptr);
        // With bands 200 Hz wide, 330 gives 230 to 430, 440 gives 340 to 540 and 200 gives 100 to
        // 300. No band reaches the other two candidates, so a filter set on the wrong pitch fails
        // here.
        EXPECT_LT(f->lowerFrequency, c.expectedCentre) << c.expectedCentre;
        EXPECT_GT(f->upperFrequency, c.expectedCentre) << c.expectedCentre;
        EXPECT_EQ(session.sliders.filters.count(), 1);
    }
    session.sliders.filters.removeAll();
    // The selection and the 440 Hz at the cursor are still set from the last case, but a frequency
    // that is given goes before both.
    const FrequencyFilter* given = editor.addFrequencyFilter(1000.0);
    ASSERT_NE(given, nullptr);
    EXPECT_LT(given->lowerFrequency, 1000.0f);
    EXPECT_GT(given->upperFrequency, 1000.0f);
}

} // namespace SessionEditorTestDetail

namespace SessionEditorTestDetail {

// Cut is copy and delete: the cut frames come back at a paste, in this session and in another one
// through the system clipboard, and undo brings the original sound back step by step.
TEST(SessionEditorClipboard, CutFramesArePastedAgainAndUndoRestoresTheSound)
{
    std::vector<float> ramp(4000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 8192.0f;
    FakeCommandSession from(1, ramp);
    FakeCommandSession into(1, std::vector<float>(3000, 0.25f));
    ASSERT_TRUE(from.valid);
    ASSERT_TRUE(into.valid);
    from.systemClipboard = true;
    const std::vector<float> cutFrames(ramp.begin() + 400, ramp.begin() + 1400);

    SessionEditor editor(from);
    from.windowSelection = FrameRange(400, 1400);
    editor.cutSelection();
    EXPECT_EQ(from.commands.size(), 1) << "the cut is one undoable step";
    EXPECT_EQ(from.clipboardRange, FrameRange(400, 1400));
    ASSERT_EQ(from.fm->frameCount(), 3000);
    std::vector<float> afterCut = from.readAll();
    // Frame 399 is the last one before the cut, and the former frame 1400 now follows it directly.
    EXPECT_EQ(afterCut[399], ramp[399]);
    EXPECT_EQ(afterCut[400], ramp[1400]);

    // With the selection cleared, the paste inserts at the cursor and replaces nothing: 3000 +
    // 1000 frames.
    from.windowSelection = FrameRange();
    from.cursorFrame = 2000;
    editor.paste();
    ASSERT_EQ(from.fm->frameCount(), 4000);
    const std::vector<float> pasted = from.readAll();
    EXPECT_EQ(std::vector<float>(pasted.begin() + 2000, pasted.begin() + 3000), cutFrames);

    into.cursorFrame = 1000;
    // The second session takes the frames from the system clipboard, which still holds them after
    // the paste in the first.
    ASSERT_TRUE(SessionEditor(into).pasteFromClipboard());
    ASSERT_EQ(into.fm->frameCount(), 4000);
    const std::vector<float> elsewhere = into.readAll();
    EXPECT_EQ(std::vector<float>(elsewhere.begin() + 1000, elsewhere.begin() + 2000), cutFrames);

    // The newest step goes first: this undo removes the pasted frames, and the next one puts the
    // cut frames back where they were.
    editor.undo();
    EXPECT_EQ(from.readAll(), afterCut);
    editor.undo();
    EXPECT_EQ(from.readAll(), ramp);
}

} // namespace SessionEditorTestDetail
