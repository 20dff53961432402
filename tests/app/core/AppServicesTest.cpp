// The application's services: opening the file of a marker (activate, open, locate or forget a
// missing file), the context menus' entries by pane, copying the sample recordings, help paths
// and the "main window shown" event.
#include "AppTestSupport.h"

#include "app/cmdline/SampleFiles.h"
#include "app/core/AppServices.h"
#include "app/core/MarkerFileOpener.h"

#include "engine/store/database/FileMarker.h"
#include "dialogs/markers/MissingFileDialogs.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <semaphore.h>

namespace AppServicesTestDetail {

class LocatePrompter : public MarkerListPrompter
{
public:
    LocatePrompter() { MarkerListPrompter::set(this); }
    ~LocatePrompter() override { MarkerListPrompter::set(nullptr); }

    bool question(QWidget*, const QString& title, const QString& text) override
    {
        questions.push_back(title + QStringLiteral(": ") + text);
        return yes;
    }
    LocateAnswer locateFile(QWidget*, const QString& storedPath) override
    {
        asked.push_back(storedPath);
        return answer;
    }

    LocateAnswer answer;
    bool yes = false;
    QStringList asked;
    QStringList questions;
};

} // namespace AppServicesTestDetail

using AppServicesTestDetail::LocatePrompter;

class MarkerFiles : public AppTest::WindowFixture
{
protected:
    // Opens path, closes it again and answers the id the marker database gave the file.
    std::int64_t registeredAndClosed(const QString& file)
    {
        EXPECT_TRUE(AppTest::writeWav(file));
        EXPECT_TRUE(window->openFile(file, 1, 1));
        const std::int64_t id = engine->currentFileSession()->fileId();
        window->OnFileClose();
        EXPECT_EQ(engine->fileSessionCount(), 0);
        return id;
    }
    bool open(std::int64_t fileId, bool& closed)
    {
        FileMarker marker;
        marker.fileId = fileId;
        MarkerFileOpener opener(engine.get(), db.get(), [this](const QString& p) { return window->openFile(p, 0, 0); },
                                window.get());
        return opener.open(marker, closed);
    }
    LocatePrompter locate;
};

TEST_F(MarkerFiles, AnOpenFileIsOnlyActivatedAndAClosedOneIsOpened)
{
    const QString first = path(QStringLiteral("first.wav"));
    const std::int64_t id = registeredAndClosed(first);
    ASSERT_GT(id, 0);

    bool closed = false;
    ASSERT_TRUE(open(id, closed));
    EXPECT_TRUE(closed);
    ASSERT_EQ(engine->fileSessionCount(), 1);
    EXPECT_EQ(engine->currentFileSession()->fileId(), id);

    const QString second = path(QStringLiteral("second.wav"));
    ASSERT_TRUE(AppTest::writeWav(second));
    ASSERT_TRUE(window->openFile(second, 1, 1));
    ASSERT_NE(engine->currentFileSession()->fileId(), id);
    ASSERT_TRUE(open(id, closed));
    EXPECT_FALSE(closed);
    EXPECT_EQ(engine->fileSessionCount(), 2);
    EXPECT_EQ(engine->currentFileSession()->fileId(), id);
    EXPECT_TRUE(locate.asked.isEmpty());
}

TEST_F(MarkerFiles, AMissingFileIsLocatedOrItsMarkersForgottenOnlyWhenConfirmed)
{
    const QString original = path(QStringLiteral("take.wav"));
    const std::int64_t id = registeredAndClosed(original);
    const QString moved = path(QStringLiteral("moved.wav"));
    ASSERT_TRUE(QFile::rename(original, moved));
    std::wstring stored;

    // Cancelled: nothing happens.
    bool closed = false;
    EXPECT_FALSE(open(id, closed));
    EXPECT_TRUE(closed);
    ASSERT_EQ(locate.asked.size(), 1);
    EXPECT_EQ(QDir::fromNativeSeparators(locate.asked[0]), original);
    EXPECT_EQ(engine->fileSessionCount(), 0);

    // Delete chosen, then No: the database keeps the entry.
    locate.answer.accepted = true;
    locate.answer.deleteMarkers = true;
    EXPECT_FALSE(open(id, closed));
    ASSERT_EQ(locate.questions.size(), 1);
    EXPECT_TRUE(locate.questions[0].startsWith(QStringLiteral("Confirm deletion: Do you really want to delete the "
                                                              "markers for the file '")));
    EXPECT_TRUE(locate.questions[0].endsWith(QStringLiteral("'?\nThis cannot be undone.")));
    EXPECT_TRUE(db->storedFilePath(id, stored));

    // A new place that exists: stored and opened.
    locate.answer.deleteMarkers = false;
    locate.answer.newPath = QDir::toNativeSeparators(moved);
    ASSERT_TRUE(open(id, closed));
    EXPECT_TRUE(closed);
    ASSERT_TRUE(db->storedFilePath(id, stored));
    EXPECT_EQ(QDir::fromNativeSeparators(QString::fromStdWString(stored)), moved);
    EXPECT_EQ(engine->fileSessionCount(), 1);
    window->OnFileClose();

    // Gone again, delete confirmed: the entry goes and nothing opens.
    ASSERT_TRUE(QFile::remove(moved));
    locate.answer.deleteMarkers = true;
    locate.yes = true;
    EXPECT_FALSE(open(id, closed));
    EXPECT_FALSE(db->storedFilePath(id, stored));
    EXPECT_EQ(engine->fileSessionCount(), 0);
}

