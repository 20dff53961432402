// Saving and closing a document: the order of the questions and dialogs, the names proposed, the
// refused paths and what each outcome leaves behind. Files are real, in a temporary folder; the
// last tests save a real file session.

#include "fakes/FakePrompter.h"

#include "engine/control/facade/fakes/EngineFixture.h"

#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "views/commands/DocumentSaveController.h"

#include <sndfile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace DocumentSaveTestDetail {

// A session that writes a small file where it is told to, or fails.
class FakeDocument : public SaveableDocument
{
public:
    QString path;
    QString name = QStringLiteral("Recording 1");
    bool saved = false;
    int windows = 1;
    bool failWrite = false;
    int writes = 0;
    int threadStops = 0;

    QString currentFilePath() override { return path; }
    QString documentName() override { return name; }
    bool isSaved() override { return saved; }
    int sessionCountOfFile() override { return windows; }
    bool saveFile(const QString& target, WaveViewLoadListener*) override
    {
        ++writes;
        if (failWrite)
            return false;
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("RIFF");
        path = target;
        return true;
    }
    QString saveProblem() override { return failWrite ? problem : QString(); }
    void markSaved() override { saved = true; }
    void stopUpdateThreads() override { ++threadStops; }
    QString problem;
};

class FakeHost : public DocumentSaveHost
{
public:
    bool mainWindow = true;
    QStringList documentPaths;
    int refreshes = 0;

    QWidget* parentWidget() override { return nullptr; }
    bool hasMainWindow() override { return mainWindow; }
    void setDocumentPath(const QString& p) override { documentPaths << p; }
    void refreshTitleAndSaveActions() override { ++refreshes; }
};

class DocumentSave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        options.defaultFileFormat = 1;
        options.closeFilesWithoutConfirmation = false;
        DocumentSaveController::setInstallationFolderForTesting(QString());
    }
    void TearDown() override { DocumentSaveController::setInstallationFolderForTesting(QString()); }

    QString file(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QString existing(const QString& name) const
    {
        QFile f(file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
        return file(name);
    }

    QTemporaryDir dir;
    FakePrompter prompter;
    FakeDocument document;
    FakeHost host;
    Options::BrisantoGraphOptions options{false};
    DocumentSaveController controller{document, options, host};
};

TEST_F(DocumentSave, NewRecordingWithAMissingFolderIsProposedInTheDocumentsFolder)
{
    options.defaultRecordingFolder = file(QStringLiteral("gone"));
    options.defaultFileFormat = 0;
    EXPECT_FALSE(controller.save(false, false));  // the dialog is cancelled
    ASSERT_EQ(prompter.countOf(QStringLiteral("save")), 1);
    const FakePrompter::Shown& dialog = prompter.shown.front();
    EXPECT_EQ(dialog.title, QStringLiteral("Save As"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    EXPECT_EQ(QFileInfo(dialog.text).absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_EQ(QFileInfo(dialog.text).fileName(), QStringLiteral("Recording 1.wav"));
    EXPECT_EQ(dialog.selectedFilter, QStringLiteral("Wav - uncompressed (*.wav)"));
    EXPECT_EQ(dialog.filter, DocumentSaveController::audioFileFilters().join(QStringLiteral(";;")));
    EXPECT_EQ(document.writes, 0);
    EXPECT_FALSE(document.saved);
}

TEST_F(DocumentSave, NewRecordingIsSavedInTheDefaultFolderAndTakesItsNewName)
{
    options.defaultRecordingFolder = dir.path();
    prompter.fileAnswers = {file(QStringLiteral("sub/../first take.flac"))};
    EXPECT_TRUE(controller.save(false, false));
    EXPECT_EQ(prompter.shown.front().text, file(QStringLiteral("Recording 1.flac")));
    EXPECT_EQ(prompter.shown.front().selectedFilter, QStringLiteral("Flac - lossless compression (*.flac)"));
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("first take.flac"))));
    EXPECT_TRUE(document.saved);
    EXPECT_EQ(host.documentPaths, QStringList{file(QStringLiteral("first take.flac"))});
    EXPECT_EQ(options.defaultRecordingFolder, QDir(dir.path()).absolutePath());
}

TEST_F(DocumentSave, PlainSaveOfAnUnchangedFileDoesNothing)
{
    document.path = existing(QStringLiteral("take.wav"));
    document.saved = true;
    EXPECT_TRUE(controller.save(false, false));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(document.writes, 0);
}

TEST_F(DocumentSave, PlainSaveOfAChangedFileWritesInPlace)
{
    document.path = existing(QStringLiteral("take.ogg"));
    EXPECT_TRUE(controller.save(false, false));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(document.writes, 1);
    EXPECT_TRUE(document.saved);
    EXPECT_TRUE(host.documentPaths.isEmpty());
    EXPECT_EQ(host.refreshes, 1);
}

TEST_F(DocumentSave, SaveAsOfAnUnchangedFileShowsTheDialogAndWrites)
{
    document.path = existing(QStringLiteral("take.mp3"));
    document.saved = true;
    prompter.fileAnswers = {file(QStringLiteral("copy.mp3"))};
    EXPECT_TRUE(controller.save(true, false));
    EXPECT_EQ(prompter.shown.front().selectedFilter, QStringLiteral("MP3 - lossy compression (*.mp3)"));
    EXPECT_EQ(document.writes, 1);
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("copy.mp3"))));
    EXPECT_EQ(host.documentPaths, QStringList{file(QStringLiteral("copy.mp3"))});
}

