// The main window's own editing and Window commands on real recordings: normalise, combine to
// stereo, split stereo, paste of another recording's copy, tiling, a second window on a file and
// the Window menu's list.
#include "options/CommandIds.h"
#include "../core/AppTestSupport.h"

#include "engine/control/commands/CommandHistory.h"
#include "engine/control/commands/SessionEditor.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/store/storage/FileManager.h"
#include "dialogs/export/ExportDataDialog.h"
#include "dialogs/files/CombineMonoToStereoDialog.h"
#include "dialogs/files/FileProgressDialog.h"
#include "engine/control/facade/MainAppWindow.h"
#include "dialogs/files/NormalizeDialog.h"
#include "render/MdiPaneManager.h"
#include "render/MdiParentWidget.h"
#include "widgets/FontStyleComboBox.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <sndfile.h>

#include <cmath>
#include <functional>
#include <utility>

namespace FileWindowCommandsTestDetail {

// A 16-bit WAV whose sample of frame f, channel c is value(f, c).
bool writeSound(const QString& path, int rate, int channels, int frames, const std::function<float(int, int)>& value)
{
    // The structure is zeroed because libsndfile reads it on opening, and for writing it needs the
    // rate, channel count and format filled in.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Samples are interleaved: frame f, channel c sits at f * channels + c, so frame 2 of a stereo
    // sound occupies slots 4 and 5.
    std::vector<float> samples(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(f * channels + c)] = value(f, c);
    // The writef call counts frames, not single samples, so its result compares directly with
    // frames. A short write returns false and the caller's assertion ends the test.
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return written == frames;
}

// The channel argument is ignored, so a stereo file made with this has equal channels. The pitch
// is given per frame, independent of the sample rate: 0.01 means one period in 100 frames, with
// its first peak at frame 25. The parameters are captured by value because the returned function
// outlives this call.
std::function<float(int, int)> sine(float amplitude, double cyclesPerFrame)
{
    return [=](int frame, int) { return amplitude * float(std::sin(2.0 * M_PI * cyclesPerFrame * frame)); };
}

// Largest absolute sample of one channel over frames [from, to) of a session's sound.
float peakOf(FileSession* session, int channel, int from, int to)
{
    FileManager& files = *session->fileManager();
    const int channels = files.channelCount();
    // The buffer has room for the interleaved samples of each channel, although one channel is
    // examined. The range must not be reversed, since the difference is converted to an unsigned
    // size.
    std::vector<float> buffer(static_cast<size_t>(to - from) * static_cast<size_t>(channels));
    files.readFrames(buffer.data(), from, to - from, false, false);
    float peak = 0.0f;
    for (int f = 0; f < to - from; ++f)
        peak = std::max(peak, std::fabs(buffer[static_cast<size_t>(f * channels + channel)]));
    return peak;
}

// Counts the entries the fake prompter recorded as dialogs under this name. The tests use it to
// tell a dialog that was shown and cancelled from one that never came up.
int dialogsShown(const AppTest::FakePrompter& prompts, const QString& name)
{
    return int(std::count_if(prompts.shown.begin(), prompts.shown.end(),
                             [&](const AppTest::Shown& s) { return s.kind == QStringLiteral("dialog") && s.title == name; }));
}

// Answers the normalise dialog with a target level.
std::function<int(QDialog&)> normaliseTo(double db)
{
    return [db](QDialog& dialog) {
        // The prompter hands over a plain QDialog, so the type is checked first. A different
        // dialog is rejected and not filled in, and the test then fails on its own expectations.
        auto* normalize = dynamic_cast<NormalizeDialog*>(&dialog);
        if (!normalize)
            return int(QDialog::Rejected);
        // The level is found by the entry's data, not its text, so db must be one of the levels
        // the list offers: findData gives -1 for an unknown one, which deselects the list.
        // accept() then stores the result that is passed back.
        normalize->m_newAmplitudeCtrl->setCurrentIndex(normalize->m_newAmplitudeCtrl->findData(db));
        normalize->accept();
        return normalize->result();
    };
}

void chooseItem(QComboBox* combo, const QString& name)
{
    // Matches on part of the text, so an entry may show more than the bare file name. The loop
    // does not stop at a match, so the last matching entry wins, and with no match the choice
    // stays as it was.
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).contains(name))
            combo->setCurrentIndex(i);
    }
}

} // namespace FileWindowCommandsTestDetail

