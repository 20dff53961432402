#include "app/core/MainWindow.h"
#include "app/restore/MainWindowRestore.h"
#include "app/restore/WindowState.h"

#include "app/core/BrisantoGraphApp.h"
#include "app/core/EngineSessionList.h"
#include "app/core/ExitGuard.h"
#include "app/menus/DeviceChangeTimer.h"
#include "app/menus/MainWindowListeners.h"
#include "app/window/ActionIcons.h"
#include "app/window/ActionMenus.h"
#include "app/window/AppProfileDialogHost.h"
#include "app/window/EngineMarkerPanelHost.h"
#include "app/window/SettingsCommands.h"
#include "app/window/WindowCheckRules.h"
#include "app/window/ToolbarControls.h"
#include "app/window/WindowDocks.h"
#include "app/window/WindowStatusBar.h"
#include "app/window/WindowToolBars.h"
#include "app/window/ZoomActionProxy.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/session/FileSessionOperations.h"
#include "engine/control/facade/MainView.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/commands/SessionEditor.h"
#include "foundation/Log.h"
#include "foundation/ScreenScale.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options-gui/HotkeyTable.h"
#include "options-gui/ProgramObjects.h"
#include "render/MdiPaneManager.h"
#include "render/MdiParentWidget.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "render/ShaderProgramCache.h"
#include "views/commands/TQViewBase.h"
#include "views/document/BrisantoGraphView.h"
#include "dialogs/profiles/ProfileManagerDlg.h"
#include "dialogs/profiles/SaveProfileDialog.h"
#include "dialogs/settings/CustomizeToolbarsDialog.h"
#include "app/window/WindowToolBars.h"
#include "widgets/IconTiles.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/Prompter.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QMimeData>
#include <QOpenGLWindow>
#include <QPlainTextEdit>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QMetaObject>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace MainWindowDetail {

// How long the program may take to end from the user's Exit on, whatever its audio devices do.
constexpr int kEndLimitMs = 4500;

// The engine's tick while the documents are hidden from view: fine enough for the sound it
// carries (a recording on its way to the store, tones that follow playback), slower when it only
// moves what nobody sees and notices playback's end.
constexpr int kHiddenTickMs = 100;
constexpr int kHiddenQuietTickMs = 250;

AppEngine* engineWithImplementation()
{
    AppEngine* engine = AppEngine::global();
    return engine && engine->hasImplementation() ? engine : nullptr;
}

// Lets process-level tests (and the smoke test of the build) run a whole start and exit without
// a user: the Exit command is triggered as soon as commands are connected.
bool exitAfterStart()
{
    return qEnvironmentVariableIsSet("QD_EXIT_AFTER_START");
}

} // namespace MainWindowDetail

using MainWindowDetail::engineWithImplementation;

int MainWindow::firstShowEventType()
{
    static const int type = QEvent::registerEventType();
    return type;
}

int MainWindow::postStartEventType()
{
    static const int type = QEvent::registerEventType();
    return type;
}

