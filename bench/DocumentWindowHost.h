// The program's drawing window on the display with an engine and one document window in it, as
// the benchmarks that measure what the user sees need them (bench_gui, bench_live). Build the
// engine, adjust it, show the window, then create the document view and attach it.
#pragma once

#include "engine/store/database/MarkerDB.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/ViewUpdateHub.h"
#include "QuietMainApp.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "render/MdiPaneManager.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "views/AnalyzerDisplayModes.h"
#include "views/SessionUpdateHub.h"
#include "views/document/BrisantoGraphView.h"
#include "views/document/DocumentMainWindow.h"
#include "views/document/EngineViewAdapter.h"
#include "views/document/FileSessionViewAdapter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <ctime>
#include <functional>
#include <thread>
#include <memory>

namespace benchHost {

inline double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Runs `ticks` screen ticks of 1/60 s, each calling `tick` and then handling events (where the
// frames are drawn). Returns the process CPU seconds they took.
inline double ticked(int ticks, const std::function<void(int)>& tick)
{
    const double start = processCpuSeconds();
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 1; i <= ticks; ++i) {
        tick(i);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_until(begin + std::chrono::microseconds(i * 1000000LL / 60));
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return processCpuSeconds() - start;
}

// The program's surface format with the multisampling setting's sample count.
inline void setSamples(int samples)
{
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setSamples(samples);
    QSurfaceFormat::setDefaultFormat(format);
}

// The application on the display the program would use (xcb; under xvfb-run the virtual one).
inline void ensureApplication(const char* programName)
{
    static int argc = 1;
    static char name[64] = {};
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return;
    qstrncpy(name, programName, sizeof(name));
    QStandardPaths::setTestModeEnabled(true);
    prepareOpenGLPlatform();
    setSamples(0);
    new QApplication(argc, argv);
}

inline void runFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class OneDocument final : public render::FileSessionManagerBase
{
public:
    void activateFileSessionByNumber(int) override {}
    int fileSessionCount() const override { return session ? 1 : 0; }
    render::FileSession* fileSessionByNumber(int number) const override
    {
        return session && number == session->windowNumber() ? session : nullptr;
    }
    render::FileSession* fileSessionAt(int index) const override { return index == 0 ? session : nullptr; }
    bool hasCurrentFileSession() const override { return session != nullptr; }
    render::FileSession* currentFileSession() const override { return session; }
    render::FileSession* session = nullptr;
};

class BenchMainWindow final : public DocumentMainWindow
{
public:
    explicit BenchMainWindow(MultiOpenGLMdiParentWindow* window) : window(window) { setInstance(this); }
    ~BenchMainWindow() override { setInstance(nullptr); }
    MultiOpenGLMdiParentWindow* glWindow() override { return window; }
    QWidget* mainWidget() override { return nullptr; }
    bool activatePane(int) override { return true; }
    void refreshActiveDocument() override {}
    void updateActions() override {}
    void refreshDocumentState() override {}
    void startDeferredUpdateTimer() override {}
    void startFollowUpTimer() override {}
    void pitchCacheUpdateStarted() override {}
    void pitchCacheUpdateFinished() override {}
    void activateDocumentAt(const QPoint&) override {}
    QRect dockedPanelsRect() override { return QRect(); }
    MultiOpenGLMdiParentWindow* window;
};

struct DocumentWindowHost
{
    DocumentWindowHost(const char* programName, int samples)
    {
        ensureApplication(programName);
        setSamples(samples);
        previousProvider = Options::DisplayModeProvider::installed();
        AnalyzerDisplayModes::installProvider();
        registerSessionUpdateHubs();
        db = std::make_unique<MarkerDB>();
        db->openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("hxMetaData.db")).toStdWString());
        engine = std::make_unique<AppEngine>(false, true);
        engine->createImplementation(false, db.get());
        engine->setMainApp(&app);
        engine->deviceOptions().setRecordingTempFolder(dir.filePath(QStringLiteral("temp/")).toStdWString());
    }

    ~DocumentWindowHost()
    {
        delete view;
        parent.reset();
        mainWindow.reset();
        window.reset();
        manager.reset();
        render::AppEngine::setInstance(nullptr);
        panesEngine.reset();
        engine.reset();
        db.reset();
        Options::DisplayModeProvider::install(previousProvider);
        setViewUpdateHubFactory(nullptr);
    }

    // The drawing window at that size, painting; false when the display never showed it.
    bool showWindow(int width, int height)
    {
        panesEngine = std::make_unique<EngineViewAdapter>(engine.get());
        render::AppEngine::setInstance(panesEngine.get());
        manager = std::make_unique<MdiPaneManager>(&sessions);
        window = std::make_unique<MultiOpenGLMdiParentWindow>(manager.get());
        mainWindow = std::make_unique<BenchMainWindow>(window.get());
        window->resize(width, height);
        window->setPaintingEnabled(true);
        window->show();
        QElapsedTimer clock;
        clock.start();
        while (!window->isExposed() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return window->isExposed();
    }

    // An empty document view (open a file or record into its session, then attach it).
    FileSession* createView()
    {
        parent = std::make_unique<QWidget>();
        view = new BrisantoGraphView(parent.get(), nullptr);
        return view->session();
    }

    // Lays the document out over the whole window and puts its panes into the drawing window.
    bool attachView(int width, int height)
    {
        sessions.session = view->viewSession();
        view->session()->setLayoutRect(QRect(0, 0, width, height), false, true, 0);
        const bool laidOut = view->commitChangesAndUpdateViews(true);
        manager->rebuildFromSessions();
        return laidOut;
    }

    QTemporaryDir dir;
    const Options::DisplayModeProvider* previousProvider = nullptr;
    QuietMainApp app;
    std::unique_ptr<MarkerDB> db;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<EngineViewAdapter> panesEngine;
    OneDocument sessions;
    std::unique_ptr<MdiPaneManager> manager;
    std::unique_ptr<MultiOpenGLMdiParentWindow> window;
    std::unique_ptr<BenchMainWindow> mainWindow;
    std::unique_ptr<QWidget> parent;
    BrisantoGraphView* view = nullptr;
};

} // namespace benchHost