namespace FwcTest = FileWindowCommandsTestDetail;
using FileWindowCommands = AppTest::WindowFixture;

TEST_F(FileWindowCommands, NormaliseBringsTheSelectionOrTheWholeRecordingToTheChosenLevelAsOneUndoableStep)
{
    const QString file = path(QStringLiteral("quiet.wav"));
    ASSERT_TRUE(FwcTest::writeSound(file, 16000, 1, 16000, FwcTest::sine(0.25f, 0.01)));
    ASSERT_TRUE(window->openFile(file, 1, 1));
    FileSession* session = engine->currentFileSession();
    // The sine touches its amplitude once per 100 frames, so the measured peak is 0.25 apart from
    // 16-bit rounding, which the tolerance covers.
    ASSERT_NEAR(FwcTest::peakOf(session, 0, 0, 16000), 0.25f, 0.01f);

    prompts.answerDialog = FwcTest::normaliseTo(-6.0);
    // The selection is the second quarter of the recording, which leaves frames on both sides to
    // show that the gain stops at its edges.
    session->setSelection(FrameRange(4000, 8000));
    window->OnEditNormalizevolume();
    EXPECT_EQ(FwcTest::dialogsShown(prompts, QStringLiteral("NormalizeDialog")), 1);
    // -6 dB is 10^(-6/20) = 0.501 of full scale, so the 0.25 peak is roughly doubled.
    EXPECT_NEAR(FwcTest::peakOf(session, 0, 4000, 8000), 0.501f, 0.01f);
    EXPECT_NEAR(FwcTest::peakOf(session, 0, 0, 4000), 0.25f, 0.01f);
    EXPECT_NEAR(FwcTest::peakOf(session, 0, 8000, 16000), 0.25f, 0.01f);

    // A single undo has to bring the old level back, which shows the edit was stored as one step.
    session->commandHistory()->undo();
    EXPECT_NEAR(FwcTest::peakOf(session, 0, 4000, 8000), 0.25f, 0.01f);

    // Without a selection the whole recording; a cancelled dialog changes nothing.
    session->setSelection(FrameRange());
    prompts.answerDialog = nullptr;
    window->OnEditNormalizevolume();
    EXPECT_NEAR(FwcTest::peakOf(session, 0, 0, 16000), 0.25f, 0.01f);
    // 0 dB is full scale, 1.0, so the whole recording is raised by a factor of four from its 0.25
    // peak.
    prompts.answerDialog = FwcTest::normaliseTo(0.0);
    window->OnEditNormalizevolume();
    EXPECT_NEAR(FwcTest::peakOf(session, 0, 0, 16000), 1.0f, 0.01f);
}

TEST_F(FileWindowCommands, NormaliseOfAnEmptyRecordingShowsNoDialog)
{
    window->OnFileNew();
    ASSERT_EQ(engine->fileSessionCount(), 1);
    // The answer is set although no dialog should come up: if one did, it would be recorded and
    // the count below would not be 0.
    prompts.answerDialog = FwcTest::normaliseTo(0.0);
    window->OnEditNormalizevolume();
    EXPECT_EQ(FwcTest::dialogsShown(prompts, QStringLiteral("NormalizeDialog")), 0);
}