MainWindow::MainWindow(QWidget* parent) : MainWindowBase(parent)
{
    m_sessionList = std::make_unique<EngineSessionList>();
    m_paneLayout = std::make_unique<MdiPaneManager>(m_sessionList.get());
    m_viewFactory = [](QWidget* parent, FileSession* model) {
        auto* view = new BrisantoGraphView(parent, model);
        if (!view->session()) {
            delete view;
            return DocumentView();
        }
        return DocumentView{view, view->session()};
    };
    FileSessionManager::MainAppWindow::setInstance(this);
    DocumentMainWindow::setInstance(this);
    addVolumeListener(this);
    setAcceptDrops(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(this, &MainWindow::ltasThreadHasFinished, this, []() {
        if (AppEngine* engine = engineWithImplementation())
            engine->onLTASReady();
    });
    firstShowEventType();
    postStartEventType();
    m_settingsCommands = std::make_unique<SettingsCommands>(*this);
}

MainWindow::~MainWindow()
{
    // The settings window goes while the engine and the services it asks of this window exist.
    m_settingsCommands.reset();
    // The engine's listener lists outlive the window; the window leaves them first.
    m_listeners.reset();
    if (SystemMonitor::client() == this)
        SystemMonitor::setClient(nullptr);
    qApp->removeEventFilter(this);
    removeVolumeListener(this);
    if (FileSessionManager::MainAppWindow::instance() == this)
        FileSessionManager::MainAppWindow::setInstance(nullptr);
    if (DocumentMainWindow::instance() == this)
        DocumentMainWindow::setInstance(nullptr);
    delete m_progressDialog.data();
    m_statusBar.reset();
    m_toolBarBuilder.reset();
    m_controls.reset();
    m_docks.reset();
    // The document container goes before the pane layout it reads.
    delete m_mdiWidget.data();
    delete m_mdiWindow.data();
}

MdiParentWidget* MainWindow::documentContainer() const
{
    return m_mdiWidget.data();
}

void MainWindow::initAfterConstruction()
{
    AppEngine* engine = engineWithImplementation();
    static Options::WindowLayout standaloneLayout;
    Options::WindowLayout* layout = engine ? &engine->options().windowLayout : &standaloneLayout;
    m_mdiWidget = new MdiParentWidget(m_paneLayout.get(), layout, this);
    m_documentHost = &m_mdiWidget->view;
    m_mdiWidget->setDocumentAreaHost(this);

    connect(m_mdiWidget, &MdiParentWidget::activateFileSession, this, &MainWindow::onActivateFileSession);
    connect(m_mdiWidget, &MdiParentWidget::requestFileSessionClose, this, [this](int number) {
        AppEngine* e = engineWithImplementation();
        if (e && e->activateFileSessionByNumber(number))
            OnFileClose();
    });
    connect(m_mdiWidget, &MdiParentWidget::tabOrderChanged, this, []() {
        if (AppEngine* e = engineWithImplementation())
            e->notifyMarkersChanged();
    });
    setCentralWidget(m_mdiWidget);

    createActions();
    createMenuBar();
    retranslateMenus();
    installDocumentDialogs();

    setUnifiedTitleAndToolBarOnMac(false);
    m_zoomProxy = std::make_unique<ZoomActionProxy>([this]() { OnZoominCurrent(); }, [this]() { OnZoomoutCurrent(); });
    m_zoomProxy->install(actionById(Commands::ToolsZoomin), actionById(Commands::ToolsZoomout));
    m_controls = std::make_unique<ToolbarControls>();
    m_inputVolume = std::make_unique<EngineInputVolumeControl>();
    m_controls->setInputVolumeControl(m_inputVolume.get());
    connect(this, &MainWindow::volumeHasChanged, m_controls.get(), &ToolbarControls::refreshVolumeSliders);
    m_toolBarBuilder = std::make_unique<WindowToolBars>(this, m_controls.get());
    connect(m_toolBarBuilder.get(), &WindowToolBars::undoRequested, this, &MainWindow::DoUndo);
    connect(m_toolBarBuilder.get(), &WindowToolBars::redoRequested, this, &MainWindow::DoRedo);
    // On another screen or at another DPI the panes are drawn at the new device pixel ratio.
    connect(m_toolBarBuilder.get(), &WindowToolBars::screenChanged, this, [this]() {
        if (m_mdiWindow)
            m_mdiWindow->checkDevicePixelRatio();
    });
    createToolBars();
    m_docks = std::make_unique<WindowDocks>(this);
    m_docks->createDocks();
    m_statusBar = std::make_unique<WindowStatusBar>(this, layout);
    m_statusBar->setPlaceholderDock(m_docks->placeholderDock());
    m_statusBar->createStatusBar();
    // Safe mode forgets the window's state (placement, docks, last session) for good; otherwise
    // the state is read once the toolbars and docks exist. A first start opens at three quarters
    // of the screen's available area and is shown maximised.
    if (engine && engine->options().safeMode())
        WindowState::removeGroup();
    else
        restoreWindowState();

    applyHotkeys();

    // The state is written 2 s after the set of documents changed, so a crash leaves the list of
    // the documents open shortly before it.
    m_stateTimer.setInterval(2000);
    m_stateTimer.setSingleShot(true);
    connect(&m_stateTimer, &QTimer::timeout, this, &MainWindow::saveWindowState);
    m_tickTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_tickTimer, &QTimer::timeout, this, [this] {
        // While nobody sees the drawing window its tick stops: this one keeps playback and
        // recording going (their end, the recorded sound's way to the store) at a few ticks a
        // second, and goes back to the screen's rate once the window is seen again.
        const bool hidden = m_mdiWindow && m_mdiWindow->hiddenFromView();
        AppEngine* ticked = engineWithImplementation();
        const int hiddenMs = ticked && !ticked->tickCarriesSound() ? MainWindowDetail::kHiddenQuietTickMs
                                                                   : MainWindowDetail::kHiddenTickMs;
        const int interval = hidden ? hiddenMs : m_screenTickMs;
        if (m_tickTimer.interval() != interval)
            m_tickTimer.setInterval(interval);
        if (!hidden && m_lastFrameTick.isValid() && m_lastFrameTick.elapsed() < 3 * m_screenTickMs)
            return;
        if (ticked)
            ticked->tick();
    });
    m_deferredRefreshTimer.setInterval(25);
    m_deferredRefreshTimer.setSingleShot(true);
    connect(&m_deferredRefreshTimer, &QTimer::timeout, this, &MainWindow::refreshDocuments);
    qApp->installEventFilter(this);
    m_focusTimer.setInterval(5000);
    m_focusTimer.setSingleShot(true);
    connect(&m_focusTimer, &QTimer::timeout, this, &MainWindow::resetFocus);
    m_updateActionsTimer.setInterval(25);
    m_updateActionsTimer.setSingleShot(true);
    connect(&m_updateActionsTimer, &QTimer::timeout, this, [this]() { updateActions(); });
    initNotifications();
}

