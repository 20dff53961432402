// The document's MIDI commands on a real engine and session over a WAV file: importing a MIDI
// file through the open-file dialog makes its notes the sliders as one undoable step, a refused
// file is reported in a warning and changes nothing, and the export writes the sliders with the
// options of the application.
#include "DocumentFixture.h"
#include "../commands/fakes/FakeDocumentDialogs.h"
#include "../commands/fakes/FakePrompter.h"

#include "engine/control/commands/CommandHistory.h"
#include "engine/audio-io/midi/MidiFile.h"
#include "engine/audio-io/midi/SliderMidiFile.h"
#include "engine/store/storage/FileManager.h"
#include "options/CommandIds.h"
#include "options/SliderData.h"
#include "views/commands/TQViewBase.h"

#include <sndfile.h>

#include <QFile>

#include <vector>

namespace SliderMidiCommandsTestDetail {

constexpr int kQuietRate = 8000;
// Two seconds, 16000 frames. Importing notes that last until 3 s has to lengthen this.
constexpr int kQuietFrames = 2 * kQuietRate;

bool writeSilence(const QString& path)
{
    // With an amplitude of zero the sine writer produces silence.
    return DocumentTest::writeSineWav(path, kQuietRate, kQuietFrames, 0.0, 0.0);
}

} // namespace SliderMidiCommandsTestDetail

using namespace SliderMidiCommandsTestDetail;

// Runs the MIDI commands on a silent recording. The slider state taken at the end of SetUp is what
// an undone or refused import has to match.
class SliderMidiCommandsTest : public DocumentTest::DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        const QString path = dir.filePath(QStringLiteral("quiet.wav"));
        ASSERT_TRUE(writeSilence(path));
        engine->initialize();
        openDocument(900, 600);
        session = view->session();
        ASSERT_TRUE(session->openFile(path.toStdWString(), nullptr));
        ASSERT_NE(view->commandInterface(), nullptr);
        session->sliderData().takeSnapshot(before);
    }

    bool run(const wchar_t* command) { return view->commandInterface()->execute(commandIndexOf(command)); }

    // A MIDI file of two notes, the second ending at 3 s (past the 2 s of sound).
    QString songFile()
    {
        // The notes are built in a slider set of their own, so writing the file leaves the
        // session's sliders untouched.
        SliderData notes;
        SliderSnapshot snapshot;
        snapshot.reset(true);
        SliderSnapshot::Entry a;
        a.fundamental = 330.0f;
        a.start = 0.5f;
        a.end = 1.5f;
        // The second note is a copy of the first with a new pitch and new times; it starts at 1.5
        // s, exactly where the first one ends.
        SliderSnapshot::Entry b = a;
        b.fundamental = 440.0f;
        b.start = 1.5f;
        b.end = 3.0f;
        snapshot.addSlider(a);
        snapshot.addSlider(b);
        // The exporter takes slider data and not a snapshot, so the notes are first restored into
        // one.
        notes.restoreSnapshot(snapshot);
        const QString path = dir.filePath(QStringLiteral("song.mid"));
        SliderMidi::exportSlidersToMidi(notes, path.toStdWString(), true, false);
        return path;
    }

    FileSession* session = nullptr;
    SliderSnapshot before;
};

TEST_F(SliderMidiCommandsTest, ImportingAMidiFileMakesItsNotesTheSlidersAsOneUndoableStep)
{
    FakePrompter prompter;
    // songFile() writes the file here, before the command runs, and its path becomes the answer to
    // the open-file dialog.
    prompter.fileAnswers.push_back(songFile());
    EXPECT_TRUE(run(L"ID_FILE_IMPORT_SLIDERS_FROM_MIDIFILE"));
    ASSERT_EQ(prompter.countOf(QStringLiteral("open")), 1);
    EXPECT_EQ(prompter.shown.front().title, QStringLiteral("Open MIDI File"));
    EXPECT_EQ(prompter.countOf(QStringLiteral("warning")), 0);

    SliderData& sliders = session->sliderData();
    EXPECT_TRUE(sliders.temporal);
    ASSERT_EQ(sliders.numSliders, 2);
    // The slider was written at 330 Hz but comes back as the piano note nearest to it: 69 + 12 *
    // log2(330 / 440) is about 64.02, and note 64 is 329.6276 Hz.
    EXPECT_NEAR(sliders.slider(0)->fundamental, 329.6276, 1e-3);
    EXPECT_FLOAT_EQ(sliders.slider(1)->end, 3.0f);
    // The recording grows from 16000 to 24000 frames, so the note ending at 3 s fits inside it.
    EXPECT_EQ(session->fileManager()->frameCount(), 3 * kQuietRate);
    ASSERT_TRUE(session->commandHistory()->canUndo());
    // Both notes and the added length form one step, so the single undo below is enough to restore
    // the sliders.
    ASSERT_EQ(session->commandHistory()->undoNames().size(), 1u);

    EXPECT_TRUE(run(L"ID_EDIT_UNDO"));
    SliderSnapshot undone;
    sliders.takeSnapshot(undone);
    EXPECT_EQ(undone, before);
}

