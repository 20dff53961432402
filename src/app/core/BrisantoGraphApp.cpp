#include "app/core/BrisantoGraphApp.h"

#include "app/cmdline/CommandLine.h"
#include "app/cmdline/CrashHandling.h"
#include "app/cmdline/SafeMode.h"
#include "app/cmdline/SampleFiles.h"
#include "app/core/AppEngineOptionsAccess.h"
#include "app/core/AppIdentity.h"
#include "app/core/AppServices.h"
#include "app/core/DataFolderPrivacy.h"
#include "app/core/LanguageManager.h"
#include "app/core/MainWindow.h"
#include "app/core/MarkerFileOpener.h"
#include "app/core/SettingsProfileBinding.h"
#include "app/restore/MainWindowRestore.h"

#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/store/database/CacheFileStore.h"
#include "engine/store/database/MarkerDB.h"
#include "engine/store/database/MarkerDBRetry.h"
#include "engine/store/database/ProcessTable.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/DesktopClipboard.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/audio-io/generator/GeneratedSoundFactory.h"
#include "engine/audio-io/midi/SoundFontLookup.h"
#include "engine/control/readouts/AnalysisViewHost.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/session/FileSessionOperations.h"
#include "engine/store/storage/FileManager.h"
#include "dialogs/export/ExportDataDialog.h"
#include "export/data/ExportDataProcessor.h"
#include "foundation/AppUiHooks.h"
#include "foundation/ChildProcess.h"
#include "foundation/IO.h"
#include "foundation/Log.h"
#include "foundation/ResourceFolder.h"
#include "foundation/StoredSettings.h"
#include "foundation/StringTable.h"
#include "machine/DisplayProbe.h"
#include "machine/SystemInfoLog.h"
#include "machine/SystemInfoReport.h"
#include "machine/display/DesktopDisplayProbe.h"
#include "net/FFmpegProcessConverter.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/ProgramObjects.h"
#include "render/AxisPainter.h"
#include "render/MultiOpenGLWindow.h"
#include "tonegen/ToneGeneratorSound.h"
#include "views/document/EngineViewAdapter.h"
#include "widgets/CursorManager.h"
#include "widgets/Prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <clocale>
#include <cstdio>

namespace BrisantoGraphAppDetail {

// The engine runs the data export through this: one processor per export, with the statistics
// panel's read-outs when the panel exists.
void installDataExportRunner(AppEngine& engine)
{
    AppEngine::setDataExportRunner([&engine](const Options::ExportDataOptions& options, FileSession& session) {
        ExportDataProcessor processor(options, &session);
        if (engine.hasImplementation()) {
            // The host is handed to the engine read-only; its adapter is made on first use.
            if (auto* host = const_cast<AnalysisViewHost*>(engine.analysisViewHost()))
                processor.setAnalysis(host->analysisViewAdapter(), &host->analysisViewData());
        }
        processor.setShowInFileManager(engine.options().showExportedFilesInExplorer);
        // The workbook exists: what was left out of it is a notice, not an error.
        const QString notice = processor.run();
        if (!notice.isEmpty()) {
            logMessage(QStringLiteral("Export Data: ") + notice);
            CursorManager::resetCursor();
            CBrisantoGraphApp* app = CBrisantoGraphApp::instance();
            prompter().information(app ? app->mainWindow() : nullptr, QObject::tr("Export Data"), notice);
        }
    });
    ExportDataDialog::setHelpPageOpener([](const QString& page) {
        if (CBrisantoGraphApp* app = CBrisantoGraphApp::instance())
            app->openHelpPage(page);
    });
}

CBrisantoGraphApp* liveApplication = nullptr;

// Makes the file manager of every new session.
class FileManagerCreator final : public RecordingDestination::Creator
{
public:
    std::unique_ptr<FileManager> create(RecordingInputOptions* deviceOptions, int flags) override
    {
        (void)flags;
        return std::make_unique<FileManager>(deviceOptions);
    }
};

FileManagerCreator fileManagerCreator;

// What the foundation asks of the user interface: the main window, its screen, the cursor and
// warning boxes (through the prompter, so that tests answer them).
class ApplicationUiHooks final : public AppUiHooks
{
public:
    QWidget* mainAppWindowWidget() override
    {
        CBrisantoGraphApp* app = CBrisantoGraphApp::instance();
        return app ? static_cast<QWidget*>(app->mainWindow()) : nullptr;
    }
    std::optional<ScreenMetrics> screenMetrics() override
    {
        QWidget* window = mainAppWindowWidget();
        QScreen* screen = window ? window->screen() : nullptr;
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return std::nullopt;
        return ScreenMetrics{screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY(), screen->devicePixelRatio()};
    }
    void resetCursor() override { CursorManager::resetCursor(); }
    void showWarningBox(QWidget* parent, const QString& title, const QString& text) override
    {
        prompter().warning(parent, title, text);
    }
};

ApplicationUiHooks uiHooks;

} // namespace BrisantoGraphAppDetail


