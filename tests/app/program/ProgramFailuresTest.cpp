// What the program tells the user when things fail, worked through the real program: an edit, a
// save and a recording on a full disk each say why and in which folder; a command-line argument
// that is neither an option nor a file is named; a file named in bytes that are not UTF-8 is
// saved in place with Ctrl+S and opens again after a restart; an export that left an item out is
// a notice.
#include "ProgramTest.h"

#include "../../engine/store/storage/SmallVolume.h"
#include "../core/AppTestSupport.h"

#include "app/core/MainWindow.h"
#include "engine/control/commands/CommandHistory.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "foundation/IO.h"
#include "options/ExportOptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sndfile.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace ProgramFailuresDetail {

int framesOf(FileSession* session)
{
    return session && session->fileManager() ? int(session->fileManager()->frameCount()) : -1;
}

// The warnings shown whose text holds every piece.
std::vector<AppTest::Shown> warningsWith(const std::vector<AppTest::Shown>& shown, const QStringList& pieces)
{
    std::vector<AppTest::Shown> found;
    for (const AppTest::Shown& s : shown) {
        if (s.kind != QStringLiteral("warning"))
            continue;
        bool all = true;
        for (const QString& piece : pieces)
            all = all && s.text.contains(piece);
        if (all)
            found.push_back(s);
    }
    return found;
}

std::string describe(const std::vector<AppTest::Shown>& shown)
{
    std::string text;
    for (const AppTest::Shown& s : shown)
        text += (s.kind + QStringLiteral(" ") + s.title + QStringLiteral(": ") + s.text + QStringLiteral("\n")).toStdString();
    return text;
}

