#pragma once
// The one application object: the Qt widgets application, owner of what exists before the engine
// (log, marker database, this run's slot in the table of running instances with its heartbeat,
// string table, the user-settings document), home of the program's paths, and the MainApp through
// which the engine reaches the user interface. Built by the process entry after the renderer
// choice and destroyed last. GUI thread unless stated.

#include "engine/control/facade/MainApp.h"
#include "options/Profile.h"

#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>

class AppEngine;
class AppEngineOptionsAccess;
class EngineViewAdapter;
class LanguageManager;
class LoadableFromXML;
class MainWindow;
class MarkerDB;
class MarkerDBRetry;
class ProcessTable;
class SettingsProfileBinding;
class SettingsSchema;
class StringTableQt;

class CBrisantoGraphApp : public QApplication, public MainApp
{
    Q_OBJECT

public:
    CBrisantoGraphApp(int& argc, char** argv);
    ~CBrisantoGraphApp() override;

    // The live application object, or null.
    static CBrisantoGraphApp* instance();

    // Opens the log (emptied unless overwrite is off) and writes the start header.
    void setUpLogging(bool overwrite);
    // The start-up sequence: 1 to go on with the main window, else the process's exit code.
    int initialize();
    // After the event loop, while the main window still exists: saves the language choice and the
    // user settings and closes this run's instance record.
    virtual int aboutToQuit();
    bool event(QEvent* event) override;
    // Clears the recordings cache once after a change of build.
    void clearCacheOnBuildChange();
    // "Sample Files/" under the per-user data folder.
    static QString sampleFilesFolder();

    // ---- Settings documents
    void registerProfileParts(Profile& document);
    void loadSettings();
    void saveUserSettings();
    Profile& userSettingsDocument() { return m_userSettings; }
    // Lets a settings profile change the live settings: with type 2 the main options are reset
    // first; with type 1 the docks are closed and the rulers deleted afterwards.
    void applySettingsSchema(const SettingsSchema& profile);
    // Stores the live settings of the profile's categories in it.
    void captureSettingsSchema(SettingsSchema& profile);

    // ---- Services
    void applyLanguage(bool force);
    // Called by the main window's show handling every time it is shown.
    void mainWindowShown();
    // Copies the sample recordings into the user's sample folder and opens the file dialog there.
    void openSampleFiles();
    // Opens a page of the web help (for example "index.html"); false when it could not be opened.
    bool openHelpPage(const QString& page);
    // The pane of the last pane context menu (a document compares it with its own panes).
    const void* contextMenuPane() const override { return m_contextMenuPane; }
    LanguageManager* languageManager() const;

    // ---- MainApp
    void refreshViews(const char* reason, const char* sourceFile, int sourceLine) override;
    void newFileWindow() override;
    void notifyPlayerThreadEnded(int exitCode) override;
    bool openMarkerFile(FileMarker* marker, bool& fileWasClosed) override;
    bool confirmRequest(MarkerConflictRequest& request) override;
    void applyHotkeys() override;
    void saveWindowState(void* windowLayout) override;
    void restoreWindowState(void* windowLayout) override;
    bool showPaneContextMenu(int kind, const QPoint& point, void* pane, bool showDeleteRuler) override;
    bool showWidgetContextMenu(int kind, const QPoint& point, QWidget* widget, bool showDeleteRuler) override;
    std::wstring applicationFolder() override;
    void setContinuousRedraw(bool on) override;

    // The engine facade; null until initialisation created it.
    AppEngine* engine() const { return m_engine.get(); }
    MarkerDB* markerDatabase() const { return m_markerDatabase.get(); }
    ProcessTable* processTable() const { return m_processTable.get(); }
    std::int64_t instanceId() const { return m_instanceId; }

    // Set by the process entry; not owned.
    MainWindow* mainWindow() const { return m_mainWindow; }
    // How often a marker database locked at start is tried again.
    static constexpr int kDatabaseRetryMs = 2000;
    void setMainWindow(MainWindow* window) { m_mainWindow = window; }

    QString appFolder;
    // Per-user data folder with a trailing separator.
    QString dataFolder;
    // Where the user settings were read from; empty: they must not be saved.
    QString userSettingsLoadedPath;
    QString logFilePath;
    QString userSettingsPath;
    QString userName;
    std::wstring settingsTag;
    bool userSettingsLoaded = false;
    QString startFolder;
    QStringList filesToOpen;
    // Command-line arguments that are neither a use of an option nor a file name (named to the
    // user at start-up).
    QStringList ignoredArguments;
    QString userContentTranslationsFile;

signals:
    void playerThreadEnded(int exitCode);

public slots:
    void OnToggleLanguage();
    void reloadLanguage();
    bool OpenDocumentFile(const QString& fileName);
    void onPostStartup();
    void onPlayerThreadEnded(int sourceID);
    void onPingProcessTableTimer();
    // A marker database that another process held locked at start has opened: this run takes
    // its instance record, its slot and session records, and restores the documents of crashed
    // instances.
    void onMarkerDatabaseOpened();

private:
    // Made on first use, once the engine exists; null before.
    SettingsProfileBinding* profileBinding();

    std::unique_ptr<StringTableQt> m_stringTable;
    Profile m_userSettings;
    MainWindow* m_mainWindow = nullptr;
    std::unique_ptr<MarkerDB> m_markerDatabase;
    std::unique_ptr<ProcessTable> m_processTable;
    std::unique_ptr<AppEngine> m_engine;
    // Lets options-change listeners find the engine's record; lives only while the engine does.
    std::unique_ptr<AppEngineOptionsAccess> m_engineOptionsAccess;
    std::unique_ptr<EngineViewAdapter> m_viewEngine;
    // Refers to the engine's options: goes before the engine.
    std::unique_ptr<SettingsProfileBinding> m_profileBinding;
    QTimer m_heartbeatTimer;
    std::unique_ptr<MarkerDBRetry> m_databaseRetry;
    QString m_databasePath;
    QPointer<LanguageManager> m_languageManager;
    std::int64_t m_instanceId = 0;
    const void* m_contextMenuPane = nullptr;
};