CBrisantoGraphApp::CBrisantoGraphApp(int& argc, char** argv) : QApplication(argc, argv)
{
    m_stringTable = std::make_unique<StringTableQt>();
    BrisantoGraphAppDetail::liveApplication = this;

    startFolder = QDir::currentPath();
    CrashHandling::setRelaunchTarget(applicationFilePath());
    appFolder = QDir::toNativeSeparators(applicationDirPath());
    if (ProgramObjects* objects = ProgramObjects::instance()) {
        objects->executablePath = applicationFilePath();
        objects->programFolder = appFolder;
        objects->programFolderForRecordings = appFolder;
        objects->programFolderForTools = appFolder;
    }
    QDir::setCurrent(applicationDirPath());
    FFmpegProcessConverter::toolFolder = appFolder;

    AppIdentity::setApplicationNames();
    dataFolder = QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)) +
                 QDir::separator();
    QDir().mkpath(dataFolder);
    DataFolderPrivacy::apply(dataFolder);
    DataFolderPrivacy::protectSettingsStore(QSettings().fileName());

    setUpLogging(!arguments().contains(QStringLiteral("--crash")));

    // The desktop groups the program's windows by this identity.
    setDesktopFileName(QString::fromLatin1(AppIdentity::desktopId));
    logMessage(QStringLiteral("Set AppUserModelID: ") + QString::fromLatin1(AppIdentity::desktopId));

    // Before the database opens: what goes wrong there is shown to the user, not only logged.
    setAppUiHooks(&BrisantoGraphAppDetail::uiHooks);
    m_markerDatabase = std::make_unique<MarkerDB>();
    m_databasePath = dataFolder + QStringLiteral("hxMetaData.db");
    const QString& databasePath = m_databasePath;
    // Instance numbers belong to the database: the table of live instances is the database's. The
    // slot is taken before the record, so that no other instance's restore finds the record of
    // this run without a live slot.
    m_processTable =
        std::make_unique<ProcessTable>(ProcessTable::provisionalId(), true, ProcessTable::defaultKey(databasePath));
    if (m_markerDatabase->openOrCreateFileMarkerDB(databasePath.toStdWString())) {
        m_instanceId = m_markerDatabase->openNewAppInstance();
    } else if (m_markerDatabase->lastOpenWasLocked()) {
        // Another program (a backup, a copy of the file being made) may hold it for a while: it is
        // taken when free, without a restart. The retry logs when the lock began and ended.
        showWarning(QStringLiteral("The marker database \"%1\" is locked by another program.\n\nMarkers, the marker "
                                   "search and the restoring of unsaved recordings after a crash are not available "
                                   "until it is free; the program takes it as soon as it is free.")
                        .arg(databasePath),
                    false);
        m_databaseRetry = std::make_unique<MarkerDBRetry>(*m_markerDatabase, databasePath.toStdWString(),
                                                          kDatabaseRetryMs, [this] { onMarkerDatabaseOpened(); },
                                                          std::function<void()>());
        m_databaseRetry->start();
    } else {
        logError("The marker database could not be opened.");
        showWarning(QStringLiteral("The marker database \"%1\" could not be opened: %2.\n\nMarkers, the marker "
                                   "search and the restoring of unsaved recordings after a crash are not available "
                                   "until the program is started again with a usable database.")
                        .arg(databasePath, m_markerDatabase->lastOpenProblem()),
                    false);
    }
    m_processTable->setInstanceId(m_instanceId > 0 ? m_instanceId : 0);

    m_heartbeatTimer.setInterval(ProcessTable::kHeartbeatIntervalMs);
    connect(&m_heartbeatTimer, &QTimer::timeout, this, &CBrisantoGraphApp::onPingProcessTableTimer);
    m_heartbeatTimer.start();

    userName = qEnvironmentVariable("USERNAME", qEnvironmentVariable("USER"));
    connect(this, &CBrisantoGraphApp::playerThreadEnded, this, &CBrisantoGraphApp::onPlayerThreadEnded);
}