TEST_F(FileWindowCommands, CombineMakesANewStereoRecordingWhoseShorterChannelEndsInSilence)
{
    const QString three = path(QStringLiteral("three.wav"));
    const QString five = path(QStringLiteral("five.wav"));
    // The lengths are 24000 and 40000 frames, which at 8000 frames a second gives the three and
    // five seconds of the file names. The amplitudes differ so that the channels can be told apart
    // afterwards.
    ASSERT_TRUE(FwcTest::writeSound(three, 8000, 1, 24000, FwcTest::sine(0.5f, 0.02)));
    ASSERT_TRUE(FwcTest::writeSound(five, 8000, 1, 40000, FwcTest::sine(0.3f, 0.03)));
    ASSERT_TRUE(window->openFile(three, 1, 2));
    ASSERT_TRUE(window->openFile(five, 2, 2));
    ASSERT_EQ(engine->fileSessionCount(), 2);

    prompts.answerDialog = [](QDialog& dialog) {
        auto* combine = dynamic_cast<CombineMonoToStereoDialog*>(&dialog);
        if (!combine)
            return int(QDialog::Rejected);
        // The files are chosen by name, so the test does not depend on the order in which the
        // dialog lists the open recordings.
        FwcTest::chooseItem(combine->m_leftFile, QStringLiteral("three.wav"));
        FwcTest::chooseItem(combine->m_rightFile, QStringLiteral("five.wav"));
        combine->accept();
        return combine->result();
    };
    window->OnEditCombineMonoToStereo();

    ASSERT_EQ(engine->fileSessionCount(), 3);
    FileSession* stereo = engine->currentFileSession();
    ASSERT_NE(stereo, nullptr);
    ASSERT_EQ(stereo->fileManager()->channelCount(), 2);
    // The longer input sets the length, so the left channel has 40000 - 24000 = 16000 frames to
    // fill.
    EXPECT_EQ(stereo->fileManager()->frameCount(), 40000);
    EXPECT_EQ(stereo->fileManager()->sampleRate(), 8000);
    // The combined recording counts as changed from the moment it is made.
    EXPECT_FALSE(stereo->isClean());
    EXPECT_NEAR(FwcTest::peakOf(stereo, 0, 0, 24000), 0.5f, 0.01f);
    // Compared exactly and without tolerance, because the padding has to be true zeros and not
    // merely quiet.
    EXPECT_EQ(FwcTest::peakOf(stereo, 0, 24000, 40000), 0.0f);
    EXPECT_NEAR(FwcTest::peakOf(stereo, 1, 0, 40000), 0.3f, 0.01f);
    // The right channel still has its sound where the left is padded, so the padding went into the
    // shorter channel alone.
    EXPECT_NEAR(FwcTest::peakOf(stereo, 1, 24000, 40000), 0.3f, 0.01f);
}

TEST_F(FileWindowCommands, CombineCancelledMakesNothing)
{
    const QString one = path(QStringLiteral("one.wav"));
    ASSERT_TRUE(FwcTest::writeSound(one, 8000, 1, 800, FwcTest::sine(0.5f, 0.02)));
    ASSERT_TRUE(window->openFile(one, 1, 1));
    // No answer is set for the dialog, which cancels it. It must have been shown once and left the
    // session count unchanged.
    window->OnEditCombineMonoToStereo();
    EXPECT_EQ(FwcTest::dialogsShown(prompts, QStringLiteral("CombineMonoToStereoDialog")), 1);
    EXPECT_EQ(engine->fileSessionCount(), 1);
}

TEST_F(FileWindowCommands, SplitMakesTwoMonoRecordingsWrittenBesideTheFileAndKeepsAnExistingFileWhenAsked)
{
    const QString file = path(QStringLiteral("take.wav"));
    // The halves get different peaks, 0.5 on the left and 0.2 on the right, so swapped or mixed
    // channels would fail the checks further down.
    ASSERT_TRUE(FwcTest::writeSound(file, 8000, 2, 8000, [](int frame, int channel) {
        return (channel == 0 ? 0.5f : 0.2f) * float(std::sin(2.0 * M_PI * 0.01 * frame));
    }));
    // Something of the user's that must survive.
    const QString existing = path(QStringLiteral("take_R.wav"));
    {
        QFile keep(existing);
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.write("keep me");
    }
    ASSERT_TRUE(window->openFile(file, 1, 1));
    // With two windows on the file the names still come from the file, not from a window title.
    window->OnWindowNewwindowofcurrentfile();
    ASSERT_EQ(engine->fileSessionCount(), 2);
    // This is the No to the question about replacing the existing file.
    prompts.answer = false;
    window->OnEditSplitStereo();

    // Two windows on the stereo file plus the two new halves make four sessions.
    ASSERT_EQ(engine->fileSessionCount(), 4);
    FileSession* left = nullptr;
    FileSession* right = nullptr;
    // The halves are looked up by the end of their names, since the name may carry a folder and
    // the window order is not relied on.
    for (FileSession* s : engine->sessionsInWindowOrder()) {
        const QString name = QString::fromStdWString(s->fileName());
        if (name.endsWith(QStringLiteral("take_L.wav")))
            left = s;
        if (name.endsWith(QStringLiteral("take_R.wav")))
            right = s;
    }
    ASSERT_NE(left, nullptr);
    // The right half must exist as an open recording even though its file was not written:
    // refusing to replace the file does not drop the sound.
    ASSERT_NE(right, nullptr);
    for (FileSession* half : {left, right}) {
        EXPECT_EQ(half->fileManager()->channelCount(), 1);
        EXPECT_EQ(half->fileManager()->frameCount(), 8000);
    }
    EXPECT_NEAR(FwcTest::peakOf(left, 0, 0, 8000), 0.5f, 0.01f);
    EXPECT_NEAR(FwcTest::peakOf(right, 0, 0, 8000), 0.2f, 0.01f);

    // The left half is on disk as a mono WAV; the existing right file was kept as the user said.
    SF_INFO info{};
    SNDFILE* written = sf_open(path(QStringLiteral("take_L.wav")).toUtf8().constData(), SFM_READ, &info);
    ASSERT_NE(written, nullptr);
    sf_close(written);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.frames, 8000);
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    // Only take_R.wav was in the way, so exactly one question is expected. Writing take_L.wav must
    // not ask.
    EXPECT_EQ(std::count_if(prompts.shown.begin(), prompts.shown.end(),
                            [](const AppTest::Shown& s) { return s.kind == QStringLiteral("question"); }),
              1);
}

