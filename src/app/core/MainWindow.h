#pragma once
// The one top-level window: the command layer with the handlers built so far, the document
// container as central widget, the deferred first-show and post-start events that finish the
// start-up (commands trigger nothing before the post-start event), the close that asks the
// documents first, opening files into document views and the names of new recordings.
// GUI thread only.

#include "app/core/MainWindowBase.h"
#include "app/window/ViewCommands.h"
#include "engine/control/facade/MainAppWindow.h"
#include "dialogs/files/FileProgressDialog.h"
#include "foundation/SystemMonitor.h"
#include "render/DocumentHost.h"
#include "machine/SystemMessageWindow.h"
#include "views/document/DocumentMainWindow.h"

#include <QDialog>
#include <QKeySequence>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>
#include <memory>

class FileSession;
class DeviceChangeTimer;
class QKeyEvent;
class MainWindowListeners;
class SettingsSchema;

class EngineSessionList;
class MdiChildWidget;
class MdiPaneManager;
class OptionsSheet;
class SettingsCommands;
class MdiParentWidget;
class NewVersionDialog;
class UpdateChecker;
class MultiOpenGLMdiParentWindow;
class WindowCheckRules;
class WindowDocks;
class WindowStatusBar;
class ToolbarControls;
class EngineInputVolumeControl;
class WindowToolBars;
class ZoomActionProxy;

namespace WindowCommands {
template <int Command>
struct WindowCommand;
}

