// The documents' pane and tab arrangement across a restart: saved with the window state into the
// display options' window layout and the "mainwindow" files, and applied when the last session
// reopens.
#include "../core/AppTestSupport.h"
#include "../../render/FakeDocuments.h"

#include "app/restore/MainWindowRestore.h"
#include "app/restore/SessionRestore.h"
#include "app/restore/WindowState.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/control/session/FileSession.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/WindowLayout.h"
#include "render/DocumentHost.h"
#include "render/MdiPaneManager.h"
#include "render/MdiParentWidget.h"

#include <QSettings>

#include <map>
#include <memory>
#include <vector>

namespace PaneArrangementRestoreTestDetail {

// The test documents have no drawing face of their own: this gives each engine session one, with
// its window number and file, in the engine's order, so the pane manager sees the real documents.
class EngineFaces : public render::FileSessionManagerBase
{
public:
    explicit EngineFaces(AppEngine& engine) : m_engine(engine) {}

    void activateFileSessionByNumber(int number) override { m_engine.activateFileSessionByNumber(number); }
    int fileSessionCount() const override { return m_engine.fileSessionCount(); }
    FakeSession* fileSessionByNumber(int number) const override
    {
        return faceOf(EngineInternals::implementationOf(m_engine)->fileSessionByNumber(number));
    }
    FakeSession* fileSessionAt(int index) const override { return faceOf(EngineInternals::implementationOf(m_engine)->fileSessionAt(index)); }
    bool hasCurrentFileSession() const override { return m_engine.currentFileSession() != nullptr; }
    FakeSession* currentFileSession() const override { return faceOf(m_engine.currentFileSession()); }

private:
    FakeSession* faceOf(FileSession* session) const
    {
        if (!session)
            return nullptr;
        const int number = session->windowSerialNumber();
        std::unique_ptr<FakeSession>& face = m_faces[number];
        if (!face)
            face = std::make_unique<FakeSession>(number);
        face->path = session->filePathText();
        return face.get();
    }

    AppEngine& m_engine;
    mutable std::map<int, std::unique_ptr<FakeSession>> m_faces;
};

class PaneArrangementRestore : public AppTest::WindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
        AppTest::WindowFixture::SetUp();
        showFaces();
    }
    void showFaces()
    {
        faces = std::make_unique<EngineFaces>(*engine);
        panes().sessions = faces.get();
    }
    void TearDown() override
    {
        AppTest::WindowFixture::TearDown();
        QSettings().remove(WindowState::groupName());
    }

    // A new engine and main window over the same folder, as at the next start; the display
    // options' window layout comes along as the settings file would bring it.
    void restart()
    {
        const Options::WindowLayout layout = engine->options().windowLayout;
        AppTest::WindowFixture::TearDown();
        documents.clear();
        AppTest::WindowFixture::SetUp();
        showFaces();
        engine->options().windowLayout = layout;
    }

    MdiPaneManager& panes() { return *window->documentContainer()->paneManager; }

    // The file of each tab of a group, in tab order.
    std::vector<QString> groupFiles(int group)
    {
        std::vector<QString> files;
        for (int32_t id : panes().groups[static_cast<size_t>(group)].paneIds) {
            render::FileSession* session = panes().sessions ? panes().sessions->fileSessionByNumber(id) : nullptr;
            files.push_back(session ? session->filePath() : QStringLiteral("no document %1").arg(id));
        }
        return files;
    }
    QString visibleFile(int group)
    {
        render::FileSession* session = !panes().sessions ? nullptr : panes().sessions->fileSessionByNumber(panes().groups[static_cast<size_t>(group)].visiblePane());
        return session ? session->filePath() : QString();
    }

    QTemporaryDir home;
    std::unique_ptr<EngineFaces> faces;
};

} // namespace PaneArrangementRestoreTestDetail

using PaneArrangementRestoreTestDetail::PaneArrangementRestore;

TEST_F(PaneArrangementRestore, TwoTiledGroupsAndTheActiveDocumentComeBackAtTheNextStart)
{
    const QString a = path(QStringLiteral("a.wav")), b = path(QStringLiteral("b.wav")), c = path(QStringLiteral("c.wav"));
    for (const QString& file : {a, b, c}) {
        ASSERT_TRUE(AppTest::writeWav(file));
        ASSERT_TRUE(window->openFile(file, 1, 1));
    }
    const int first = panes().groups[0].paneIds.first();
    // Side by side, then the first document moves over to the second group: the tab order is no
    // longer the order the files opened in.
    window->OnWindowMovetabtootherpane();
    ASSERT_EQ(panes().tilingMode, 2);
    ASSERT_TRUE(engine->activateFileSessionByNumber(first));
    ASSERT_TRUE(panes().activatePane(first));
    window->OnWindowMovetabtootherpane();
    ASSERT_EQ(groupFiles(0), (std::vector<QString>{b}));
    ASSERT_EQ(groupFiles(1), (std::vector<QString>{c, a}));
    ASSERT_EQ(panes().activeGroup, 1);
    ASSERT_EQ(visibleFile(1), a);

    MainWindowRestore::saveWindowState(*window, engine.get());
    EXPECT_EQ(QSettings().value(WindowState::groupName() + QStringLiteral("/sessionFiles")).toStringList(),
              (QStringList{b, c, a}));

    restart();
    ASSERT_EQ(engine->fileSessionCount(), 0);
    MainWindowRestore host(*window, engine.get());
    EXPECT_EQ(SessionRestore(host, nullptr, nullptr).reopenSessionFiles(true), 3);
    EXPECT_EQ(panes().tilingMode, 2);
    EXPECT_EQ(groupFiles(0), (std::vector<QString>{b}));
    EXPECT_EQ(groupFiles(1), (std::vector<QString>{c, a}));
    EXPECT_EQ(panes().activeGroup, 1);
    EXPECT_EQ(visibleFile(1), a);
    ASSERT_NE(engine->currentFileSession(), nullptr);
    EXPECT_EQ(engine->currentFileSession()->filePathText(), a);
    // The tab bars show the restored groups.
    EXPECT_EQ(window->documentContainer()->tabCount(0), 1);
    EXPECT_EQ(window->documentContainer()->tabCount(1), 2);
}

TEST_F(PaneArrangementRestore, ADamagedStoredArrangementReopensEveryFileInOneGroup)
{
    const QString a = path(QStringLiteral("a.wav")), b = path(QStringLiteral("b.wav"));
    for (const QString& file : {a, b})
        ASSERT_TRUE(AppTest::writeWav(file));
    QSettings().setValue(WindowState::groupName() + QStringLiteral("/sessionFiles"), QStringList{a, b});
    QSettings().setValue(WindowState::groupName() + QStringLiteral("/activeSessionFile"), a);
    Options::WindowLayout& layout = engine->options().windowLayout;
    layout.tilingMode = 1;
    layout.splitPaneIndex = 7;
    layout.activePaneIndex = 1;
    layout.secondPaneActiveIndex = 4;

    MainWindowRestore host(*window, engine.get());
    EXPECT_EQ(SessionRestore(host, nullptr, nullptr).reopenSessionFiles(true), 2);
    EXPECT_EQ(panes().tilingMode, 0);
    EXPECT_EQ(groupFiles(0), (std::vector<QString>{a, b}));
    EXPECT_TRUE(panes().groups[1].paneIds.isEmpty());
    EXPECT_EQ(panes().activeGroup, 0);
    EXPECT_EQ(panes().displayOrder.size(), 2u);
    ASSERT_NE(engine->currentFileSession(), nullptr);
    EXPECT_EQ(engine->currentFileSession()->filePathText(), a);
}