TEST_F(FileWindowCommands, SplitOfAMonoRecordingDoesNothing)
{
    const QString file = path(QStringLiteral("mono.wav"));
    ASSERT_TRUE(FwcTest::writeSound(file, 8000, 1, 8000, FwcTest::sine(0.5f, 0.01)));
    ASSERT_TRUE(window->openFile(file, 1, 1));
    // With one channel the command has to give up before it writes anything, so both the session
    // count and the disk are checked.
    window->OnEditSplitStereo();
    EXPECT_EQ(engine->fileSessionCount(), 1);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("mono_L.wav"))));
}

TEST(SplitStereoNames, FolderBaseNameChannelAndSuffix)
{
    struct Case
    {
        QString name, left, right;
    };
    // The channel mark goes in front of the last dot, so my.take.flac becomes my.take_L.flac, and
    // a name without a dot gets it at the end. The folder, where there is one, is kept as it
    // stands.
    const Case cases[] = {
        {QStringLiteral("/rec/take.wav"), QStringLiteral("/rec/take_L.wav"), QStringLiteral("/rec/take_R.wav")},
        {QStringLiteral("take.wav"), QStringLiteral("take_L.wav"), QStringLiteral("take_R.wav")},
        {QStringLiteral("take"), QStringLiteral("take_L"), QStringLiteral("take_R")},
        {QStringLiteral("/rec/my.take.flac"), QStringLiteral("/rec/my.take_L.flac"), QStringLiteral("/rec/my.take_R.flac")},
    };
    for (const Case& c : cases) {
        const QStringList names = MainWindow::splitStereoNames(c.name);
        // The size is asserted before the two names are indexed, as a shorter list would be read
        // out of bounds.
        ASSERT_EQ(names.size(), 2);
        EXPECT_EQ(names[0], c.left) << c.name.toStdString();
        EXPECT_EQ(names[1], c.right) << c.name.toStdString();
    }
}

TEST_F(FileWindowCommands, PasteTakesAnotherRecordingsCopyWhenTheClipboardNoLongerHoldsSound)
{
    const QString file = path(QStringLiteral("source.wav"));
    ASSERT_TRUE(FwcTest::writeSound(file, 8000, 1, 8000, FwcTest::sine(0.5f, 0.01)));
    ASSERT_TRUE(window->openFile(file, 1, 1));
    FileSession* source = engine->currentFileSession();
    source->setSelection(FrameRange(1000, 3000));
    ASSERT_TRUE(FileManagerCommands::SessionEditor(source->editingSession()).copySelection(false, false));
    // The engine remembers which session was copied from. With the system clipboard emptied next,
    // this is what the paste has to fall back on.
    engine->setCopySourceSession(source);
    QGuiApplication::clipboard()->clear();

    window->OnFileNew();
    // The new document becomes the current one, so the paste lands in it and not in the source.
    // The check for two different sessions guards the rest of the test.
    FileSession* target = engine->currentFileSession();
    ASSERT_NE(target, source);
    window->OnEditPaste();
    // The copied range holds 3000 - 1000 = 2000 frames, which is the full length of the target
    // because it started empty. The source keeps its 8000.
    EXPECT_EQ(target->fileManager()->frameCount(), 2000);
    EXPECT_NEAR(FwcTest::peakOf(target, 0, 0, 2000), 0.5f, 0.01f);
    EXPECT_EQ(source->fileManager()->frameCount(), 8000);
}