class MainWindow : public MainWindowBase,
                   public FileSessionManager::MainAppWindow,
                   public DocumentMainWindow,
                   public SystemMonitor::Client,
                   public render::DocumentAreaHost
{
    Q_OBJECT

public:
    // A document view as the window holds it: the view object (a child of the document area,
    // deleted to close the view) and the session it shows.
    struct DocumentView
    {
        QPointer<QObject> object;
        FileSession* session = nullptr;
        explicit operator bool() const { return object && session; }
    };
    // Makes the document view of a session (null: the view makes a new session of its own).
    // Tests replace it; the default makes the document view controller.
    using DocumentViewFactory = std::function<DocumentView(QWidget* parent, FileSession* session)>;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;
    // The documents of the first show have been opened.
    bool startupComplete() const { return m_startupComplete; }
    // The first picture of the documents reached the screen (or the wait for it ended).
    bool firstPictureSeen() const { return m_firstPictureSeen; }
    // The frames the drawing window had drawn when the device set-up became due (-1 before).
    long long framesBeforeDeviceSetUp() const { return m_framesBeforeDeviceSetUp; }

    // The set-up between construction and the first show.
    void initAfterConstruction();

    // ---- Command layer
    void createActions() override;
    // The menus without the entries this window does not offer; the About text names the program.
    void createMenuBar() override;
    void retranslateMenus() override;
    // The texts the shortcut editor labels its lines and groups with, without mnemonics.
    QString actionText(int commandId) override;
    QString menuTitle(int menuIndex) override;
    // Shows the set-selection tool window; a second call only activates the open one.
    void OnEditSetselection() override;
    QDialog* setSelectionDialog() const { return m_setSelectionDialog.data(); }
    // Offers the document commands the dialogs the program has.
    static void installDocumentDialogs();
    // Normalises the selection (or the whole recording) to the level the dialog asks for.
    void OnEditNormalizevolume() override;
    // Two open recordings become the left and right channel of a new stereo recording; the
    // shorter one ends in silence.
    void OnEditCombineMonoToStereo() override;
    // The names of the two halves of a split: folder (when given), base name, "_L" or "_R", suffix.
    static QStringList splitStereoNames(const QString& name);
    // Tiling needs two documents and opens new empty ones until there are two.
    void OnWindowTilehorizontally() override;
    void OnWindowTilevertically() override;
    void OnWindowTilingOff() override;
    void OnWindowMovetabtootherpane() override;
    // The Window menu's entries of the open documents: ten actions, filled by the refresh.
    void createWindowListActions() override;
    void addWindowListActions(QMenu* menu) override;
    const std::vector<QAction*>& windowListActions() const { return m_windowListActions; }
    // The File menu's recent files: ten entries "&<n> <file name>" filled from the settings
    // store's "recentFileList"; choosing one opens it, and a file that no longer opens leaves
    // the list.
    void createRecentFileActions() override;
    void addRecentFileActions(QMenu* menu) override;
    void updateRecentFileActions();
    void openRecentFile(QAction* entry);
    const std::vector<QAction*>& recentFileActions() const { return m_recentFileActions; }
    void connectActions() override;
    void updateActions() override;
    TQViewBase* activeView() override;
    // The view of the engine's current session, when the window made it.
    DocumentView activeDocumentView();
    void OnFileNew() override;
    void OnFileOpen() override;
    // Downloads the sound of a web page's media chosen in the open-web-link dialog and opens it.
    void OnFileOpenVideolink() override;
    void OnToggleLanguage() override;
    void OnHelpReloadTranslation() override;
    void OnHelpFinder() override;
    void OnHelpShowQuickstart() override;
    void OnHelpOpensamplefiles() override;
    void OnWindowCloseAll() override;
    void OnWindowCloseallbutactive() override;
    void OnWindowNext() override;
    void OnWindowPrevious() override;
    virtual void OnFileClose();
    virtual void OnFileSave();
    virtual void OnFileSaveAs();
    void OnFileSaveall() override;
    void OnFileExportdata() override;
    virtual void OnToolsSaveprofiles();
    void OnToolsManageprofiles() override;
    void OnToolsCustomizeToolbars() override;

    // ---- Settings window (src/app/window/SettingsCommands)
    // Opens the one settings sheet at a start page (0: the page shown last), or brings the open
    // one to the front on its current page.
    void showOptionsSheet(int startPage);
    OptionsSheet* optionsSheet() const;
    void OnToolsOptions() override;
    void OnOptionsAudio() override;
    void OnOptionsDevice() override;
    void OnOptionsAnalyzer() override;
    void OnOptionsAnalyzerview() override;
    void OnOptionsColormap() override;
    void OnOptionsScale() override;
    void OnOptionsSliders() override;
    void OnVowelchartcontextEditfrequencyranges() override;

    // ---- Documents
    // Opens one file of a batch (index from 1 of count; count 0: a batch of one). False for a
    // missing file (silently), a failed load (after the "Open Error" warning) or a closing window.
    bool openFile(const QString& path, int index, int count);
    // The progress dialog of the batch of files being opened, or null between batches.
    FileProgressDialog* progressDialog() const { return m_progressDialog.data(); }
    DocumentView openDocumentView(bool newRecording, const QString& title, FileSession* session);
    bool closeDocumentView(DocumentView view);
    void setCurrentFile(const QString& path);
    // The "mainwindow" settings group: read once before the first show (not in safe mode),
    // written at close and 2 s after the set of documents changed.
    void restoreWindowState();
    void saveWindowState();
    // Shows the open-file dialog in the folder and opens what is chosen, in order, until one fails.
    void showOpenDialog(const QString& folder);
    void setDocumentViewFactory(DocumentViewFactory factory) { m_viewFactory = std::move(factory); }
    // "qmw" + today + "_" + the day's running number of at least two digits, shared by every
    // running instance through a system semaphore and the settings store.
    static QString newRecordingName();

    // ---- Refreshes and services
    void refreshDocumentsLater();
    void applyHotkeys();
    void setContinuousRedraw(bool on);
    // Raises the window above the program's other windows and leaves the open menus above it.
    void raiseBelowMenus();
    const QKeySequence& screenshotKey() const { return m_screenshotKey; }
    MdiParentWidget* documentContainer() const;
    bool postStartHandled() const { return m_postStartHandled; }
    bool firstShowHandled() const { return m_firstShowHandled; }

    // ---- FileSessionManager::MainAppWindow
    // The level meter's restart timer: 100 ms, then the engine's state starts the meter again.
    void startUpdateTimer() override;
    void stopUpdateTimer() override;
    bool levelMeterTimerActive() const { return m_levelMeterTimer.isActive(); }
    QWindow* drawingWindow() override;
    double screenRefreshRate() override;
    void updateActions(bool selectionEmpty) override;
    void ltasThreadFinished() override { emit ltasThreadHasFinished(); }
    // The context menu of a document tab: save, close, close the others, show the file, tiling.
    QMenu* createTabMenu() override;
    bool openFileInWindow(const QString& path, int index, int count) override { return openFile(path, index, count); }
    // Closes and deletes the progress dialog of a batch of files.
    void endProgress() override;
    // The progress dialog of an edit of the current file (a format conversion); none without
    // a file.
    WaveViewLoadListener* beginProgress(const QString& title, bool reserved) override;
    void inputVolumeChanged() override { emit volumeHasChanged(); }
    void outputVolumeChanged() override { emit volumeHasChanged(); }

    // ---- DocumentMainWindow
    MultiOpenGLMdiParentWindow* glWindow() override;
    QWidget* mainWidget() override;
    bool activatePane(int windowNumber) override;
    void refreshActiveDocument() override { refreshDocumentsLater(); }
    void refreshDocumentState() override;
    void startDeferredUpdateTimer() override { refreshDocumentsLater(); }
    void startFollowUpTimer() override { m_updateActionsTimer.start(); }
    void pitchCacheUpdateStarted() override;
    void pitchCacheUpdateFinished() override;
    void activateDocumentAt(const QPoint& globalPosition) override;
    // The vowel chart, when it is shown, is the one docked panel a capture can take.
    QRect dockedPanelsRect() override { return vowelChartCaptureRect(); }

    // ---- render::DocumentAreaHost: the document area's drops and tab menu
    bool openDroppedFile(const QString& path, int index, int count) override { return openFile(path, index, count); }
    void showDocumentContextMenu(const QPoint& globalPosition) override;

    // ---- Docks, status bar, toolbars and their controls (built in src/app/window)
    void OnViewHideVowelChart() override;
    // The "Generate Sound" window (built in src/app/window/ToneGeneratorCommands.cpp).
    void OnEditGeneratesound() override;
    // Shows and raises the vowel chart panel (show false does nothing).
    void showVowelChart(bool show);
    void OnViewHideMarkerlist() override;
    // Volume steps: input by 5 percent points, playback by 5 hundredths of full scale.
    void OnVolumeIncreaseinput() override;
    void OnVolumeDecreaseinput() override;
    void OnVolumeIncreaseoutput() override;
    void OnVolumeDecreaseoutput() override;
    // The window's commands with an update rule (src/app/window/WindowCommands).
#define QD_DECLARE_WINDOW_COMMAND(index, Name, identifier)                                                             \
    void On##Name() override;                                                                                         \
    void OnUpdate##Name(QAction* action) override;
    QD_WINDOW_RULED(QD_DECLARE_WINDOW_COMMAND)
#undef QD_DECLARE_WINDOW_COMMAND
    // The view and display commands that change a setting (src/app/window/ViewCommands).
#define QD_DECLARE_VIEW_COMMAND(index, Name, identifier) void On##Name() override;
    QD_DISPLAY_COMMANDS(QD_DECLARE_VIEW_COMMAND)
#undef QD_DECLARE_VIEW_COMMAND
#define QD_DECLARE_VIEW_TOGGLE_UPDATE(index, Name, identifier) void OnUpdate##Name(QAction* action) override;
    QD_DISPLAY_TOGGLES(QD_DECLARE_VIEW_TOGGLE_UPDATE)
#undef QD_DECLARE_VIEW_TOGGLE_UPDATE
    // Commands without behaviour in this version (their menu entries are removed by
    // MenuSet::applyWindowMenuChanges or their buttons are left disabled): they change nothing.
    void OnViewFrequencyDecayGraph() override;
    void OnViewPractice() override;
    void OnToolsUseVideo() override;
    void OnSoundgeneratorStartplayback() override;
    void OnTracesSetpeakdistances() override;
    void OnTracesCut() override;
    void OnFilterCreateLtasFilters() override;
    void OnMarkersImportfolderstructure() override;
    void OnHelpEditTranslation() override;
    // Withdraws the long-term average of the active document's selection
    // (MainWindowAverageCommands.cpp).
    void OnMarkerResetLtas() override;
    // The active document glides to its file's current marker, zoomed and selected
    // (MainWindowMarkerJumpCommands.cpp).
    void OnMarkersZoomtocurrentmarker() override;
    // Cursor and view to the start or the end of the active recording; zoom in or out around the
    // engine's anchor, or around the mouse pointer when it is over the documents
    // (MainWindowNavigationCommands.cpp).
    void OnToolsRewindStartOfFile() override;
    void OnToolsForwardEndOfFile() override;
    void OnToolsZoomin() override;
    void OnToolsZoomout() override;
    void OnZoominCurrent() override;
    void OnZoomoutCurrent() override;
    WindowDocks* docks() const { return m_docks.get(); }
    WindowStatusBar* statusBarHost() const { return m_statusBar.get(); }
    ToolbarControls* toolbarControls() const { return m_controls.get(); }
    WindowToolBars* toolBarBuilder() const { return m_toolBarBuilder.get(); }
    // Throws the toolbars away and builds them again from the current layout.
    void createToolBars();

    // ---- Screenshots (src/app/export)
    // Opens the "Export Screenshot" window.
    void OnFileSavescreenshot() override;
    // The window's frame on screen, title bar included; copy gets the same rectangle and inner
    // an empty one.
    static QRect windowFrameBounds(QWidget* widget, QRect* copy = nullptr, QRect* inner = nullptr);
    // A dialog or tool window into a new image file (the mouse cursor when the options ask).
    void captureWidgetToImage(QWidget* widget);
    // The main window as the image export options say, or the export window when the names
    // cannot be used.
    void captureMainWindowToImage(bool fromScreenshotKey);
    // The export window's capture.
    void captureImage(bool fromHotkey) { captureMainWindowToImage(fromHotkey); }
    // The screenshot key: a modal dialog, the active tool window or the main window.
    void takeScreenshotByKey();
    bool isScreenshotKey(const QKeyEvent* event) const;
    void setVowelChartCaptureMark(int value);
    void clearVowelChartCaptureMark();
    int vowelChartCaptureMark() const { return m_vowelChartCaptureMark; }
    QWidget* vowelChartCaptureWidget() const;
    QRect vowelChartCaptureRect() const;
    void connectVowelChartToExportDialog(QDialog* dialog);

    // ---- Notifications, full screen and profile hotkeys (src/app/menus)
    // A device came or went: one device handling 1.5 s after the last of a burst.
    void onDevicesChanged() override;
    // Suspend stops playback and recording and lets MIDI go; resume opens MIDI again.
    void onPowerStateChanged(std::uint32_t state) override;
    bool deviceChangePending() const;
    // The options changed: update pass, shortcuts, language and volume sliders.
    void handleOptionsChanged();
    // Recording started or stopped.
    void handleRecordingStatusChanged();
    // The update pass within 25 ms; requests within that time give one pass.
    void requestUpdatePass();
    // Another document became the active one: it is brought in front and the window follows it.
    void handleActiveDocumentChanged(FileSession* session);
    // Every menu runs the update pass as it opens.
    void prepareMenu(QMenu* menu) override;
    void updateGeneratorAndVowelChartActions();
    // Markers changed or one was selected: the delete command's state follows.
    void handleMarkerNotification();
    // The window layout or the display mode changed: the documents are laid out anew.
    void applyLayoutChange();
    // Menu bar, status bar, tab bars and toolbars as the "fullScreen" option asks.
    void applyFullScreen();
    // After the first show: full screen when the option asks for it.
    bool postStartup();
    // A profile hotkey: applies the settings profile bound to that hotkey row, if it still exists.
    void OnToolsSelectprofileCmd(int row);
    // Places a top-level widget so that its visible frame covers rect.
    static void setWindowFrameRect(QWidget* widget, const QRect& rect);
    // How a chosen profile is applied; tests replace it, unset the application applies it.
    std::function<void(const SettingsSchema&)> applyProfile;
    // How the live settings are written into a profile by the profile dialogs; tests replace it,
    // unset the application does it.
    std::function<void(SettingsSchema&)> captureProfile;

    // The two application event types of the deferred start-up.
    static int firstShowEventType();
    static int postStartEventType();

signals:
    void mainWindowHasMoved();
    void ltasThreadHasFinished();
    void volumeHasChanged();

public slots:
    void resetFocus();
    void DoUndo(int numActions);
    void DoRedo(int numActions);
    void onActivateFileSession(int number);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The listeners of the main window hear of every move.
    void moveEvent(QMoveEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether a key goes to the focused control rather than to a shortcut of this window:
    // Escape to the dialog that has the keyboard, Space to a text field, or to a control of a
    // dialog. Space on this window's own boxes and lists plays.
    bool keyBelongsToFocusedWindow(const QKeyEvent* key, QWidget* focused) const;

private:
    // A window command's effect and rule reach what the window keeps to itself.
    template <int Command>
    friend struct WindowCommands::WindowCommand;

    // After a profile dialog: the toolbar's profile selector shows its header row with fresh rows.
    void resetProfileSelector();
    void handleFirstShow();
    void undoRedoWithoutView(int numActions, bool redo);
    void handlePostStart();
    // The program's device set-up (players, recorder, synthesiser, mixer, level meter) waits on
    // the GUI thread for the window's first picture, or for a while at most when none is drawn.
    void awaitFirstPicture();
    // Tells the engine whether the window (and so its level meter) can be seen, when that changed.
    void checkSeen();
    void onFirstPicture();
    void refreshDocuments();
    void createDocumentWindow();
    // After a copy or cut in a document: its session holds the copy later pastes take.
    void rememberCopySource();
    bool openDocumentsUntil(int count);
    void tileDocuments(int mode);
    // Gives every document view its title: the recording's name, " * " with unsaved changes.
    void updateDocumentTitles();

    std::unique_ptr<EngineSessionList> m_sessionList;
    std::unique_ptr<MdiPaneManager> m_paneLayout;
    std::unique_ptr<WindowDocks> m_docks;
    // Which delete-node picture the action shows (the action set-up gives the one without nodes).
    bool m_vowelNodeIconSelected = false;
    std::unique_ptr<WindowStatusBar> m_statusBar;
    std::unique_ptr<ToolbarControls> m_controls;
    // The input-volume slider's way to the engine's mixer control.
    std::unique_ptr<EngineInputVolumeControl> m_inputVolume;
    std::unique_ptr<WindowToolBars> m_toolBarBuilder;
    std::unique_ptr<ZoomActionProxy> m_zoomProxy;
    std::unique_ptr<WindowCheckRules> m_checkRules;
    QPointer<MdiParentWidget> m_mdiWidget;
    QPointer<MdiChildWidget> m_documentHost;
    QPointer<MultiOpenGLMdiParentWindow> m_mdiWindow;
    QTimer m_deferredRefreshTimer;
    QTimer m_updateActionsTimer;
    QTimer m_focusTimer;
    QTimer m_stateTimer;
    // Ticks recording and playback while the drawing window presents no frames, and when its
    // last frame ticked.
    QTimer m_tickTimer;
    // The tick's interval at the screen's rate.
    int m_screenTickMs = 16;
    QElapsedTimer m_lastFrameTick;
    QKeySequence m_screenshotKey;
    int m_vowelChartCaptureMark = 0;
    QPointer<QDialog> m_setSelectionDialog;
    std::vector<QAction*> m_windowListActions;
    std::vector<QAction*> m_recentFileActions;
    QPointer<QAction> m_closeOtherTabsAction;
    QPointer<QAction> m_showInExplorerAction;
    void fillWindowList();
    DocumentViewFactory m_viewFactory;
    std::vector<DocumentView> m_documentViews;
    int m_pitchCacheUpdates = 0;
    bool m_firstShowHandled = false;
    bool m_postStartHandled = false;
    bool m_startupComplete = false;
    bool m_opening = false;
    // A close asked for while a file opened, carried out when the opening ends.
    bool m_closeAfterOpening = false;
    QPointer<FileProgressDialog> m_progressDialog;
    bool m_closing = false;
    std::unique_ptr<MainWindowListeners> m_listeners;
    std::unique_ptr<SettingsCommands> m_settingsCommands;
    std::unique_ptr<DeviceChangeTimer> m_deviceChangeTimer;
    // udev and the system bus; after the timer, so that it goes first.
    std::unique_ptr<media::SystemMessageWindow> m_systemMessageWindow;
    QTimer m_levelMeterTimer;
    // Whether the window was last found unmapped or minimised (nobody sees its level meter).
    bool m_unseen = false;
    QTimer m_firstPictureTimer;
    bool m_firstPictureSeen = false;
    long long m_framesBeforeDeviceSetUp = -1;
    // Sets up the listeners, the device-change and level-meter timers; the end of the set-up.
    void initNotifications();
    // The window-level profile actions and their connections to the profile hotkeys.
    void connectProfileRow(QAction* action, int row);

public:
    // The active document steps to the marker before or after its cursor, brought into view or
    // zoomed to it (MainWindowMarkerJumpCommands.cpp).
    void OnMarkerPrevious() override;
    void OnMarkerNext() override;
    void OnMarkersZoomtopreviousmarker() override;
    void OnMarkersZoomtonextmarker() override;

    // Markers, sliders, tools and help that the window carries out itself
    // (MainWindowToolCommands.cpp).
    void OnMarkerEditcurrent() override;
    void OnMarkerSearch() override;
    void OnMarkercontextDelete() override;
    void OnMarkercontextExploreFolder() override;
    void OnMarkersRemoveMissingFiles() override;
    void OnSlidersSelectall() override;
    void OnSoundgeneratorStop() override;
    void OnMarkersSelectAll() override;
    void OnMarkersRemoveAllOverlays() override;
    void OnVowelchartcontextResetvoice() override;
    void OnVowelchartcontextDeleteAllPathnodes() override;
    void OnHelpShowWelcomeDialog() override;
    void OnHelpSendsupportrequest() override;
    void OnHelpSupportWebsite() override;
    void OnAppAbout() override;
    // The maker's support page (translatable); empty while there is none, and the command is
    // then disabled.
    static QString supportWebsiteAddress();
    // A modal Yes/No question over a list of items, No the default; true only for Yes.
    static bool confirmWithList(QWidget* parent, const QString& title, const QString& text, const QStringList& items);

    // The update check and the components fetched on demand (MainWindowHelpCommands.cpp).
    void OnHelpCheckfornewversion() override;
    // Asks the update service; the answer arrives later through the event loop.
    void startUpdateCheck(bool manual);
    void onUpdateCheckFinished();
    void onUpdateCheckNetworkError();
    void onUpdateCheckNotConfigured();
    // Once per run after start-up: fetches the sound font when the system has none.
    void ensureSoundFont();
    // The window of a manual check while it is shown (tests look at it).
    NewVersionDialog* newVersionDialog() const;

    // True when a file can be written at path: its folder exists (it is created with missing
    // parents) and is writable, and an existing file was replaced only after the user agreed to
    // it. Each failure is told in its own message.
    static bool prepareOutputFile(QWidget* parent, const QString& path);

private:
    QPointer<UpdateChecker> m_updateChecker;
    // Exists only while a manual check is shown; the reply handler may delete it while its
    // modal loop runs, so it is reached only through this guarded pointer.
    QPointer<NewVersionDialog> m_newVersionDialog;
};