TEST_F(DocumentSave, SuffixInCapitalsForcesSaveAsWithTheDefaultFormat)
{
    document.path = existing(QStringLiteral("take.WAV"));
    document.saved = true;
    options.defaultFileFormat = 1;
    EXPECT_FALSE(controller.save(false, false));
    ASSERT_EQ(prompter.countOf(QStringLiteral("save")), 1);
    EXPECT_EQ(prompter.shown.front().text, file(QStringLiteral("take.flac")));
    EXPECT_EQ(prompter.shown.front().selectedFilter, QStringLiteral("Flac - lossless compression (*.flac)"));
    EXPECT_EQ(document.writes, 0);
}

TEST_F(DocumentSave, PathsUnderTheInstallationAreRefusedAndTheDialogReopens)
{
    const QString installation = file(QStringLiteral("install"));
    ASSERT_TRUE(QDir().mkpath(installation));
    DocumentSaveController::setInstallationFolderForTesting(installation);
    document.path = existing(QStringLiteral("take.wav"));
    const QString refused = QDir(installation).filePath(QStringLiteral("new.wav"));
    prompter.fileAnswers = {refused, file(QStringLiteral("mine.wav"))};
    prompter.answers = {Prompter::Answer::Ok};

    EXPECT_TRUE(controller.save(true, false));
    ASSERT_EQ(prompter.shown.size(), 3u);
    EXPECT_EQ(prompter.shown[1].kind, QStringLiteral("okCancel"));
    EXPECT_EQ(prompter.shown[1].title, QStringLiteral("Quorindel"));
    EXPECT_EQ(prompter.shown[1].text,
              QStringLiteral("The selected file is read-only and cannot be modified.\nPlease pick a different name."));
    EXPECT_EQ(prompter.shown[2].text, refused) << "the refused name is proposed again";
    EXPECT_FALSE(QFile::exists(refused));
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("mine.wav"))));
}

TEST_F(DocumentSave, ReadOnlyFileIsRefusedAndCancelLeavesTheDocumentModified)
{
    document.path = existing(QStringLiteral("take.wav"));
    QString locked = existing(QStringLiteral("locked.wav"));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner));
    // Root ignores file permissions, and the read-only files it meets (those of /proc) have no
    // sound-file ending, so a save would add the chosen type's ending and write elsewhere.
    if (QFileInfo(locked).isWritable())
        GTEST_SKIP() << "no read-only sound file available to this user";
    prompter.fileAnswers = {locked};
    prompter.answers = {Prompter::Answer::Cancel};
    EXPECT_FALSE(controller.save(true, false));
    EXPECT_EQ(prompter.countOf(QStringLiteral("okCancel")), 1);
    EXPECT_EQ(document.writes, 0);
    EXPECT_FALSE(document.saved);
}

TEST_F(DocumentSave, FailedWriteShowsTheErrorKeepsTheDocumentModifiedAndStopsTheClose)
{
    document.path = existing(QStringLiteral("take.wav"));
    document.failWrite = true;
    document.problem = QStringLiteral("\"/data/.take.wav.x1\" could not be written: No space left on device.");
    EXPECT_FALSE(controller.save(false, false));
    ASSERT_EQ(prompter.countOf(QStringLiteral("warning")), 1);
    EXPECT_EQ(prompter.shown.back().title, QStringLiteral("Save Error"));
    // The reason the session gave follows the path.
    EXPECT_EQ(prompter.shown.back().text,
              QStringLiteral("There was an error saving the file: ") + document.path + QStringLiteral("\n\n") +
                  document.problem);
    EXPECT_FALSE(document.saved);
    EXPECT_EQ(host.refreshes, 0);

    prompter.answers = {Prompter::Answer::Yes};
    EXPECT_FALSE(controller.queryClose());
    EXPECT_EQ(document.threadStops, 0);
}

TEST_F(DocumentSave, ClosingTheLastWindowAsksAndFollowsTheAnswer)
{
    struct Case
    {
        Prompter::Answer answer;
        bool closes;
        int writes;
    };
    const Case cases[] = {
        {Prompter::Answer::No, true, 0},
        {Prompter::Answer::Cancel, false, 0},
        {Prompter::Answer::Yes, true, 1},
    };
    for (const Case& c : cases) {
        FakeDocument doc;
        doc.path = existing(QStringLiteral("take.wav"));
        FakePrompter answers;
        answers.answers = {c.answer};
        DocumentSaveController closing(doc, options, host);
        EXPECT_EQ(closing.queryClose(), c.closes) << int(c.answer);
        ASSERT_EQ(answers.countOf(QStringLiteral("question")), 1);
        EXPECT_EQ(answers.shown.front().title, QStringLiteral("Save Changes?"));
        EXPECT_EQ(answers.shown.front().text, QStringLiteral("Do you want to save the changes made to take.wav?"));
        EXPECT_EQ(doc.writes, c.writes);
        EXPECT_EQ(doc.saved, c.writes == 1);
        EXPECT_EQ(doc.threadStops, c.closes ? 1 : 0);
    }
}