TEST_F(FileWindowCommands, TilingOpensASecondDocumentWhenNeededAndSwitchesTheLayout)
{
    const QString file = path(QStringLiteral("one.wav"));
    ASSERT_TRUE(FwcTest::writeSound(file, 8000, 1, 800, FwcTest::sine(0.5f, 0.02)));
    ASSERT_TRUE(window->openFile(file, 1, 1));
    MdiPaneManager* panes = window->documentContainer()->paneManager;

    // Tiling needs two documents, so the first command opens another. The vertical command finds
    // two already there and changes the mode alone: 1 for horizontal, 2 for vertical, 0 for off.
    window->OnWindowTilehorizontally();
    EXPECT_EQ(engine->fileSessionCount(), 2);
    EXPECT_EQ(panes->tilingMode, 1);
    window->OnWindowTilevertically();
    EXPECT_EQ(engine->fileSessionCount(), 2);
    EXPECT_EQ(panes->tilingMode, 2);
    window->OnWindowTilingOff();
    EXPECT_EQ(panes->tilingMode, 0);
}

TEST_F(FileWindowCommands, MoveTabWithOneDocumentOpensASecondSideBySide)
{
    const QString file = path(QStringLiteral("one.wav"));
    ASSERT_TRUE(FwcTest::writeSound(file, 8000, 1, 800, FwcTest::sine(0.5f, 0.02)));
    ASSERT_TRUE(window->openFile(file, 1, 1));
    FileSession* first = engine->currentFileSession();
    MdiPaneManager* panes = window->documentContainer()->paneManager;

    window->OnWindowMovetabtootherpane();
    EXPECT_EQ(engine->fileSessionCount(), 2);
    EXPECT_EQ(panes->tilingMode, 2);
    // Opening the second document must not take the focus: the one the user was working on is
    // current again at the end.
    EXPECT_EQ(engine->currentFileSession(), first);
    // The group count is asserted before the groups are indexed. Each of the two must hold a pane,
    // so neither side is left blank.
    ASSERT_EQ(panes->groups.size(), 2u);
    EXPECT_TRUE(panes->groups[0].hasPanes());
    EXPECT_TRUE(panes->groups[1].hasPanes());
}

TEST_F(FileWindowCommands, NewWindowOfTheCurrentFileSharesTheRecordingAndStacksTheTwo)
{
    window->OnFileNew();
    window->OnWindowNewwindowofcurrentfile(); // no frames: nothing
    EXPECT_EQ(engine->fileSessionCount(), 1);

    const QString file = path(QStringLiteral("one.wav"));
    ASSERT_TRUE(FwcTest::writeSound(file, 8000, 1, 800, FwcTest::sine(0.5f, 0.02)));
    ASSERT_TRUE(window->openFile(file, 1, 1));
    FileSession* session = engine->currentFileSession();
    // The count is taken per file, so the empty recording made at the start does not add to the
    // two sessions expected here.
    window->OnWindowNewwindowofcurrentfile();
    EXPECT_EQ(session->sessionCountOfFile(), 2);
    // Stacking uses the same mode, 1, as horizontal tiling.
    EXPECT_EQ(window->documentContainer()->paneManager->tilingMode, 1);
    // The two windows show one recording: an edit in one is the other's too.
    FileSession* other = session->sessionsOfFile().front() == session ? session->sessionsOfFile().back()
                                                                      : session->sessionsOfFile().front();
    // Both sessions must hold the very same file manager object. Two copies with equal content
    // would drift apart at the first edit.
    EXPECT_EQ(other->fileManager(), session->fileManager());
    EXPECT_EQ(session->fileManager()->frameCount(), 800);
}

