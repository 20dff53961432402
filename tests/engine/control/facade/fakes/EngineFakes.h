// Fakes of the interfaces the engine reaches upwards: the application, the main window, a
// document view and the per-window update hub. They record what the engine asked of them.
#pragma once

#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/MainApp.h"
#include "engine/control/facade/MainAppWindow.h"
#include "engine/control/facade/MainView.h"
#include "engine/control/session/ViewUpdateHub.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace EngineFakes {

class FakeMainApp : public MainApp
{
public:
    explicit FakeMainApp(AppEngine* engine) : engine(engine) {}
    void refreshViews(const char* reason, const char*, int) override { refreshReasons.append(QString::fromUtf8(reason)); }
    void newFileWindow() override;
    // Queued to the GUI thread, as the application's signal is.
    void notifyPlayerThreadEnded(int exitCode) override;
    bool openMarkerFile(FileMarker*, bool& fileWasClosed) override
    {
        fileWasClosed = false;
        return false;
    }
    bool confirmRequest(MarkerConflictRequest& request) override
    {
        ++questions;
        lastRequest = request;
        request.keepFileVersion = keepFileVersion;
        return answer;
    }
    void applyHotkeys() override {}
    void saveWindowState(void*) override {}
    void restoreWindowState(void*) override {}
    bool showPaneContextMenu(int, const QPoint&, void*, bool) override { return false; }
    bool showWidgetContextMenu(int, const QPoint&, QWidget*, bool) override { return false; }
    std::wstring applicationFolder() override { return std::wstring(); }
    void setContinuousRedraw(bool on) override { redraw.push_back(on); }

    AppEngine* engine;
    // Ends reported after the fake is gone die with it.
    QObject context;
    QStringList refreshReasons;
    std::vector<bool> redraw;
    std::vector<int> endCodes;
    int newWindows = 0;
    int questions = 0;
    bool answer = true;
    bool keepFileVersion = false;
    MarkerConflictRequest lastRequest;
};

class FakeMainAppWindow : public FileSessionManager::MainAppWindow
{
public:
    FakeMainAppWindow() { setInstance(this); }
    ~FakeMainAppWindow() override { setInstance(nullptr); }
    void inputVolumeChanged() override { ++inputChanges; }
    void outputVolumeChanged() override { ++outputChanges; }
    void startUpdateTimer() override {}
    void stopUpdateTimer() override {}
    double screenRefreshRate() override { return refreshRate; }
    void updateActions(bool) override {}
    void ltasThreadFinished() override {}
    QMenu* createTabMenu() override { return nullptr; }
    // No window and no dialogs here: the main window before its native window exists.
    QWindow* drawingWindow() override { return nullptr; }
    bool openFileInWindow(const QString& path, int, int) override
    {
        openedPaths.push_back(path);
        return false;
    }
    void endProgress() override { ++progressEnds; }
    WaveViewLoadListener* beginProgress(const QString&, bool) override
    {
        ++progressBegins;
        return nullptr;
    }
    QString actionText(int) override { return QString(); }
    QString menuTitle(int) override { return QString(); }

    std::vector<QString> openedPaths;
    int progressBegins = 0;
    int progressEnds = 0;
    double refreshRate = 60.0;
    int inputChanges = 0;
    int outputChanges = 0;
};

// Records the calls a session makes on its view.
class FakeMainView : public MainView
{
public:
    TQViewBase* viewBase() override { return nullptr; }
    void invalidateLayoutSize() override { calls.push_back("invalidateLayoutSize"); }
    bool commitChangesAndUpdateViews(bool force) override
    {
        calls.push_back(force ? "commitChangesAndUpdateViews(true)" : "commitChangesAndUpdateViews(false)");
        return true;
    }
    int noteAreaWidth(bool) override { return 0; }
    bool captureArea(const int&, QRect&, bool) override { return false; }
    void activateWindow() override { calls.push_back("activateWindow"); }
    void sliderChangeCommitted(bool) override { calls.push_back("sliderChangeCommitted"); }
    void slidersChanged() override { calls.push_back("slidersChanged"); }
    void slidersChanged2() override {}
    bool closeWindow() override { return false; }
    void applyDisplayOptions() override { calls.push_back("applyDisplayOptions"); }
    void applyDisplayOptionsAndRepaint() override {}
    void documentStateChanged() override { calls.push_back("documentStateChanged"); }
    bool queryFlag15() override { return false; }
    void frequencyAxisChanged(bool) override { calls.push_back("frequencyAxisChanged"); }
    void updateCommandStates() override {}
    bool query18() override { return false; }
    MultiOpenGLWindow* paneHost() override { return nullptr; }
    int query20() override { return 0; }
    void onRecordingStarted() override { calls.push_back("onRecordingStarted"); }
    void onRecordingStopped() override { calls.push_back("onRecordingStopped"); }
    bool askSaveChanges() override { return abortClosing; }
    void repaintAll() override {}
    void highlightSliders() override {}
    void setContextPane(QObject*) override {}
    bool queryClose() override
    {
        ++closeQuestions;
        return mayClose;
    }

    std::vector<std::string> calls;
    bool mayClose = true;
    bool abortClosing = false;
    int closeQuestions = 0;
};

// Counts what the sessions ask of their windows' update hubs (registered for the whole process).
struct HubCounters
{
    int stopThreads = 0;
    int updates = 0;
    int summaryGrowths = 0;
};
HubCounters& hubCounters();
void installCountingHubs();

// Processes events and calls tick at about rateHz until condition holds or timeoutMs passed.
bool tickUntil(AppEngine& engine, const std::function<bool()>& condition, int timeoutMs, double rateHz = 60.0);
// Processes events for ms milliseconds, ticking at rateHz.
void tickFor(AppEngine& engine, int ms, double rateHz = 60.0);

} // namespace EngineFakes