TEST_F(DocumentSave, ClosingWithoutAQuestion)
{
    // Another window stays on the file.
    document.path = existing(QStringLiteral("take.wav"));
    document.windows = 2;
    EXPECT_TRUE(controller.queryClose());
    // Closing without confirmation.
    document.windows = 1;
    options.closeFilesWithoutConfirmation = true;
    EXPECT_TRUE(controller.queryClose());
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(document.writes, 0);
    // Both times the panes' update threads are stopped before the panes go.
    EXPECT_EQ(document.threadStops, 2);
}

TEST_F(DocumentSave, QuestionNamesANewRecordingByItsDocumentName)
{
    options.defaultRecordingFolder = dir.path();
    prompter.answers = {Prompter::Answer::Yes};
    prompter.fileAnswers = {file(QStringLiteral("named.wav"))};
    EXPECT_TRUE(controller.queryClose());
    EXPECT_EQ(prompter.shown.front().text, QStringLiteral("Do you want to save the changes made to Recording 1?"));
    EXPECT_EQ(prompter.shown[1].kind, QStringLiteral("save"));
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("named.wav"))));
}

// ---- A real file session ----

bool writeTone(const QString& path)
{
    SF_INFO info{};
    info.samplerate = 16000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!out)
        return false;
    std::vector<short> samples(8000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = short(6000.0 * std::sin(2.0 * M_PI * 220.0 * double(i) / 16000.0));
    const sf_count_t written = sf_writef_short(out, samples.data(), sf_count_t(samples.size()));
    sf_close(out);
    return written == sf_count_t(samples.size());
}

sf_count_t framesIn(const QString& path)
{
    SF_INFO info{};
    SNDFILE* in = sf_open(path.toUtf8().constData(), SFM_READ, &info);
    if (!in)
        return -1;
    sf_close(in);
    return info.frames;
}

using DocumentSaveSession = EngineFakes::EngineFixture;

TEST_F(DocumentSaveSession, ChangedSessionIsWrittenUnderTheChosenNameAndIsCleanAfterwards)
{
    FakePrompter prompter;
    FakeHost host;
    Options::BrisantoGraphOptions options{false};
    options.closeFilesWithoutConfirmation = false;
    const QString source = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(writeTone(source));
    FileSession* session = engine->createFileSession(true, nullptr, nullptr);
    ASSERT_TRUE(session->openFile(source.toStdWString(), nullptr));
    session->markChanged();
    ASSERT_FALSE(session->isClean());

    FileSessionDocument document(*session);
    DocumentSaveController controller(document, options, host);
    const QString target = dir.filePath(QStringLiteral("tone copy.flac"));
    prompter.answers = {Prompter::Answer::Yes};
    prompter.fileAnswers = {target};
    // Save As from the close question: the dialog opens because the name is new.
    EXPECT_TRUE(controller.save(true, true));
    EXPECT_EQ(framesIn(target), 8000);
    EXPECT_TRUE(session->isClean());
    EXPECT_EQ(document.currentFilePath(), target);
    EXPECT_EQ(host.documentPaths, QStringList{target});
    const int stopsBefore = EngineFakes::hubCounters().stopThreads;
    EXPECT_TRUE(controller.queryClose()) << "nothing left to ask";
    EXPECT_GT(EngineFakes::hubCounters().stopThreads, stopsBefore);
    EXPECT_EQ(prompter.countOf(QStringLiteral("question")), 1);
    engine->closeFileSession(session);
}

TEST_F(DocumentSaveSession, FailedWriteLeavesTheSessionModified)
{
    FakePrompter prompter;
    FakeHost host;
    Options::BrisantoGraphOptions options{false};
    const QString source = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(writeTone(source));
    FileSession* session = engine->createFileSession(true, nullptr, nullptr);
    ASSERT_TRUE(session->openFile(source.toStdWString(), nullptr));
    session->markChanged();

    FileSessionDocument document(*session);
    DocumentSaveController controller(document, options, host);
    // A file stands where the folder would have to be: no one can write there, not even root.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QFile block(blocker);
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    const QString target = blocker + QStringLiteral("/tone.wav");
    prompter.fileAnswers = {target};
    EXPECT_FALSE(controller.save(true, false));
    EXPECT_EQ(prompter.countOf(QStringLiteral("warning")), 1);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(session->isClean());
    EXPECT_EQ(document.currentFilePath(), source);
    engine->closeFileSession(session);
}

} // namespace DocumentSaveTestDetail