TEST_F(FileWindowCommands, TheWindowListNamesTheFirstTenDocumentsAndHidesTheRest)
{
    auto visibleEntries = [this]() {
        QStringList texts;
        for (QAction* action : window->windowListActions())
            if (action->isVisible())
                texts.append(action->text());
        return texts;
    };
    // The ten actions exist before there is a document. Later refreshes change their text and
    // visibility, not their number.
    ASSERT_EQ(window->windowListActions().size(), 10u);
    window->OnFileNew();
    window->OnFileNew();
    window->refreshDocumentState();
    QStringList texts = visibleEntries();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("&1 ")));
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("&2 ")));

    // Nine more make 2 + 9 = 11 documents, one more than there are entries, so the last has no
    // visible place in the list.
    for (int i = 0; i < 9; ++i)
        window->OnFileNew();
    ASSERT_EQ(engine->fileSessionCount(), 11);
    window->refreshDocumentState();
    texts = visibleEntries();
    ASSERT_EQ(texts.size(), 10);
    // The ampersand comes before the whole number, so the access key of the tenth entry is its 1.
    EXPECT_TRUE(texts[9].startsWith(QStringLiteral("&10 ")));

    // An entry activates its document.
    FileSession* current = engine->currentFileSession();
    // Each visible entry carries its session's number as data, which is turned back into a session
    // here. The loop stops after the first entry that is not the current document, because
    // triggering it changes which document is current.
    for (QAction* action : window->windowListActions()) {
        FileSession* named = EngineInternals::implementationOf(*engine)->fileSessionByNumber(action->data().toInt());
        if (action->isVisible() && named != current) {
            action->trigger();
            EXPECT_EQ(engine->currentFileSession(), named);
            break;
        }
    }
}

TEST_F(FileWindowCommands, ExportDataOpensOneExportWindowOverTheMainWindowShowingTheRecordingsNames)
{
    const QString file = path(QStringLiteral("take1.wav"));
    ASSERT_TRUE(FwcTest::writeSound(file, 16000, 1, 16000, FwcTest::sine(0.25f, 0.01)));
    ASSERT_TRUE(window->openFile(file, 1, 1));
    engine->exportDataOptions().longTermRange = 2;
    window->updateActions();
    QAction* action = window->actionById(commandIndexOf(L"ID_FILE_EXPORTDATA"));
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());

    // The command is started through its action here, not by calling the handler, so the actions
    // have to be connected first.
    window->connectActions();
    action->trigger();
    // A QPointer turns null by itself when the dialog is deleted, which makes it possible to test
    // for the deletion below without touching freed memory.
    QPointer<ExportDataDialog> dialog = ExportDataDialog::instance;
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(dialog->parentWidget(), window.get());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->currentSession(), engine->currentFileSession());
    // The proposed sheet name adds .xlsx to the full file name and keeps .wav.
    EXPECT_EQ(dialog->m_sheetFileLabel->text(), QStringLiteral("take1.wav.xlsx"));

    // While the window is open, a second trigger must come back to the same one.
    action->trigger();
    EXPECT_EQ(ExportDataDialog::instance, dialog.data());
    dialog->close();
    // Closing the dialog deletes it through a deferred event. No event loop is running in the
    // test, so that event is delivered by hand before the pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(ExportDataDialog::instance, nullptr);
}

