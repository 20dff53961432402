// The MIDI export dialog: the file is asked for at once, cancelling that rejects the dialog and
// keeps the options, Save stores them, and the file the command gets is written and reads back.
#include "dialogs/files/AppDocumentDialogs.h"
#include "dialogs/files/ExportMidiFileDialog.h"
#include "fakes/FilesDialogFixture.h"

#include "engine/control/commands/SessionEditor.h"
#include "engine/audio-io/midi/MidiFile.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace ExportMidiFileDialogTestDetail {

using namespace FilesDialogTests;

// Answers the save-file dialogs from a list (empty: cancelled) and runs the dialog's own event
// loop, doing what `act` does once the dialog has asked for its file.
class MidiPrompter : public RecordingPrompter
{
public:
    // Records its arguments before answering, so a cancelled question leaves a trace too. Each
    // call uses up one answer. Once the list is empty the call counts as cancelled, and the check
    // also keeps takeFirst() from running on an empty list.
    QString getSaveFileName(QWidget*, const QString& caption, const QString& proposal, const QString& filter) override
    {
        captions << caption;
        proposals << proposal;
        filters << filter;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    int runDialog(QDialog& dialog) override
    {
        // Queued before exec(), which blocks until the dialog ends, so the action runs inside the
        // dialog's own event loop. The dialog is the context object of the timer: if it is
        // destroyed first, the action is dropped.
        if (act)
            QTimer::singleShot(0, &dialog, [this, &dialog]() { act(dialog); });
        return dialog.exec();
    }
    QStringList answers;
    QStringList captions;
    QStringList proposals;
    QStringList filters;
    // Left unset, the dialog runs without any help from the test and has to end by itself, or
    // exec() would not return.
    std::function<void(QDialog&)> act;
};

class ExportMidiFileDialogTest : public FilesDialogFixture
{
protected:
    void SetUp() override
    {
        FilesDialogFixture::SetUp();
        // Installed after the base set-up, so nothing done there can replace it.
        setPrompter(&midiPrompts);
        // The tests choose the opposite of these two values, 0 and true, so a written option can
        // be told from an untouched one.
        engine->options().midiExport = 1;
        engine->options().midiExportRoundToPianoNotes = false;
    }
    // Static, so that the captureless lambdas passed as act can call it. The cast is unchecked:
    // the dialog must really be an ExportMidiFileDialog.
    static void save(QDialog& dialog)
    {
        static_cast<ExportMidiFileDialog&>(dialog).buttonBox->button(QDialogButtonBox::Save)->click();
    }
    MidiPrompter midiPrompts;
};

TEST_F(ExportMidiFileDialogTest, CancellingTheFileChoiceRejectsAndKeepsTheOptions)
{
    ExportMidiFileDialog dialog;
    EXPECT_EQ(dialog.m_optionsList->currentIndex(), 1);
    EXPECT_EQ(dialog.m_optionsList->currentText(), QStringLiteral("Fundamental and overtones"));
    EXPECT_TRUE(dialog.fileNameEdit->isReadOnly());
    // Both controls are changed before the dialog runs, so that a rejection has something to throw
    // away.
    dialog.m_optionsList->setCurrentIndex(0);
    dialog.m_roundToPianoNotesButton->setChecked(true);
    // No answers were given, so the first file question counts as cancelled, and that alone must
    // end the dialog.
    EXPECT_EQ(midiPrompts.runDialog(dialog), QDialog::Rejected);
    ASSERT_EQ(midiPrompts.captions.size(), 1) << "the save-file dialog opens by itself";
    EXPECT_EQ(midiPrompts.captions[0], QStringLiteral("Save"));
    EXPECT_EQ(midiPrompts.filters[0], QStringLiteral("MIDI Files (*.mid);;All Files (*.*)"));
    EXPECT_EQ(engine->options().midiExport, 1u);
    EXPECT_FALSE(engine->options().midiExportRoundToPianoNotes);
}

TEST_F(ExportMidiFileDialogTest, ASecondChoiceStartsAtTheFirstAndItsCancelAlsoRejects)
{
    const QString first = dir.filePath(QStringLiteral("take.mid"));
    // One answer for two questions: the automatic one takes it, and the one opened by the browse
    // button finds the list empty.
    midiPrompts.answers = {first};
    midiPrompts.act = [](QDialog& dialog) { static_cast<ExportMidiFileDialog&>(dialog).fileNameBrowse->click(); };
    ExportMidiFileDialog dialog;
    EXPECT_EQ(midiPrompts.runDialog(dialog), QDialog::Rejected);
    ASSERT_EQ(midiPrompts.proposals.size(), 2);
    EXPECT_EQ(midiPrompts.proposals[1], QDir::toNativeSeparators(first));
    // The second cancel rejects the dialog but does not clear the file chosen first.
    EXPECT_EQ(dialog.fileName(), first);
}

TEST_F(ExportMidiFileDialogTest, SaveStoresTheOptionsAndTheCommandWritesAReadableFile)
{
    FileSession* session = openSession(QStringLiteral("tone.wav"), 8000, 1, 8000, 440.0, SF_FORMAT_PCM_16);
    ASSERT_NE(session, nullptr);
    const QString path = dir.filePath(QStringLiteral("sliders.mid"));
    midiPrompts.answers = {path};
    midiPrompts.act = [](QDialog& dialog) {
        auto& midi = static_cast<ExportMidiFileDialog&>(dialog);
        midi.m_optionsList->setCurrentIndex(0);
        midi.m_roundToPianoNotesButton->setChecked(true);
        // Saved last, since the options are taken over from the controls at this point.
        save(dialog);
    };
    AppDocumentDialogs dialogs;
    EXPECT_TRUE(dialogs.available(DocumentDialogs::ExportMidi));
    // Blocks until the dialog has ended, so answers and act have to be set beforehand.
    const std::optional<QString> chosen = dialogs.askMidiExportFile(nullptr, session);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, path);
    EXPECT_EQ(engine->options().midiExport, 0u);
    EXPECT_TRUE(engine->options().midiExportRoundToPianoNotes);

    // The dialog delivers just a path; the export itself is a separate step, done here as the
    // command would do it.
    FileManagerCommands::SessionEditor(session->editingSession()).exportSlidersToMidi(chosen->toStdWString());
    Midi::MidiFile file;
    ASSERT_TRUE(file.read(chosen->toStdWString())) << QString::fromStdWString(file.error()).toStdString();
    // In a MIDI header a positive division gives the ticks per quarter note, without which the
    // event times have no meaning.
    EXPECT_GT(file.division(), 0);

    // Cancelling the file choice gives no file to the command.
    midiPrompts.act = nullptr;
    // The only answer was consumed by the first run, so this question is cancelled and no path
    // comes back.
    EXPECT_FALSE(dialogs.askMidiExportFile(nullptr, session).has_value());
}

} // namespace ExportMidiFileDialogTestDetail