// Writes a filler file into folder until the disk refuses: the disk is then full.
bool fillDisk(const QString& folder)
{
    QFile filler(folder + QStringLiteral("/filler.bin"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray block(4096, '\0');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    // The last partial block.
    for (int i = 0; i < 4096 && filler.write("x", 1) == 1 && filler.flush(); ++i) {
    }
    return true;
}

} // namespace ProgramFailuresDetail

using ProgramFailuresDetail::warningsWith;

class ProgramFailures : public ProgramTest
{
};

// The program's cache folder (its temporary sound files) and the user's recording live on a
// small disk of their own that fills up: Fade in, Ctrl+S and a recording each end with one
// warning that says why and names the folder that refused (and the file being saved); the edit
// leaves no undo step and no change, the save leaves the file as it was.
TEST_F(ProgramFailures, AFullDiskSaysWhyAndWhereForAnEditASaveAndARecording)
{
    if (!insideProgram()) {
        const QString cache = homeDir().filePath(QStringLiteral("XDG_CACHE_HOME"));
        StorageTest::SmallVolume volume(cache, 8192);
        if (!volume.available())
            GTEST_SKIP() << "a full disk needs a small tmpfs, which needs root or password-less sudo";
        ASSERT_TRUE(QDir().mkpath(cache + QStringLiteral("/songs")));
        const QString take = cache + QStringLiteral("/songs/take.wav");
        ASSERT_TRUE(writeToneFile(take, 2.0, 48000, 220.0));
        QFile original(take);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        original.close();
        runInsideProgram({take}, {{QStringLiteral("CACHE"), cache}});
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        EXPECT_EQ(original.readAll(), before) << "the failed save left the file as it was";
        return;
    }
    const QString cache = value(QStringLiteral("CACHE"));
    const QString take = cache + QStringLiteral("/songs/take.wav");
    ASSERT_TRUE(waitFor([this]() { return ProgramFailuresDetail::framesOf(activeSession()) == 96000; })) << ProgramFailuresDetail::framesOf(activeSession());
    FileSession* session = activeSession();
    ASSERT_TRUE(ProgramFailuresDetail::fillDisk(cache));
    const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));

    // Fade in: its temporary file cannot be made.
    prompts->shown.clear();
    pressKey(Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("Edit"), QStringLiteral("Fade in")));
    ASSERT_TRUE(waitFor([&]() { return !prompts->shown.empty(); }, 10000)) << "nothing was said";
    const QString temporaries = session->fileManager()->tempFolder().empty()
                                    ? QString()
                                    : QDir::cleanPath(QString::fromStdWString(session->fileManager()->tempFolder()));
    EXPECT_FALSE(temporaries.isEmpty());
    EXPECT_EQ(warningsWith(prompts->shown, {QStringLiteral("Fade in"), QStringLiteral("\"%1\"").arg(temporaries), full}).size(),
              1u)
        << ProgramFailuresDetail::describe(prompts->shown);
    EXPECT_EQ(prompts->shown.size(), 1u) << ProgramFailuresDetail::describe(prompts->shown);
    EXPECT_FALSE(session->commandHistory()->canUndo()) << "no undo step";
    EXPECT_TRUE(session->isClean()) << "the document is unchanged";

    // Ctrl+S after a change that needs no room: the box names the file and the folder.
    session->setSelection(FrameRange(0, 4800));
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("Edit"), QStringLiteral("Delete selection")));
    ASSERT_TRUE(waitFor([&]() { return ProgramFailuresDetail::framesOf(session) == 91200; }));
    prompts->shown.clear();
    pressKey(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&]() { return !prompts->shown.empty(); }, 20000)) << "nothing was said";
    const QString folder = QFileInfo(take).absolutePath();
    EXPECT_EQ(warningsWith(prompts->shown, {QStringLiteral("\"%1\" could not be saved").arg(take),
                                            QStringLiteral("the folder \"%1\"").arg(folder), full})
                  .size(),
              1u)
        << ProgramFailuresDetail::describe(prompts->shown);
    EXPECT_EQ(ProgramFailuresDetail::framesOf(session), 91200) << "the session keeps its sound";

    // A recording that fills the disk: some room first, so that it starts.
    ASSERT_TRUE(QFile::resize(cache + QStringLiteral("/filler.bin"),
                              QFileInfo(cache + QStringLiteral("/filler.bin")).size() - 400 * 1024));
    prompts->shown.clear();
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("File"), QStringLiteral("New")));
    ASSERT_TRUE(clickToolButton(L"ID_TOOLS_STARTANALYZER"));
    FileSession* recording = activeSession();
    ASSERT_TRUE(waitFor([&]() { return !prompts->shown.empty(); }, 60000))
        << "nothing was said; frames recorded: " << ProgramFailuresDetail::framesOf(recording);
    const QString takeFolder =
        QFileInfo(QString::fromStdWString(recording->fileManager()->recordEntry().path)).absolutePath();
    EXPECT_EQ(warningsWith(prompts->shown, {QStringLiteral("Recording stopped because the disk refused"),
                                            QStringLiteral("in the folder \"%1\"").arg(takeFolder)})
                  .size(),
              1u)
        << ProgramFailuresDetail::describe(prompts->shown);
    EXPECT_GT(ProgramFailuresDetail::framesOf(recording), 0) << "what was recorded is kept";
    QFile::remove(cache + QStringLiteral("/filler.bin"));
}

// "-lead.wav" reads as the option "-l" with the value "ead.wav": one message at the start names
// the argument as given.
TEST_F(ProgramFailures, AnArgumentThatIsNeitherAnOptionNorAFileIsNamed)
{
    if (!insideProgram()) {
        QProcess& program = startInsideProgram({QStringLiteral("-lead.wav")}, {});
        ASSERT_TRUE(insideRunPassed(program, 600000));
        EXPECT_TRUE(programLog().contains(QStringLiteral("\"-lead.wav\" is neither an option nor a file name")))
            << programLog().toStdString();
        return;
    }
    const QStringList boxes = boxesBeforeTests();
    ASSERT_EQ(boxes.size(), 1) << boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("warning: ")));
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("neither an option nor a file that can be opened; it was ignored:\n-lead.wav")))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("\"./-lead.wav\""))) << boxes[0].toStdString();
}