CBrisantoGraphApp::~CBrisantoGraphApp()
{
    if (BrisantoGraphAppDetail::liveApplication == this)
        BrisantoGraphAppDetail::liveApplication = nullptr;
    if (appUiHooks() == &BrisantoGraphAppDetail::uiHooks)
        setAppUiHooks(nullptr);
    m_heartbeatTimer.stop();
    m_databaseRetry.reset();
    // Frees this run's slot: its id and heartbeat become 0.
    m_processTable.reset();
    // The engine uses the marker database to its end; the panes' view of it goes first.
    m_viewEngine.reset();
    // Before the engine: a listener that dies with the engine or after it finds no record to leave.
    m_engineOptionsAccess.reset();
    m_engine.reset();
    // A run that ended before its engine took the instance record (a command-line run, "/install")
    // closes the record itself, so that the next start does not take it for a crashed run.
    if (m_markerDatabase && m_instanceId != 0)
        m_markerDatabase->closeAppInstance(m_instanceId);
    m_markerDatabase.reset();
    delete m_languageManager.data();
    m_stringTable.reset();
}

LanguageManager* CBrisantoGraphApp::languageManager() const
{
    return m_languageManager.data();
}

CBrisantoGraphApp* CBrisantoGraphApp::instance()
{
    return BrisantoGraphAppDetail::liveApplication;
}

void CBrisantoGraphApp::setUpLogging(bool overwrite)
{
    QString product = QString::fromLatin1(AppIdentity::productName);
    product.remove(QRegularExpression(QStringLiteral("[ \\t\\n\\r]")));
    const QString path = dataFolder + product + QStringLiteral(".log");
    Logger::instance().open(path.toUtf8().constData(), LogMessage, overwrite);

    logMessage(QStringLiteral("running Quorindel ") + QString::fromLatin1(AppIdentity::versionText));
    logPrintf(LogMessage, L"App path: '%s'", appFolder.toStdWString().c_str());
    logMessage(QStringLiteral("Working dir: '%1'").arg(QDir::currentPath()));
    logPrintf(LogMessage, "GUI thread: %llx",
              static_cast<unsigned long long>(reinterpret_cast<quintptr>(QThread::currentThreadId())));
    logMessage("### Command Line Arguments: ###");
    const QStringList args = arguments();
    logPrintf(LogMessage, "argc: %i", static_cast<int>(args.size()));
    for (int i = 0; i < args.size(); ++i)
        logPrintf(LogMessage, "%i: %s", i, args[i].toUtf8().constData());

    logFilePath = path;
    userSettingsPath = dataFolder + QStringLiteral("UserSettings.hx");
}