void MainWindow::createActions()
{
    MainWindowBase::createActions();
    ActionIcons::apply(*this);
    ActionMenus::apply(*this);
    if (!m_checkRules)
        m_checkRules = std::make_unique<WindowCheckRules>();
    // Commands whose windows the program does not have yet stay disabled: the settings commands
    // until the sheet offers their page.
    for (Commands::Id id :
         {Commands::ToolsOptions, Commands::OptionsAudio, Commands::OptionsDevice, Commands::OptionsAnalyzer,
          Commands::OptionsAnalyzerview, Commands::OptionsColormap, Commands::OptionsScale, Commands::OptionsSliders,
          Commands::VowelchartcontextEditfrequencyranges}) {
        if (QAction* action = actionById(id))
            action->setEnabled(false);
    }
    // Without a support page there is nothing to open.
    if (QAction* action = actionById(Commands::HelpSupportWebsite))
        action->setEnabled(!supportWebsiteAddress().isEmpty());
    // The settings commands are offered as far as the settings window has their pages.
    if (m_settingsCommands)
        m_settingsCommands->applyAvailability();
}

void MainWindow::connectActions()
{
    if (actionsConnected())
        return;
    MainWindowBase::connectActions();
    auto connectTo = [this](Commands::Id command, auto handler) {
        if (QAction* action = actionById(command))
            connect(action, &QAction::triggered, this, handler);
    };
    connectTo(Commands::FileSave, [this]() { OnFileSave(); });
    connectTo(Commands::FileSaveAs, [this]() { OnFileSaveAs(); });
    connectTo(Commands::FileClose, [this]() { OnFileClose(); });
    connectTo(Commands::AppExit, [this]() { close(); });
    connectTo(Commands::ViewMarkerlistTwo, [this]() { OnViewMarkerlist(); });
    connectTo(Commands::ToolsSaveprofiles, [this]() { OnToolsSaveprofiles(); });
    // A copy or cut in a document makes its session the one later pastes take the copy from.
    connectTo(Commands::EditCopy, [this]() { rememberCopySource(); });
    connectTo(Commands::EditCut, [this]() { rememberCopySource(); });
    // After undo and redo the whole window is brought up to date.
    connectTo(Commands::EditUndo, [this]() { updateActions(); });
    connectTo(Commands::EditRedo, [this]() { updateActions(); });
}

void MainWindow::updateActions()
{
    // The toolbar controls first (slider count, note and frequency range, colour map), then the
    // undo and redo buttons, the second marker-list entry and the channel list.
    if (m_toolBarBuilder)
        m_toolBarBuilder->refreshNumSliders();
    if (m_controls) {
        m_controls->onFrequencyRangeChanged();
        m_controls->onOutputZoomChanged();
    }
    if (m_toolBarBuilder)
        m_toolBarBuilder->refreshUndoRedo();
    if (QAction* action = actionById(Commands::ViewMarkerlistTwo))
        OnUpdateViewMarkerlist(action);
    if (m_controls)
        m_controls->refillChannelDisplay();
    MainWindowBase::updateActions();
}

void MainWindow::updateActions(bool selectionEmpty)
{
    (void)selectionEmpty;
    m_updateActionsTimer.start();
}

TQViewBase* MainWindow::activeView()
{
    AppEngine* engine = engineWithImplementation();
    if (!engine || engine->isShuttingDown() || !engine->hasActiveFileSession())
        return nullptr;
    FileSession* session = engine->currentFileSession();
    MainView* view = session ? session->mainView() : nullptr;
    return view ? view->viewBase() : nullptr;
}

void MainWindow::OnToggleLanguage()
{
    if (CBrisantoGraphApp* app = CBrisantoGraphApp::instance())
        app->OnToggleLanguage();
}