TEST_F(SliderMidiCommandsTest, ARefusedMidiFileIsReportedAndChangesNothing)
{
    const QString path = dir.filePath(QStringLiteral("broken.mid"));
    {
        // The inner block closes the file, which writes out its buffered bytes before the import
        // reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Running status before any status byte.
        const char bytes[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                              'M', 'T', 'r', 'k', 0, 0, 0, 3, 0, 0x45, 0x40};
        // The length is given explicitly because the data contains zero bytes, at which a plain C
        // string would end.
        ASSERT_EQ(f.write(bytes, sizeof bytes), qint64(sizeof bytes));
    }
    FakePrompter prompter;
    prompter.fileAnswers.push_back(path);
    // The command reports that it ran although the file is refused; the refusal shows in the
    // warning.
    EXPECT_TRUE(run(L"ID_FILE_IMPORT_SLIDERS_FROM_MIDIFILE"));
    ASSERT_EQ(prompter.countOf(QStringLiteral("warning")), 1);
    // Just the reason is looked for, so the wording around it may change.
    EXPECT_TRUE(prompter.shown.back().text.contains(QStringLiteral("running status without a previous status byte")))
        << prompter.shown.back().text.toStdString();
    SliderSnapshot after;
    session->sliderData().takeSnapshot(after);
    EXPECT_EQ(after, before);
    // No history entry and an unchanged length show that the file was refused before anything was
    // applied.
    EXPECT_FALSE(session->commandHistory()->canUndo());
    EXPECT_EQ(session->fileManager()->frameCount(), kQuietFrames);
}

TEST_F(SliderMidiCommandsTest, TheExportWritesTheSlidersWithTheApplicationsOptions)
{
    FakePrompter prompter;
    prompter.fileAnswers.push_back(songFile());
    // The import supplies the sliders to export, so this test depends on it and stops here if it
    // fails.
    ASSERT_TRUE(run(L"ID_FILE_IMPORT_SLIDERS_FROM_MIDIFILE"));

    FakeDocumentDialogs dialogs;
    const QString out = dir.filePath(QStringLiteral("out.mid"));
    // The export asks for its target through the document dialogs, not through the prompter that
    // answered the import.
    dialogs.midiFile = out;
    options().midiExport = 0;
    // Set just before the command, since the export takes its settings from the application's
    // options and not from a dialog.
    options().midiExportRoundToPianoNotes = true;
    EXPECT_TRUE(run(L"ID_FILE_EXPORTNOTESLIDERSASMIDI"));
    EXPECT_EQ(prompter.countOf(QStringLiteral("warning")), 0);

    Midi::MidiFile file;
    ASSERT_TRUE(file.read(out.toStdWString())) << QString::fromStdWString(file.error()).toStdString();
    ASSERT_EQ(file.tracks().size(), 2u);
    std::vector<int> notes;
    // The notes are read from the second of the two tracks. The upper four bits of a status byte
    // give the kind of message and the lower four the channel, so the mask finds pitch bends on
    // any channel: 0xE3 & 0xF0 is 0xE0.
    for (const Midi::ChannelEvent& e : file.tracks()[1]) {
        EXPECT_NE(e.status & 0xF0, 0xE0);  // rounded to piano notes: no bends
        if (e.isNoteOn())
            notes.push_back(e.data1);
    }
    // Notes 64 and 69 are the 329.6276 Hz and 440 Hz sliders, in the order in which they sound.
    EXPECT_EQ(notes, (std::vector<int>{64, 69}));
}