int CBrisantoGraphApp::initialize()
{
    const QStringList args = arguments();
    const bool installMode = args.contains(QStringLiteral("/install"));
    const bool skipEngine = installMode || args.contains(QStringLiteral("/verify"));

    std::setlocale(LC_ALL, "");
    setFileManagerCreator(&BrisantoGraphAppDetail::fileManagerCreator);
    // The engine's insert command and players reach the tone generator through this factory.
    setGeneratedSoundFactory(&toneGeneratorSoundFactory());
    // Copy and paste of sound go through the desktop's clipboard.
    setSystemClipboard(&desktopClipboard());
    // The system report and log describe the desktop's screens and OpenGL driver.
    setDisplayProbe(&desktopDisplayProbe());
    AppEngine::setEngineRunning(true);

    if (!skipEngine) {
        m_engine = std::make_unique<AppEngine>(false, true);
        m_engine->createImplementation(false, m_markerDatabase.get());
        // Files the sound-file library cannot read are decoded by ffmpeg into the cache.
        static FFmpegMediaConverter mediaConverter;
        m_engine->cacheFiles().setMediaConverter(&mediaConverter);
        BrisantoGraphAppDetail::installDataExportRunner(*m_engine);
        // From here on, before any window or dialog exists, every options-change listener lists
        // itself in the engine's record.
        m_engineOptionsAccess = std::make_unique<AppEngineOptionsAccess>(*m_engine);
        m_engine->setMainApp(this);
        // The panes reach the engine through this adapter for as long as the engine lives.
        m_viewEngine = std::make_unique<EngineViewAdapter>(m_engine.get());
        render::AppEngine::setInstance(m_viewEngine.get());
        m_languageManager = new LanguageManager(this);

        QTextStream out(stdout);
        const bool safeMode = SafeMode::enterIfAsked(args, &m_engine->options(), out);
        out.flush();
        if (safeMode) {
            m_engine->clearCacheFiles();
        } else {
            m_languageManager->loadSetting();
        }
        applyLanguage(false);

        registerProfileParts(m_userSettings);
        loadSettings();
        // The devices (lists, players, recorder, MIDI, input format and mixer) are set up once
        // the main window is shown (completeDeviceSetUp); a run without a window never needs them.
        m_engine->holdBackDeviceSetUp();
        m_engine->applyOptions();

        // The engine takes a new record when this run's was deleted meanwhile: the slot follows.
        if (const std::int64_t engineId = m_engine->openAppInstance(m_instanceId); engineId > 0 && engineId != m_instanceId) {
            m_instanceId = engineId;
            m_processTable->setInstanceId(engineId);
        }

        // Alone: the downloads of earlier runs are nobody's.
        if (m_processTable->countInstances() == 1) {
            const QString downloads = m_engine->cacheFiles().downloadFolder();
            if (!downloads.isEmpty() && QFileInfo(downloads).isDir())
                IO::removeFolderRecursively(downloads);
        }

        if (safeMode) {
            logMessage("skipping log sysinfo");
        } else {
            // What support needs to know about the machine; the diagnostics report follows as an
            // entry of its own once the window is up, unless "dxdiag" asks for it in the block.
            includeDxDiagInReport = CommandLineFlags::instance().synchronousGraphicsReport;
            SystemInfoReport::instance().collect();
            SystemInfo::logSystemInfo(m_engine->deviceOptions().recordingTempFolder().c_str());
            // The media converter's version follows once the window is up (onPostStartup): asking
            // the converter means starting it, which took a fifth of a second of every start.
        }
    }

    if (installMode) {
        installSampleFiles(sampleFilesFolder().toStdWString());
        logMessage("exit 5 231158");
        return AppIdentity::installExitCode;
    }
    // Verification needs nothing beyond the checks above; it never shows a window.
    if (skipEngine)
        return 0;

    QFontDatabase::addApplicationFont(QStringLiteral(":/res/FUGHETTA.TTF"));
    for (const char* font : {"DoulosSILR.ttf", "ZozizuveZozeRoriv3.ttf"}) {
        const QString path = resourceFilePath(QString::fromLatin1(font));
        if (QFileInfo::exists(path))
            QFontDatabase::addApplicationFont(path);
    }

    // Only where the sound font lies; its contents are checked when the synthesiser loads it.
    SoundFontLookup::locateSoundFont(dataFolder);
    if (ProgramObjects* objects = ProgramObjects::instance())
        objects->soundFontPath = SoundFontLookup::soundFontPath();

    clearCacheOnBuildChange();

    m_engine->initialize();
    m_engine->markStarted();
    m_engine->stopAll(true);

    logMessage("completed initialization");
    return 1;
}

int CBrisantoGraphApp::aboutToQuit()
{
    if (m_languageManager)
        m_languageManager->saveSetting();
    saveUserSettings();
    if (m_engine && m_engine->hasImplementation())
        m_engine->releaseAppInstance();
    return 0;
}

bool CBrisantoGraphApp::event(QEvent* event)
{
    if (event->type() == QEvent::ApplicationActivate && m_mainWindow)
        m_mainWindow->raiseBelowMenus();
    return QApplication::event(event);
}

void CBrisantoGraphApp::clearCacheOnBuildChange()
{
    const int stored = StoredSettings::BuildNumber.read();
    if (stored != AppIdentity::buildNumber) {
        if (m_engine && m_engine->hasImplementation())
            m_engine->clearCacheFiles();
        logMessage(QStringLiteral("Cache cleared after switching from build %1 to build %2.")
                       .arg(stored)
                       .arg(AppIdentity::buildNumber));
    }
    StoredSettings::BuildNumber.write(AppIdentity::buildNumber);
}