// Commands without behaviour in this version.
void MainWindow::OnViewFrequencyDecayGraph() {}
void MainWindow::OnViewPractice() {}
void MainWindow::OnToolsUseVideo() {}
void MainWindow::OnSoundgeneratorStartplayback() {}
void MainWindow::OnTracesSetpeakdistances() {}
void MainWindow::OnTracesCut() {}
void MainWindow::OnFilterCreateLtasFilters() {}
void MainWindow::OnMarkersImportfolderstructure() {}
void MainWindow::OnHelpEditTranslation() {}

void MainWindow::OnHelpReloadTranslation()
{
    if (CBrisantoGraphApp* app = CBrisantoGraphApp::instance())
        app->reloadLanguage();
}

void MainWindow::OnHelpFinder()
{
    if (CBrisantoGraphApp* app = CBrisantoGraphApp::instance())
        app->openHelpPage(QStringLiteral("index.html"));
}

void MainWindow::OnHelpShowQuickstart()
{
    if (CBrisantoGraphApp* app = CBrisantoGraphApp::instance())
        app->openHelpPage(QStringLiteral("main_quickstart.html"));
}

void MainWindow::OnHelpOpensamplefiles()
{
    if (AppEngine* engine = engineWithImplementation())
        engine->stopAll(false);
    if (CBrisantoGraphApp* app = CBrisantoGraphApp::instance())
        app->openSampleFiles();
}

void MainWindow::OnWindowNext()
{
    m_paneLayout->nextPane();
    refreshDocumentsLater();
}

void MainWindow::OnWindowPrevious()
{
    m_paneLayout->previousPane();
    refreshDocumentsLater();
}

void MainWindow::OnFileSave()
{
    if (auto* view = qobject_cast<BrisantoGraphView*>(activeDocumentView().object.data()))
        view->save(false, false);
    refreshDocuments();
}

void MainWindow::OnFileSaveAs()
{
    if (auto* view = qobject_cast<BrisantoGraphView*>(activeDocumentView().object.data()))
        view->save(true, false);
    refreshDocuments();
}

void MainWindow::OnFileSaveall()
{
    // Each modified document asks to save its changes; a cancelled question ends the round.
    if (AppEngine* e = engineWithImplementation()) {
        FileSessionOperations::SaveModifiedOrAbortClosing query;
        e->anyFileSession(query);
    }
    refreshDocuments();
}
void MainWindow::OnToolsSaveprofiles()
{
    if (!ProgramObjects::instance())
        return;
    AppProfileDialogHost host(*this);
    bool advanced = false;
    {
        SaveProfileDialog dialog(host, this);
        prompter().runDialog(dialog);
        advanced = dialog.advancedRequested;
    }
    if (advanced) {
        ProfileManagerDlg manager(host, this);
        prompter().runDialog(manager);
    }
    resetProfileSelector();
}

namespace MainWindowToolbarEditor {

// The toolbar editor's view of this window.
class Host final : public ToolbarEditorHost
{
public:
    explicit Host(MainWindow& w) : window(w) {}
    QAction* actionById(int command) override { return window.actionById(command); }
    bool toolbarControlInfo(int id, QString& name, QIcon& icon) override
    {
        return WindowToolBars::toolbarItemInfo(id, name, icon);
    }
    void rebuildToolbars() override { window.createToolBars(); }

private:
    MainWindow& window;
};

} // namespace MainWindowToolbarEditor

void MainWindow::OnToolsCustomizeToolbars()
{
    if (!ProgramObjects::instance())
        return;
    MainWindowToolbarEditor::Host host(*this);
    CustomizeToolbarsDialog dialog(this, host);
    prompter().runDialog(dialog);
}

void MainWindow::OnToolsManageprofiles()
{
    if (!ProgramObjects::instance())
        return;
    AppProfileDialogHost host(*this);
    {
        ProfileManagerDlg dialog(host, this);
        prompter().runDialog(dialog);
    }
    resetProfileSelector();
}

void MainWindow::resetProfileSelector()
{
    if (!m_toolBarBuilder)
        return;
    if (FontStyleComboBox* combo = m_toolBarBuilder->profileCombo.data()) {
        const QSignalBlocker blocker(combo);
        combo->setCurrentIndex(0);
    }
    m_toolBarBuilder->OnUpdateSelectProfile();
}

// ---------------------------------------------------------------------------------------------
// Refreshes and services

void MainWindow::refreshDocumentsLater()
{
    m_deferredRefreshTimer.start();
}

