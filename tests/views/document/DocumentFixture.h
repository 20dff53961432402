#pragma once
// A real engine with its own marker database in a temporary folder, the views' update hubs and
// display modes installed, and one document view controller on a new window session whose pane
// area the test sets.

#include "engine/store/database/MarkerDB.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/MainApp.h"
#include "engine/control/session/ViewUpdateHub.h"
#include "engine/control/session/FileSession.h"
#include "foundation/CrossThreadCall.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "views/AnalyzerDisplayModes.h"
#include "views/SessionUpdateHub.h"
#include "views/document/BrisantoGraphView.h"
#include "views/document/DocumentMainWindow.h"

#include <sndfile.h>

#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace DocumentTest {

// Writes a mono 16-bit WAV of a sine tone (amplitude in sample units; 0 writes silence); false
// when the file cannot be written in full.
inline bool writeSineWav(const QString& path, int rate, int frames, double frequency, double amplitude)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<short> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] = static_cast<short>(amplitude * std::sin(2.0 * M_PI * frequency * i / rate));
    const sf_count_t written = sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    return written == frames;
}

class QuietMainApp final : public MainApp
{
public:
    void refreshViews(const char*, const char*, int) override {}
    void newFileWindow() override {}
    // Where an engine is given, the end of playback reaches it as the application object passes
    // it on: at once on the GUI thread, through the event queue from any other.
    void notifyPlayerThreadEnded(int code) override
    {
        AppEngine* target = playbackEvents;
        if (!target)
            return;
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            target->onPlaybackEvent(code);
        else
            CrossThreadCall::post(QCoreApplication::instance(), [target, code] { target->onPlaybackEvent(code); });
    }
    bool openMarkerFile(FileMarker*, bool&) override { return false; }
    bool confirmRequest(MarkerConflictRequest&) override { return false; }
    void applyHotkeys() override {}
    void saveWindowState(void*) override {}
    void restoreWindowState(void*) override {}
    // Records the kind, the place and the pane of every pane context menu asked for.
    bool showPaneContextMenu(int kind, const QPoint& globalPosition, void* pane, bool) override
    {
        paneMenus.push_back({kind, pane, globalPosition});
        return false;
    }
    bool showWidgetContextMenu(int, const QPoint&, QWidget*, bool) override { return false; }
    std::wstring applicationFolder() override { return std::wstring(); }
    // Records every switch and, where a drawing window is given, turns its render loop as the
    // main window does.
    void setContinuousRedraw(bool on) override
    {
        redraw.push_back(on);
        if (drawingWindow)
            drawingWindow->setContinuousRendering(on);
    }

    AppEngine* playbackEvents = nullptr;
    MultiOpenGLMdiParentWindow* drawingWindow = nullptr;
    std::vector<bool> redraw;

    struct PaneMenu
    {
        int kind;
        void* pane;
        QPoint globalPosition;
    };
    std::vector<PaneMenu> paneMenus;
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