QString CBrisantoGraphApp::sampleFilesFolder()
{
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                    QStringLiteral("/Sample Files/"));
}

// ---------------------------------------------------------------------------------------------
// Services

void CBrisantoGraphApp::applyLanguage(bool force)
{
    if (!m_languageManager || !m_languageManager->installTranslators(force))
        return;
    // The compiled help of the other system is only looked for and logged; help pages open from
    // the web help (openHelpPage).
    const bool english = QLocale().language() == QLocale::English;
    const QString helpFile = appFolder + (english ? QStringLiteral("/HarmexaEN.chm") : QStringLiteral("/HarmexaDE.chm"));
    if (QFileInfo::exists(helpFile))
        logPrintf(LogMessage, "Helpfile was set to %s", QDir::toNativeSeparators(helpFile).toUtf8().constData());
    if (StringTable* table = StringTable::instance())
        table->loadStrings();
    AxisPainter::initAxisTitles(true);
    userContentTranslationsFile = QStringLiteral("usercontentTranslations.queried.csv");
    if (ProgramObjects* objects = ProgramObjects::instance())
        objects->voiceRanges.retranslateNames();
}

void CBrisantoGraphApp::openSampleFiles()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();
    const QString target = QDir::fromNativeSeparators(sampleFilesFolder());
    if (!AppServices::copySampleFiles(target))
        logPrintf(LogError, "Could not create the sample folder %s", QDir::toNativeSeparators(target).toUtf8().constData());
    QApplication::restoreOverrideCursor();
    if (m_mainWindow)
        m_mainWindow->showOpenDialog(target);
}