void MainWindow::refreshDocuments()
{
    updateDocumentTitles();
    if (m_mdiWidget) {
        m_mdiWidget->rebuildTabs(false);
        m_mdiWidget->updateContainerGeometry();
    }
    refreshDocumentState();
    if (m_controls)
        m_controls->refillChannelDisplay();
    if (!m_closing)
        m_stateTimer.start();
}

void MainWindow::restoreWindowState()
{
    WindowState::restore(*this, nullptr);
}

void MainWindow::saveWindowState()
{
    MainWindowRestore::saveWindowState(*this);
}

void MainWindow::setContinuousRedraw(bool on)
{
    // Recording and playback tick at the screen's rate from the drawing window, which draws a
    // frame only when a tick changed a view. Without a drawing window (no OpenGL 3.3) the
    // recorded sound would stay in memory and playback would have no cursor, so a timer at the
    // screen's rate ticks whenever the drawing window did not for three of its intervals.
    if (m_mdiWindow)
        m_mdiWindow->setContinuousRendering(on);
    if (on) {
        const double rate = screenRefreshRate();
        m_lastFrameTick.invalidate();
        m_screenTickMs = static_cast<int>(std::lround(1000.0 / (rate > 1.0 ? rate : 60.0)));
        m_tickTimer.start(m_screenTickMs);
    } else {
        m_tickTimer.stop();
    }
}

QWindow* MainWindow::drawingWindow()
{
    return m_mdiWindow.data();
}

double MainWindow::screenRefreshRate()
{
    QWindow* window = windowHandle();
    QScreen* screen = window ? window->screen() : nullptr;
    return screen ? screen->refreshRate() : 60.0;
}

MultiOpenGLMdiParentWindow* MainWindow::glWindow()
{
    return m_mdiWindow.data();
}

QWidget* MainWindow::mainWidget()
{
    return m_documentHost ? static_cast<QWidget*>(m_documentHost.data()) : this;
}

bool MainWindow::activatePane(int windowNumber)
{
    if (!m_paneLayout->activatePane(windowNumber))
        return false;
    refreshDocuments();
    return true;
}

namespace MainWindowTitle {

// Whether a session's document view has unsaved changes; false without a view.
bool viewModified(FileSession* session)
{
    auto* view = session ? dynamic_cast<BrisantoGraphView*>(session->mainView()) : nullptr;
    return view && view->isModified();
}

// Whether any open session's document view has unsaved changes.
class AnyModified : public FileSessionQueryOperation
{
public:
    bool visit(FileSession& session) override { return viewModified(&session); }
};

// Gives each document view its title: the recording's name (with the window index when the file
// has several windows), else its source path, followed by " * " while it has unsaved changes.
class UpdateWindowTitle : public FileSessionOperation
{
public:
    void apply(FileSession& session) override
    {
        auto* view = dynamic_cast<BrisantoGraphView*>(session.mainView());
        if (!view)
            return;
        const QString base = !session.fileName().empty() ? session.title() : session.filePathText();
        QString title;
        if (!base.isEmpty())
            title = view->isModified() ? base + QStringLiteral(" * ") : base;
        if (title != view->title) {
            view->title = title;
            changed = true;
        }
    }
    bool changed = false;
};

} // namespace MainWindowTitle

void MainWindow::updateDocumentTitles()
{
    AppEngine* engine = engineWithImplementation();
    if (!engine)
        return;
    MainWindowTitle::UpdateWindowTitle titles;
    engine->forEachFileSession(titles, true);
    if (titles.changed && m_mdiWidget)
        m_mdiWidget->rebuildTabs(false);
}

void MainWindow::refreshDocumentState()
{
    updateDocumentTitles();
    AppEngine* engine = engineWithImplementation();
    FileSession* session = engine && engine->hasActiveFileSession() ? engine->currentFileSession() : nullptr;
    const bool hasView = session && activeDocumentView();
    const bool modified = hasView && MainWindowTitle::viewModified(session);

    // "take.wav * - Quorindel" while the active document has unsaved changes.
    QString text = hasView ? session->title() : QString();
    if (!text.isEmpty() && modified)
        text += QStringLiteral(" *");
    const QString product = QStringLiteral("Quorindel");
    setWindowTitle(text.isEmpty() ? product : text + QStringLiteral(" - ") + product);

    // Save, Save As, Save All and Close are offered only with a document; Save only for unsaved
    // changes, Save All for unsaved changes in any open document.
    for (Commands::Id id : {Commands::FileSave, Commands::FileSaveAs, Commands::FileSaveall, Commands::FileClose}) {
        if (QAction* action = actionById(id))
            action->setVisible(hasView);
    }
    if (QAction* save = actionById(Commands::FileSave))
        save->setEnabled(modified);
    if (QAction* saveAll = actionById(Commands::FileSaveall)) {
        MainWindowTitle::AnyModified anyModified;
        saveAll->setEnabled(modified || (engine && engine->anyFileSession(anyModified)));
    }
    updateActions();
    fillWindowList();
}

