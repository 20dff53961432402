#pragma once
// A real engine with its own marker database in a temporary folder, the views' update hubs and
// display modes installed, and one document view controller on a new window session whose pane
// area the test sets.

#include "Engine/database/MarkerDB.h"
#include "Engine/devices/DeviceOptionsManager.h"
#include "Engine/engine/AppEngine.h"
#include "Engine/engine/MainApp.h"
#include "Engine/session/ViewUpdateHub.h"
#include "Engine/session/FileSession.h"
#include "options/BrisantoGraphOptions.h"
#include "views/AnalyzerDisplayModes.h"
#include "views/SessionUpdateHub.h"
#include "views/document/BrisantoGraphView.h"
#include "views/document/DocumentMainWindow.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace DocumentTest {

class QuietMainApp final : public MainApp
{
public:
    void refreshViews(const char*, const char*, int) override {}
    void newFileWindow() override {}
    void notifyPlayerThreadEnded(int) override {}
    bool openMarkerFile(FileMarker*, bool&) override { return false; }
    bool confirmRequest(MarkerConflictRequest&) override { return false; }
    void applyHotkeys() override {}
    void saveWindowState(void*) override {}
    void restoreWindowState(void*) override {}
    bool showPaneContextMenu(int, const QPoint&, void*, bool) override { return false; }
    bool showWidgetContextMenu(int, const QPoint&, QWidget*, bool) override { return false; }
    std::wstring applicationFolder() override { return std::wstring(); }
    void setContinuousRedraw(bool) override {}
};

// Installs a main window for the lifetime of the object.
struct InstalledMainWindow
{
    explicit InstalledMainWindow(DocumentMainWindow* window) { DocumentMainWindow::setInstance(window); }
    ~InstalledMainWindow() { DocumentMainWindow::setInstance(nullptr); }
};

class DocumentFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Process-wide hooks this fixture installs go back as they were, because models made
        // by later tests read them.
        previousProvider = Options::DisplayModeProvider::installed();
        AnalyzerDisplayModes::installProvider();
        registerSessionUpdateHubs();
        db = std::make_unique<MarkerDB>();
        ASSERT_TRUE(db->openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("hxMetaData.db")).toStdWString()));
        engine = std::make_unique<AppEngine>(false, true);
        engine->createImplementation(false, db.get());
        engine->setMainApp(&app);
        engine->deviceOptions().setRecordingTempFolder(dir.filePath(QStringLiteral("temp/")).toStdWString());
        parent = std::make_unique<QWidget>();
        parent->resize(800, 600);
    }

    void TearDown() override
    {
        delete view;
        view = nullptr;
        parent.reset();
        engine.reset();
        db.reset();
        Options::DisplayModeProvider::install(previousProvider);
        setViewUpdateHubFactory(nullptr);
    }

    Options::BrisantoGraphOptions& options() { return engine->options(); }

    // A controller on a new recording whose pane area is (0, 0, width, height).
    void openDocument(int width, int height)
    {
        view = new BrisantoGraphView(parent.get(), nullptr);
        ASSERT_NE(view->session(), nullptr);
        view->session()->setLayoutRect(QRect(0, 0, width, height), false, true, 0);
    }

    QTemporaryDir dir;
    const Options::DisplayModeProvider* previousProvider = nullptr;
    QuietMainApp app;
    std::unique_ptr<MarkerDB> db;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<QWidget> parent;
    BrisantoGraphView* view = nullptr;
};

} // namespace DocumentTest