TEST_F(FileWindowCommands, AnEditsProgressShowsInTheMainWindowsDialogAndCanBeCancelled)
{
    FileSessionManager::MainAppWindow* host = FileSessionManager::MainAppWindow::instance();
    // The cast compares the address of the window's MainAppWindow part, which can differ from the
    // address of the window object itself.
    ASSERT_EQ(host, static_cast<FileSessionManager::MainAppWindow*>(window.get()));
    // Without a document there is nothing to show progress for.
    EXPECT_EQ(host->beginProgress(QString(), false), nullptr);

    const QString file = path(QStringLiteral("tone.wav"));
    ASSERT_TRUE(FwcTest::writeSound(file, 16000, 1, 16000, FwcTest::sine(0.25f, 0.01)));
    ASSERT_TRUE(window->openFile(file, 1, 1));
    WaveViewLoadListener* progress = host->beginProgress(QString(), false);
    ASSERT_NE(progress, nullptr);
    // The listener handed out is the dialog itself seen through another base class, so reports
    // made through progress can be checked on dialog.
    QPointer<FileProgressDialog> dialog = dynamic_cast<FileProgressDialog*>(progress);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), window.get());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    double now = 0.0;
    // The dialog reads its time from now, captured by reference, so the test can move the clock on
    // without waiting. The variable has to live as long as the dialog may ask for the time.
    dialog->setClock([&now] { return now; });

    // A conversion reports as the format converter does; the dialog comes up on its own when the
    // work goes on for a while, with the share done and the time left.
    progress->start(QStringLiteral("Convert file format"), false);
    EXPECT_TRUE(progress->progress(10.0));
    QElapsedTimer waited;
    waited.start();
    // The dialog comes up in real time, not by the clock set above, which stays at 0 here. Events
    // must be processed for it to appear, and the ten-second limit keeps a failure from hanging
    // the test.
    while (!dialog->isVisible() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(dialog->isVisible());
    now = 2000.0;
    EXPECT_TRUE(progress->progress(50.0));
    EXPECT_EQ(dialog->value(), 50);
    EXPECT_TRUE(dialog->labelText().contains(QStringLiteral("Convert file format")));

    // Its Cancel button tells the converter to stop at its next report.
    auto* cancel = dialog->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    now = 3000.0;
    // The click itself stops nothing: the return value of the next report is what tells the
    // worker, so false is expected from this call on.
    EXPECT_FALSE(progress->progress(60.0));

    // The next edit's progress replaces the dialog; ending it takes the dialog away.
    WaveViewLoadListener* next = host->beginProgress(QStringLiteral("Normalize"), false);
    ASSERT_NE(next, nullptr);
    // Pending events are processed before the check, so the old dialog need not disappear inside
    // beginProgress itself. The same goes for endProgress below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.isNull());
    QPointer<FileProgressDialog> second = dynamic_cast<FileProgressDialog*>(next);
    ASSERT_TRUE(second);
    host->endProgress();
    QCoreApplication::processEvents();
    EXPECT_TRUE(second.isNull());
}

TEST_F(FileWindowCommands, EditEntriesAreOfferedAsTheActiveRecordingAllows)
{
    struct Case
    {
        const char* step;
        bool clear, clearAll, split, newWindow;
    };
    // The actions are refreshed before they are read, since their state is not expected to follow
    // the recording unasked. The step name goes into the failure message because the same lines
    // run for each case.
    auto expectOffered = [this](const Case& c) {
        window->updateActions();
        const std::pair<Commands::Id, bool> entries[] = {{Commands::EditClear, c.clear},
                                                          {Commands::EditClearAll, c.clearAll},
                                                          {Commands::EditSplitStereo, c.split},
                                                          {Commands::WindowNewwindowofcurrentfile, c.newWindow}};
        for (const auto& [command, enabled] : entries)
            EXPECT_EQ(window->actionById(command)->isEnabled(), enabled)
                << c.step << ": " << QString::fromStdWString(commandIdName(command)).toStdString();
    };
    expectOffered({"no recording", false, false, false, false});

    const QString stereo = path(QStringLiteral("stereo.wav"));
    ASSERT_TRUE(FwcTest::writeSound(stereo, 8000, 2, 8000, FwcTest::sine(0.5f, 0.01)));
    ASSERT_TRUE(window->openFile(stereo, 1, 1));
    // Clear needs a selection, Clear All and a new window need frames, and Split needs two
    // channels. A stereo file with nothing selected therefore offers three of the four.
    expectOffered({"stereo, nothing selected", false, true, true, true});
    engine->currentFileSession()->setSelection(FrameRange(1000, 2000));
    expectOffered({"stereo, selected", true, true, true, true});

    const QString mono = path(QStringLiteral("mono.wav"));
    ASSERT_TRUE(FwcTest::writeSound(mono, 8000, 1, 8000, FwcTest::sine(0.5f, 0.01)));
    ASSERT_TRUE(window->openFile(mono, 1, 1));
    // The stereo recording is still open with its selection, yet Clear and Split are off: the
    // entries go by the active recording alone.
    expectOffered({"mono, nothing selected", false, true, false, true});
}