void MainWindow::activateDocumentAt(const QPoint& globalPosition)
{
    QWidget* area = mainWidget();
    const double ratio = devicePixelRatioF();
    const QPointF local = area->mapFromGlobal(globalPosition);
    const QPoint device(qRound(local.x() * ratio), qRound(local.y() * ratio));
    if (!m_paneLayout->selectGroupAt(device))
        return;
    int group = 0;
    const int32_t pane = m_paneLayout->paneAt(device, &group);
    if (AppEngine* engine = engineWithImplementation(); engine && pane >= 0)
        engine->activateFileSessionByNumber(pane);
}

void MainWindow::resetFocus()
{
    setFocus();
}

void MainWindow::DoUndo(int numActions)
{
    if (auto* view = qobject_cast<BrisantoGraphView*>(activeDocumentView().object.data()))
        view->DoUndo(numActions);
    else
        undoRedoWithoutView(numActions, false);
    updateActions();
}

void MainWindow::DoRedo(int numActions)
{
    if (auto* view = qobject_cast<BrisantoGraphView*>(activeDocumentView().object.data()))
        view->DoRedo(numActions);
    else
        undoRedoWithoutView(numActions, true);
    updateActions();
}

void MainWindow::undoRedoWithoutView(int numActions, bool redo)
{
    // A recording shown without the document view controller still steps through its history,
    // with playback and recording stopped first as the view would.
    AppEngine* engine = engineWithImplementation();
    if (!engine || engine->isShuttingDown() || !engine->hasActiveFileSession() || numActions < 1)
        return;
    FileSession* session = engine->currentFileSession();
    if (!session)
        return;
    engine->stopAll(true);
    FileManagerCommands::SessionEditor editor(session->editingSession());
    for (int step = 0; step < numActions; ++step) {
        if (redo)
            editor.redo();
        else
            editor.undo();
    }
}

void MainWindow::onActivateFileSession(int number)
{
    qDebug() << "MainWindow::onActivateFileSession " << number;
    if (AppEngine* engine = engineWithImplementation())
        engine->activateFileSessionByNumber(number);
}

// ---------------------------------------------------------------------------------------------
// Events

void MainWindow::createDocumentWindow()
{
    // The drawing window needs OpenGL 3.3; without it the documents have no panes to draw in.
    if (m_mdiWindow || !m_mdiWidget || !isOpenGL33Available())
        return;
    // A child of the main window's native window: the document area places it over itself in the
    // main window's coordinates.
    m_mdiWindow = new MultiOpenGLMdiParentWindow(m_paneLayout.get(), windowHandle());
    // Files dropped on the documents open as those dropped on the window do.
    m_mdiWindow->setDocumentAreaHost(this);
    // The engine's recording and playback ticks, run at the screen's rate while they last.
    m_mdiWindow->continuousTick = [this] {
        m_lastFrameTick.start();
        if (AppEngine* engine = engineWithImplementation())
            engine->tick();
    };
    // What the views skipped while hidden (their spectrum, the spectrogram of a range that moved
    // on) is asked for when they are seen again.
    connect(m_mdiWindow, &MultiOpenGLMdiParentWindow::shownAgain, this, [] {
        if (AppEngine* engine = engineWithImplementation())
            engine->updateViews();
    });
    m_mdiWidget->view.setWindow(m_mdiWindow);
}

void MainWindow::handleFirstShow()
{
    if (m_firstShowHandled)
        return;
    m_firstShowHandled = true;
    // Shown on a screen other than the one the scales were last taken from.
    if (m_toolBarBuilder && std::abs(devicePixelRatio() - ScreenScale::devicePixelRatio()) > 1e-12 * devicePixelRatio())
        m_toolBarBuilder->handleScreenChange();
    createDocumentWindow();
    // The documents of crashed instances, else the command-line files, else the last session;
    // an empty document when none opened; recording at start when asked.
    MainWindowRestore::openStartDocuments(*this);
    awaitFirstPicture();
    if (CBrisantoGraphApp* app = CBrisantoGraphApp::instance())
        QTimer::singleShot(0, app, &CBrisantoGraphApp::onPostStartup);
    m_startupComplete = true;
    if (m_docks && m_docks->markerHost())
        m_docks->markerHost()->setStartupCompleted(true);
    if (m_toolBarBuilder) {
        m_toolBarBuilder->OnProfileAppliedTimeout();
        m_toolBarBuilder->watchScreenDpi(this);
    }
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(postStartEventType())));
}

