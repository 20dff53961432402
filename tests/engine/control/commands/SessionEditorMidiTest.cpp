// The session's MIDI operations: an imported file becomes the temporal sliders and the sound's
// length in one undoable step, a refused file changes nothing, and the export follows the
// session's two MIDI options.
#include "engine/control/commands/SessionEditor.h"
#include "engine/audio-io/midi/MidiFile.h"
#include "engine/audio-io/midi/SliderMidiFile.h"
#include "fakes/FakeCommandSession.h"

#include <gtest/gtest.h>

#include <QFile>

#include <string>
#include <vector>

namespace SessionEditorMidiTestDetail {

using namespace FileManagerCommands;

// Temporal sliders at the given fundamentals and spans.
SliderData notes(const std::vector<std::vector<float>>& list)
{
    // Each inner list is fundamental, start and end, and needs at least these three, as they are
    // read unchecked. A fourth value is never read: its mere presence gives the slider two
    // overtones with one selected line. The sliders go in through a snapshot, so the set is filled
    // by its own restore method.
    SliderData data;
    SliderSnapshot snapshot;
    snapshot.reset(true);
    for (const auto& n : list) {
        SliderSnapshot::Entry e;
        e.fundamental = n[0];
        e.start = n[1];
        e.end = n[2];
        if (n.size() > 3) {
            e.numOvertones = 2;
            e.selectedLines = {1};
        }
        snapshot.addSlider(e);
    }
    data.restoreSnapshot(snapshot);
    return data;
}

bool writeBytes(const QString& path, const std::vector<std::uint8_t>& bytes)
{
    QFile f(path);
    // True only if the file opened and every byte was written; a failed open skips the write.
    // Opening for writing alone empties an existing file, so a shorter file can replace a longer
    // one under the same name. The file is closed when f goes out of scope, before the caller
    // reads it.
    return f.open(QIODevice::WriteOnly)
           && f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size());
}

class SessionEditorMidi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.valid);
        // A static layout of three sliders is what the import replaces.
        session.sliders.setNumSliders(3, true);
        // Taken after the static layout is in place, so it is the state that an undo must return
        // to and that a refused import must leave alone.
        session.sliders.takeSnapshot(before);
    }
    std::wstring path(const char* name) { return session.dir.filePath(QString::fromLatin1(name)).toStdWString(); }

    // Half a second at 1000 frames per second.
    FakeCommandSession session{1, std::vector<float>(500, 0.25f)};
    // Declared after session, which it is built on and works through: members are constructed in
    // this order and destroyed in reverse.
    SessionEditor editor{session};
    SliderSnapshot before;
};

TEST_F(SessionEditorMidi, AnImportedFileBecomesTheTemporalSlidersAndTheLengthAsOneUndoableStep)
{
    const std::wstring file = path("song.mid");
    // The later note comes first in the list, and the import is expected to return the sliders by
    // start time, 220 before 440. Both fundamentals are exact piano notes, so they can come back
    // from the file unchanged.
    SliderMidi::exportSlidersToMidi(notes({{440.0f, 1.0f, 3.0f}, {220.0f, 0.25f, 1.0f}}), file, true, false);

    std::wstring error;
    ASSERT_TRUE(editor.importSlidersFromMidi(file, &error)) << QString::fromStdWString(error).toStdString();
    SliderData& sliders = session.sliders;
    EXPECT_TRUE(sliders.temporal);
    ASSERT_EQ(sliders.numSliders, 2);
    EXPECT_FLOAT_EQ(sliders.slider(0)->fundamental, 220.0f);
    EXPECT_FLOAT_EQ(sliders.slider(0)->start, 0.25f);
    EXPECT_FLOAT_EQ(sliders.slider(1)->fundamental, 440.0f);
    EXPECT_FLOAT_EQ(sliders.slider(1)->end, 3.0f);
    // The sliders' time span starts at zero, not at the first note's 0.25 s, and ends with the
    // last note at 3 s.
    EXPECT_DOUBLE_EQ(sliders.timeStart, 0.0);
    EXPECT_DOUBLE_EQ(sliders.timeEnd, 3.0);
    // The sound reaches to the end of the notes; every window is refitted with it selected.
    EXPECT_EQ(session.fm->frameCount(), 3000);
    ASSERT_FALSE(session.journal.empty());
    EXPECT_EQ(session.journal.back(), L"modify [0,3000] refit");
    EXPECT_EQ(session.sliderViewNotifications, 1);
    EXPECT_EQ(session.changes, 1);
    // A single entry covers both the new sliders and the longer sound, so one undo takes back the
    // import.
    ASSERT_EQ(session.commands.undoNames().size(), 1u);
    EXPECT_EQ(session.commands.undoNames().front(), L"ui51");

    SliderSnapshot imported;
    sliders.takeSnapshot(imported);
    session.commands.undo();
    SliderSnapshot undone;
    sliders.takeSnapshot(undone);
    // The whole snapshot is compared, and temporal is checked next to it: undo has to switch back
    // to the static set as well as restore its three sliders.
    EXPECT_EQ(undone, before);
    EXPECT_FALSE(sliders.temporal);
    session.commands.redo();
    SliderSnapshot redone;
    sliders.takeSnapshot(redone);
    EXPECT_EQ(redone, imported);
}