bool CBrisantoGraphApp::openHelpPage(const QString& page)
{
    const QString path = AppServices::helpPagePath(page);
    QWidget* parent = activeModalWidget() ? activeModalWidget() : static_cast<QWidget*>(m_mainWindow);
    // A page that is not installed is reported here instead of by the desktop's opener.
    if (!QFileInfo(path).isFile()) {
        logPrintf(LogWarning, "Help page %s is not installed", path.toUtf8().constData());
        prompter().warning(parent, tr("Help"),
                           tr("The help pages are not installed, so this page cannot be shown:\n%1")
                               .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    if (ChildProcess::openUrl(QUrl::fromLocalFile(path)))
        return true;
    logPrintf(LogWarning, "No program opened the help page %s", path.toUtf8().constData());
    prompter().warning(parent, tr("Help"),
                       tr("No program to show web pages could be started for the help page:\n%1")
                           .arg(QDir::toNativeSeparators(path)));
    return false;
}

void CBrisantoGraphApp::OnToggleLanguage()
{
    if (!m_languageManager)
        return;
    saveUserSettings();
    m_languageManager->setLanguage(LanguageManager::toggledLanguage(m_languageManager->language()));
    applyLanguage(false);
    if (m_engine && m_engine->hasImplementation())
        m_engine->requestUpdate(EngineUpdateLevel::Layout, false);
}

void CBrisantoGraphApp::reloadLanguage()
{
    saveUserSettings();
    applyLanguage(true);
    if (m_engine && m_engine->hasImplementation())
        m_engine->requestUpdate(EngineUpdateLevel::Layout, false);
}

bool CBrisantoGraphApp::OpenDocumentFile(const QString& fileName)
{
    if (!m_mainWindow)
        return false;
    return m_mainWindow->openFileInWindow(fileName, 0, 0);
}

void CBrisantoGraphApp::onPostStartup()
{
    if (m_mainWindow)
        m_mainWindow->postStartup();
    if (m_engine && m_engine->hasImplementation() && !m_engine->options().safeMode()) {
        SystemInfoReport::instance().runLaterDiagnostics();
        // On a worker: the converter is a child process; the application waits for the pool's
        // tasks before it ends.
        QThreadPool::globalInstance()->start([] { logMessage(FFmpegProcessConverter::versionText()); });
    }
}

void CBrisantoGraphApp::onPlayerThreadEnded(int sourceID)
{
    if (m_engine && m_engine->hasImplementation())
        m_engine->onPlaybackEvent(sourceID);
}

void CBrisantoGraphApp::onPingProcessTableTimer()
{
    if (m_processTable)
        m_processTable->heartbeat();
}

namespace BrisantoGraphAppDetail {
// Gives each open document a session record once the marker database is usable.
class AdoptMarkerDatabase : public FileSessionOperation
{
public:
    void apply(FileSession& session) override { session.adoptMarkerDatabase(); }
};
} // namespace BrisantoGraphAppDetail

void CBrisantoGraphApp::onMarkerDatabaseOpened()
{
    // As at start: the slot is live before the record exists.
    m_processTable.reset();
    m_processTable =
        std::make_unique<ProcessTable>(ProcessTable::provisionalId(), true, ProcessTable::defaultKey(m_databasePath));
    m_instanceId = m_markerDatabase->openNewAppInstance();
    m_processTable->setInstanceId(m_instanceId > 0 ? m_instanceId : 0);
    if (!m_engine || !m_engine->hasImplementation() || m_instanceId <= 0)
        return;
    m_engine->openAppInstance(m_instanceId);
    BrisantoGraphAppDetail::AdoptMarkerDatabase adopt;
    m_engine->forEachFileSession(adopt, false);
    m_engine->notifyMarkersChanged();
    // Before the first show the start's own restore does this.
    if (m_mainWindow && m_mainWindow->startupComplete())
        MainWindowRestore::restoreCrashedDocuments(*m_mainWindow);
}

void CBrisantoGraphApp::mainWindowShown()
{
    AppServices::signalMainWindowShown();
}

// ---------------------------------------------------------------------------------------------
// MainApp

void CBrisantoGraphApp::refreshViews(const char* reason, const char* sourceFile, int sourceLine)
{
    (void)reason;
    (void)sourceFile;
    (void)sourceLine;
    if (m_mainWindow)
        m_mainWindow->applyLayoutChange();
}

void CBrisantoGraphApp::newFileWindow()
{
    if (m_mainWindow)
        m_mainWindow->OnFileNew();
}

void CBrisantoGraphApp::notifyPlayerThreadEnded(int exitCode)
{
    emit playerThreadEnded(exitCode);
}

bool CBrisantoGraphApp::openMarkerFile(FileMarker* marker, bool& fileWasClosed)
{
    fileWasClosed = false;
    if (!marker)
        return false;
    MarkerFileOpener opener(m_engine.get(), m_markerDatabase.get(),
                            [this](const QString& path) { return OpenDocumentFile(path); }, m_mainWindow);
    return opener.open(*marker, fileWasClosed);
}

bool CBrisantoGraphApp::confirmRequest(MarkerConflictRequest& request)
{
    request.keepFileVersion = true;
    return true;
}

void CBrisantoGraphApp::applyHotkeys()
{
    if (m_mainWindow)
        m_mainWindow->applyHotkeys();
}

void CBrisantoGraphApp::saveWindowState(void* windowLayout)
{
    (void)windowLayout;
}

void CBrisantoGraphApp::restoreWindowState(void* windowLayout)
{
    (void)windowLayout;
}

bool CBrisantoGraphApp::showPaneContextMenu(int kind, const QPoint& point, void* pane, bool showDeleteRuler)
{
    // The panes hand over the point in screen coordinates already.
    if (!m_mainWindow)
        return false;
    const auto* child = static_cast<const OpenGLChildWindow*>(pane);
    QMenu* menu = AppServices::prepareContextMenu(*m_mainWindow, kind, child ? child->paneId : -1, showDeleteRuler);
    if (!menu)
        return false;
    m_contextMenuPane = pane;
    menu->popup(point);
    return true;
}

bool CBrisantoGraphApp::showWidgetContextMenu(int kind, const QPoint& point, QWidget* widget, bool showDeleteRuler)
{
    if (!m_mainWindow)
        return false;
    QMenu* menu = AppServices::prepareContextMenu(*m_mainWindow, kind, -1, showDeleteRuler);
    if (!menu)
        return false;
    menu->popup(widget ? widget->mapToGlobal(point) : point);
    return true;
}

std::wstring CBrisantoGraphApp::applicationFolder()
{
    return appFolder.toStdWString();
}

void CBrisantoGraphApp::setContinuousRedraw(bool on)
{
    if (m_mainWindow)
        m_mainWindow->setContinuousRedraw(on);
}