void MainWindow::awaitFirstPicture()
{
    // Without a drawing window (no OpenGL 3.3), or hidden at start, no frame comes: the set-up
    // then waits this long at most.
    constexpr int kFirstPictureWaitMs = 3000;
    m_firstPictureTimer.setSingleShot(true);
    m_firstPictureTimer.setInterval(kFirstPictureWaitMs);
    connect(&m_firstPictureTimer, &QTimer::timeout, this, &MainWindow::onFirstPicture, Qt::UniqueConnection);
    m_firstPictureTimer.start();
    if (m_mdiWindow) {
        // Queued: the set-up must not run inside the frame's drawing.
        connect(m_mdiWindow, &MultiOpenGLMdiParentWindow::framePresented, this, &MainWindow::onFirstPicture,
                Qt::QueuedConnection);
        connect(m_mdiWindow, &QOpenGLWindow::frameSwapped, this, &MainWindow::onFirstPicture, Qt::QueuedConnection);
    }
}

void MainWindow::checkSeen()
{
    const QWindow* top = windowHandle();
    const bool unseen =
        top && top->handle() && (!top->isExposed() || (top->windowStates() & Qt::WindowMinimized) != 0);
    if (unseen == m_unseen)
        return;
    m_unseen = unseen;
    if (AppEngine* engine = engineWithImplementation())
        engine->setLevelMeterSeen(!unseen);
}

void MainWindow::onFirstPicture()
{
    if (m_firstPictureSeen)
        return;
    m_firstPictureSeen = true;
    m_firstPictureTimer.stop();
    m_framesBeforeDeviceSetUp = m_mdiWindow ? m_mdiWindow->framesDrawn : 0;
    // The tiles of the first picture are cut: what a first start decoded ahead for them goes.
    IconTilesDetail::dropStripsDecodedAhead();
    if (m_mdiWindow) {
        disconnect(m_mdiWindow, &MultiOpenGLMdiParentWindow::framePresented, this, &MainWindow::onFirstPicture);
        disconnect(m_mdiWindow, &QOpenGLWindow::frameSwapped, this, &MainWindow::onFirstPicture);
    }
    if (AppEngine* engine = engineWithImplementation())
        engine->setDeviceSetUpDue();
}

void MainWindow::handlePostStart()
{
    if (m_postStartHandled)
        return;
    m_postStartHandled = true;
    connectActions();
    if (AppEngine* engine = engineWithImplementation()) {
        engine->mainWindowShown();
        engine->notifyMarkersChanged();
        // The sound font first, then the update check, as the user set it.
        ensureSoundFont();
        if (engine->options().autoCheckUpdates && !MainWindowDetail::exitAfterStart())
            startUpdateCheck(false);
    }
    if (MainWindowDetail::exitAfterStart()) {
        QTimer::singleShot(0, this, [this]() {
            if (QAction* exit = actionById(Commands::AppExit))
                exit->trigger();
        });
    }
}

bool MainWindow::event(QEvent* event)
{
    const int type = event->type();
    if (type == firstShowEventType()) {
        handleFirstShow();
        return true;
    }
    if (type == postStartEventType()) {
        handlePostStart();
        return true;
    }
    switch (event->type()) {
    case QEvent::Show:
        if (!m_firstShowHandled)
            QCoreApplication::postEvent(this, new QEvent(QEvent::Type(firstShowEventType())));
        if (CBrisantoGraphApp* app = CBrisantoGraphApp::instance())
            app->mainWindowShown();
        break;
    case QEvent::LanguageChange:
        retranslateMenus();
        break;
    case QEvent::ApplicationActivate:
        setFocus();
        break;
    default:
        break;
    }
    return MainWindowBase::event(event);
}