TEST_F(SessionEditorMidi, ARefusedFileChangesNeitherSlidersNorSoundNorHistory)
{
    // A malformed file, a file without complete notes, and notes lasting longer than a recording
    // can (16.8 s a tick for 2^28 ticks).
    const std::vector<std::vector<std::uint8_t>> files = {
        {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 200, 0, 96},
        {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0x90, 0x45, 0x40},
        {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 1, 'M', 'T', 'r', 'k', 0, 0, 0, 18,
         0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF, 0x00, 0x90, 0x45, 0x40, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 0x45, 0x40},
    };
    // Matched to files by index, so the two lists must keep the same order and length.
    const char* messages[] = {"declares 200 tracks", "no complete notes", "longer than a recording can be"};
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        const std::wstring file = path("bad.mid");
        ASSERT_TRUE(writeBytes(QString::fromStdWString(file), files[i]));
        std::wstring error;
        EXPECT_FALSE(editor.importSlidersFromMidi(file, &error));
        // Only a part of the message is compared, so its other wording is free to change.
        EXPECT_NE(QString::fromStdWString(error).toStdString().find(messages[i]), std::string::npos)
            << QString::fromStdWString(error).toStdString();
        SliderSnapshot after;
        session.sliders.takeSnapshot(after);
        EXPECT_EQ(after, before);
        // All three files go to the same session, so these checks add up: anything an earlier
        // refusal left in the history or the journal would fail the later rounds too.
        EXPECT_EQ(session.commands.size(), 0);
        EXPECT_TRUE(session.journal.empty());
        EXPECT_EQ(session.fm->frameCount(), 500);
    }
}

TEST_F(SessionEditorMidi, TheExportFollowsTheRoundToPianoNotesAndOvertoneOptions)
{
    // 445 Hz lies about 20 cents above the piano note at 440 Hz, so without rounding the pitch
    // needs a bend and with rounding it needs none. The fourth value adds the overtone that the
    // mode option turns on or off.
    session.sliders = notes({{445.0f, 0.0f, 1.0f, 1.0f}});
    struct Case
    {
        bool roundToPianoNotes;
        std::uint32_t mode;
        size_t tracks;
        bool bends;
    };
    // Mode 1 exports the selected overtone beside the fundamental, mode 0 the fundamental alone.
    // The tracks are one more than the notes: 3 for two notes, 2 for one.
    const Case cases[] = {{false, 1, 3, true}, {true, 1, 3, false}, {false, 0, 2, true}, {true, 0, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.roundToPianoNotes << " " << c.mode);
        // The export call takes only a path, so both options have to be in the session before it.
        session.roundToPianoNotes = c.roundToPianoNotes;
        session.midiMode = c.mode;
        const std::wstring file = path("out.mid");
        editor.exportSlidersToMidi(file);
        Midi::MidiFile read;
        ASSERT_TRUE(read.read(file)) << QString::fromStdWString(read.error()).toStdString();
        EXPECT_EQ(read.format(), 1);
        EXPECT_EQ(read.division(), 100);
        ASSERT_EQ(read.tracks().size(), c.tracks);
        int bends = 0;
        int noteOns = 0;
        for (const auto& track : read.tracks()) {
            for (const Midi::ChannelEvent& e : track) {
                // The low four bits of a channel status byte are the channel, so they are masked
                // off: 0xE3 and 0xE0 both count as pitch bends.
                bends += (e.status & 0xF0) == 0xE0 ? 1 : 0;
                noteOns += e.isNoteOn() ? 1 : 0;
            }
        }
        EXPECT_EQ(noteOns, c.mode == 1 ? 2 : 1);
        // Only whether there are bends is compared, as their number is up to the exporter.
        EXPECT_EQ(bends > 0, c.bends);
    }
}

} // namespace SessionEditorMidiTestDetail