TEST_F(MarkerFiles, ANewPlaceThatIsNoFileOrAFileThatCannotBeOpenedOpensNothing)
{
    const QString original = path(QStringLiteral("take.wav"));
    const std::int64_t id = registeredAndClosed(original);
    ASSERT_TRUE(QFile::remove(original));
    locate.answer.accepted = true;
    locate.answer.newPath = path(QStringLiteral("nowhere.wav"));
    bool closed = false;
    EXPECT_FALSE(open(id, closed));
    std::wstring stored;
    ASSERT_TRUE(db->storedFilePath(id, stored));
    EXPECT_EQ(QDir::fromNativeSeparators(QString::fromStdWString(stored)), original);

    // The stored place holds something that is no sound: the open fails and is reported once.
    QFile garbage(original);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("RIFF but nothing else");
    garbage.close();
    prompts.shown.clear();
    EXPECT_FALSE(open(id, closed));
    EXPECT_EQ(engine->fileSessionCount(), 0);
    EXPECT_EQ(prompts.shown.size(), 1u);
    EXPECT_FALSE(open(987654, closed));
}

using ContextMenus = AppTest::WindowFixture;

TEST_F(ContextMenus, PaneDecidesWhichHideEntriesAndRulerEntriesShow)
{
    auto visible = [this](const wchar_t* id) {
        QAction* a = window->actionById(commandIndexOf(id));
        return a && a->isVisible();
    };
    struct Case
    {
        int kind;
        int pane;
        bool deleteRuler;
        const wchar_t* shown;
        const wchar_t* hidden;
    };
    const Case cases[] = {
        {3, 42, false, L"ID_VIEW_HIDE_SPECTRUM_STAFF_VIEW", L"ID_VIEW_HIDE_STAFF_VIEW"},
        {3, 7, true, L"ID_VIEW_HIDE_STAFF_VIEW", L"ID_VIEW_HIDE_SPECTRUM_STAFF_VIEW"},
        {4, 41, false, L"ID_VIEW_HIDE_SPECTRUM_PIANO", L"ID_VIEW_HIDE_PIANO"},
        {4, 2, true, L"ID_VIEW_HIDE_PIANO", L"ID_VIEW_HIDE_SPECTRUM_PIANO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " pane " << c.pane);
        ASSERT_NE(AppServices::prepareContextMenu(*window, c.kind, c.pane, c.deleteRuler), nullptr);
        EXPECT_TRUE(visible(c.shown));
        EXPECT_FALSE(visible(c.hidden));
        EXPECT_EQ(visible(L"ID_FREQSCALE_DELETERULER"), c.deleteRuler);
        EXPECT_EQ(visible(L"ID_AMPLITUDESCALE_DELETERULER"), c.deleteRuler);
    }
    ASSERT_NE(AppServices::prepareContextMenu(*window, 15, 23, false), nullptr);
    EXPECT_TRUE(visible(L"ID_VIEW_HIDE_AMPLITUDE_SCALE"));
    ASSERT_NE(AppServices::prepareContextMenu(*window, 15, 24, false), nullptr);
    EXPECT_FALSE(visible(L"ID_VIEW_HIDE_AMPLITUDE_SCALE"));
    EXPECT_EQ(AppServices::prepareContextMenu(*window, 999, 1, false), nullptr);
}

TEST(SampleFilesCopy, KeepsFilesAlreadyThereAndLeavesEveryFileReadOnly)
{
    // The file's own permission bits, not isWritable() or the user bit: tests may run as root,
    // who may write anything.
    const QFileDevice::Permissions kAnyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString folder = home.filePath(QStringLiteral("Sample Files"));
    ASSERT_TRUE(AppServices::copySampleFiles(folder));
    const QDir dir(folder);
    for (const std::wstring& name : sampleFileNames()) {
        const QFileInfo info(dir.filePath(QString::fromStdWString(name)));
        ASSERT_TRUE(info.isFile()) << info.filePath().toStdString();
        EXPECT_GT(info.size(), 1000);
        EXPECT_EQ(info.permissions() & kAnyWrite, 0);
    }
    // The user's own copy of one of them is kept; a missing one comes back.
    const QString kept = dir.filePath(QString::fromStdWString(sampleFileNames()[0]));
    const QString lost = dir.filePath(QString::fromStdWString(sampleFileNames()[1]));
    ASSERT_TRUE(QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QFile own(kept);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly | QIODevice::Truncate));
    own.write("mine");
    own.close();
    ASSERT_TRUE(QFile::setPermissions(lost, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::remove(lost));

    ASSERT_TRUE(AppServices::copySampleFiles(folder));
    QFile again(kept);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("mine"));
    EXPECT_EQ(QFileInfo(kept).permissions() & kAnyWrite, 0);
    EXPECT_GT(QFileInfo(lost).size(), 1000);
    EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
              int(sampleFileNames().size()));
}

TEST(HelpPages, ComeFromTheEnglishWebHelp)
{
    EXPECT_TRUE(AppServices::helpPagePath(QStringLiteral("index.html")).endsWith(QStringLiteral("webhelp/en/index.html")));
}

TEST(MainWindowShownEvent, StaysSetWithoutPilingUp)
{
    AppServices::signalMainWindowShown();
    AppServices::signalMainWindowShown();
    const QByteArray name = AppServices::mainWindowShownEventName().toLatin1();
    sem_t* event = sem_open(name.constData(), 0);
    ASSERT_NE(event, SEM_FAILED);
    int value = -1;
    ASSERT_EQ(sem_getvalue(event, &value), 0);
    EXPECT_EQ(value, 1);
    sem_close(event);
}