void MainWindow::raiseBelowMenus()
{
    raise();
    // The click that opens a context menu also activates an inactive window, and the window
    // system reports that only once the menu is shown: raised alone, the window would cover it.
    QWidget* top = QApplication::activePopupWidget();
    if (!top)
        return;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != top && widget->isVisible() && widget->windowType() == Qt::Popup)
            widget->raise();
    top->raise();
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        raiseBelowMenus();
    // The window manager may take the window out of full screen (or into it): the option and
    // the bars follow.
    if (event->type() == QEvent::WindowStateChange && m_mdiWidget && m_mdiWidget->layoutOptions &&
        isFullScreen() != m_mdiWidget->layoutOptions->fullScreen) {
        m_mdiWidget->layoutOptions->fullScreen = isFullScreen();
        applyFullScreen();
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_opening) {
        // The file's progress runs the event loop: the window closes once the file has opened.
        m_closeAfterOpening = true;
        event->ignore();
        return;
    }
    m_closing = true;
    if (AppEngine* engine = engineWithImplementation()) {
        // The documents are asked before anything stops, so that a refused close leaves the
        // engine running as it was.
        if (!engine->queryCloseFileSessions(true)) {
            m_closing = false;
            event->ignore();
            return;
        }
        // From here the program ends, and within a limit: the engine's stops wait for devices that
        // may have gone.
        ExitGuard::armForEnd(MainWindowDetail::kEndLimitMs, 0);
        // Before any document closes, so that the list of open files is the session's.
        m_stateTimer.stop();
        saveWindowState();
        engine->startShutdown();
    }
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    if (!event->mimeData())
        return;
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        paths.append(url.toLocalFile());
    std::sort(paths.begin(), paths.end());
    for (int i = 0; i < paths.size(); ++i) {
        if (!openFile(paths[i], i + 1, int(paths.size())))
            break;
    }
}

bool MainWindow::keyBelongsToFocusedWindow(const QKeyEvent* key, QWidget* focused) const
{
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    QWidget* window = focused ? focused->window() : QApplication::activeWindow();
    // Escape closes the dialog that has the keyboard; a tool window would otherwise let it
    // through to this window's shortcuts (Reset selection) and leave the dialog open.
    if (key->key() == Qt::Key_Escape && plain && window && window != this && qobject_cast<QDialog*>(window))
        return true;
    if (key->key() != Qt::Key_Space || !focused || focused == this || focused->focusPolicy() == Qt::NoFocus)
        return false;
    // Space is typed into a text field wherever it is.
    if (qobject_cast<QLineEdit*>(focused) || qobject_cast<QTextEdit*>(focused) ||
        qobject_cast<QPlainTextEdit*>(focused) || qobject_cast<QAbstractSpinBox*>(focused) ||
        qobject_cast<QKeySequenceEdit*>(focused))
        return true;
    // In a dialog it presses the focused button, opens the focused box or ticks the item; in this
    // window (toolbars, docks) it plays, whichever control was used last.
    return window != this &&
           (qobject_cast<QAbstractButton*>(focused) || qobject_cast<QComboBox*>(focused) ||
            qobject_cast<QAbstractItemView*>(focused));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // The drawing window is no widget: a click into it would pass a dropped-down list or a
        // menu by, which closes on a click outside it.
        if (QWidget* popup = QApplication::activePopupWidget();
            popup && watched->isWindowType() && watched == static_cast<QObject*>(glWindow())) {
            popup->close();
            return true;
        }
        // Any click ends the tip that a profile was applied.
        if (m_toolBarBuilder && m_toolBarBuilder->profileTipShown())
            QTimer::singleShot(0, m_toolBarBuilder.get(), &WindowToolBars::OnProfileAppliedTimeout);
        // A click outside a focused control ends editing in it.
        QWidget* focused = QApplication::focusWidget();
        auto* press = static_cast<QMouseEvent*>(event);
        if (focused && focused->isVisible()) {
            const QRect area(focused->mapToGlobal(QPoint(0, 0)), focused->size());
            if (!area.contains(press->globalPosition().toPoint()))
                focused->clearFocus();
        }
        break;
    }
    case QEvent::KeyPress:
        // The screenshot key works in every window of the program, dialogs included.
        if (isScreenshotKey(static_cast<QKeyEvent*>(event))) {
            if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
                takeScreenshotByKey();
            return true;
        }
        break;
    case QEvent::ShortcutOverride: {
        auto* key = static_cast<QKeyEvent*>(event);
        // The screenshot key reaches the key press above even where it is also a shortcut.
        if (isScreenshotKey(key)) {
            event->accept();
            return true;
        }
        QWidget* focused = QApplication::focusWidget();
        if (keyBelongsToFocusedWindow(key, focused)) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::ApplicationDeactivate:
        notifyApplicationDeactivated();
        break;
    case QEvent::Expose:
    case QEvent::WindowStateChange:
    case QEvent::Show:
    case QEvent::Hide:
        // The platform changes the window's state after its event filters saw the event.
        if (watched == this || (watched->isWindowType() && watched == windowHandle()))
            QMetaObject::invokeMethod(this, &MainWindow::checkSeen, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