// A file whose name is not UTF-8: opened, edited and saved in place with Ctrl+S (no Save As), it
// opens again after a restart from the stored session.
TEST_F(ProgramFailures, AFileNamedInBytesThatAreNotUtf8IsSavedInPlaceAndReopensAfterARestart)
{
    const QByteArray name("voice-\xe9\xff.wav");
    if (!insideProgram()) {
        const QByteArray bytes = QFile::encodeName(homeDir().path()) + '/' + name;
        {
            SF_INFO info{};
            info.samplerate = 48000;
            info.channels = 1;
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
            SNDFILE* file = sf_open(bytes.constData(), SFM_WRITE, &info);
            ASSERT_NE(file, nullptr);
            std::vector<short> samples(48000, 4000);
            sf_writef_short(file, samples.data(), 48000);
            sf_close(file);
        }
        runInsideProgram({}, {{QStringLiteral("STEP"), QStringLiteral("edit")}});
        SF_INFO info{};
        SNDFILE* file = sf_open(bytes.constData(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << "the file is where it was";
        sf_close(file);
        EXPECT_EQ(info.frames, 48000 - 4800) << "Ctrl+S wrote the edit into the file";
        runInsideProgram({}, {{QStringLiteral("STEP"), QStringLiteral("restart")}});
        EXPECT_TRUE(programLog().contains(QStringLiteral("reopened 1 files"))) << programLog().toStdString();
        ::unlink(bytes.constData()); // the temporary folder cannot reach the name
        return;
    }
    const QString path = IO::pathFromNativeBytes(QFile::encodeName(testFile(QString())) + name);
    if (value(QStringLiteral("STEP")) == QStringLiteral("edit")) {
        prompts->filesToOpen = {path};
        ASSERT_TRUE(chooseMenuEntry(QStringLiteral("File"), QStringLiteral("Open Local File")));
        ASSERT_TRUE(waitFor([this]() { return ProgramFailuresDetail::framesOf(activeSession()) == 48000; })) << ProgramFailuresDetail::framesOf(activeSession());
        FileSession* session = activeSession();
        session->setSelection(FrameRange(0, 4800));
        ASSERT_TRUE(chooseMenuEntry(QStringLiteral("Edit"), QStringLiteral("Delete selection")));
        ASSERT_TRUE(waitFor([&]() { return ProgramFailuresDetail::framesOf(session) == 43200; }));
        prompts->shown.clear();
        pressKey(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&]() { return session->isClean(); }, 20000))
            << ProgramFailuresDetail::describe(prompts->shown);
        EXPECT_TRUE(prompts->shown.empty()) << "no Save As, no message: " << ProgramFailuresDetail::describe(prompts->shown);
        EXPECT_EQ(session->filePathText(), path);
        return;
    }
    EXPECT_TRUE(boxesBeforeTests().isEmpty()) << boxesBeforeTests().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(waitFor([this]() { return ProgramFailuresDetail::framesOf(activeSession()) == 43200; })) << ProgramFailuresDetail::framesOf(activeSession());
    EXPECT_EQ(activeSession()->filePathText(), path);
}

// Export Data with an item that has nothing to export: the workbook is written and a notice
// (not an error) names what was left out.
TEST_F(ProgramFailures, AnExportThatLeftAnItemOutIsANotice)
{
    if (!insideProgram()) {
        ASSERT_TRUE(writeToneFile(testFile(QStringLiteral("tone.wav")), 1.0, 48000, 220.0));
        runInsideProgram({testFile(QStringLiteral("tone.wav"))});
        return;
    }
    ASSERT_TRUE(waitFor([this]() { return ProgramFailuresDetail::framesOf(activeSession()) == 48000; })) << ProgramFailuresDetail::framesOf(activeSession());
    Options::ExportDataOptions& options = engine().exportDataOptions();
    options.useLongTermContent = false;
    options.shortTermContent = Options::ExportDataOptions::ShortTermMarkerList;
    // The sound at the cursor is no range: it cannot be written.
    options.saveAudio = true;
    options.useRecordingFolder = false;
    options.exportPath = testFile(QStringLiteral("exports"));
    prompts->shown.clear();
    engine().exportData();
    ASSERT_EQ(prompts->shown.size(), 1u) << ProgramFailuresDetail::describe(prompts->shown);
    EXPECT_EQ(prompts->shown[0].kind, QStringLiteral("information"));
    EXPECT_EQ(prompts->shown[0].title, QStringLiteral("Export Data"));
    EXPECT_TRUE(prompts->shown[0].text.contains(QStringLiteral("was written without:\nAudio"))) << prompts->shown[0].text.toStdString();
    EXPECT_FALSE(QDir(testFile(QStringLiteral("exports"))).entryList({QStringLiteral("*.xlsx")}).isEmpty());
}
