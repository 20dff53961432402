#pragma once
// The keys of the per-user settings store (QSettings with the application's names), each with its
// type and default, so that a key is spelt in one place and every reader agrees on what a missing
// value means. The stored names and types are those of earlier versions: users' settings files
// keep working.

#include <QByteArray>
#include <QDateTime>
#include <QPoint>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

namespace StoredSettings {

template <typename T>
class Key
{
public:
    // path: the key with its group ("Group/Name"); an empty path is no key.
    explicit Key(const char* path, T fallback = T())
        : keyPath(QString::fromLatin1(path))
        , fallback(std::move(fallback))
    {
    }
    // A key whose name is made at run time (one per dialog, per list).
    explicit Key(QString path, T fallback = T())
        : keyPath(std::move(path))
        , fallback(std::move(fallback))
    {
    }

    const QString& path() const { return keyPath; }
    // What a missing value reads as.
    const T& defaultValue() const { return fallback; }

    bool isStored(const QSettings& settings) const { return settings.contains(keyPath); }
    T read(const QSettings& settings) const { return readOr(settings, fallback); }
    // For the few keys whose missing value depends on the moment (the running build, a counter).
    T readOr(const QSettings& settings, const T& missing) const
    {
        return settings.value(keyPath, QVariant::fromValue(missing)).template value<T>();
    }
    void write(QSettings& settings, const T& value) const { settings.setValue(keyPath, QVariant::fromValue(value)); }
    void remove(QSettings& settings) const { settings.remove(keyPath); }

    // On a new object of the user store; a write or removal reaches the file when it goes.
    bool isStored() const { return isStored(QSettings()); }
    T read() const { return read(QSettings()); }
    T readOr(const T& missing) const { return readOr(QSettings(), missing); }
    void write(const T& value) const
    {
        QSettings settings;
        write(settings, value);
    }
    void remove() const
    {
        QSettings settings;
        remove(settings);
    }

private:
    QString keyPath;
    T fallback;
};

// A group of keys that goes as a whole.
class Group
{
public:
    explicit constexpr Group(const char* name)
        : groupName(name)
    {
    }
    QString name() const { return QString::fromLatin1(groupName); }
    void remove(QSettings& settings) const { settings.remove(name()); }

private:
    const char* groupName;
};

// Addresses and credentials of the web services (set at installation; empty: the service is off).
extern const Key<QString> ReleaseServiceAddress;
extern const Key<QString> ToolInfoServiceAddress;
extern const Key<QString> ToolInfoToken;
extern const Key<QString> SupportServiceAddress;
extern const Key<QString> SupportServicePassword;
extern const Key<QString> UpdateServiceAddress;
extern const Key<QString> SoundFontServerAddress;

// The outcome of the last OpenGL check and what it was made for; the group is removed as a whole
// to make the check run again.
inline constexpr Group OpenGLCheckGroup("OpenGLCheck");
extern const Key<QString> OpenGLCheckKey;
extern const Key<QString> OpenGLCheckRenderer;
extern const Key<bool> OpenGLCheckAvailable;

// Graphics choices that take effect at the next start: the software renderer ("graphics
// compatibility mode") and the number of samples per pixel of the drawing window.
extern const Key<bool> UseAngle;
extern const Key<int> MsaaSamples;

// The sound font last found to be the expected file, with its size and modification time in ms
// since the epoch (-1: none), so that the next start need not check its digest again.
extern const Key<QString> SoundFontLastPath;
extern const Key<qlonglong> SoundFontLastFileSize;
extern const Key<qlonglong> SoundFontLastModifiedTime;

// The folder the tone generator's profiles were last exported to or imported from.
extern const Key<QString> ToneGeneratorProfileFolder;

// Whether the About box and the playback page offer a deliberate crash (for testing crash reports).
extern const Key<bool> DebugCrash;

// The build that ran last (the caches are cleared when it changes) and the chosen user-interface
// language (0: the system's, 1 to 9: a language of the program).
extern const Key<int> BuildNumber;
extern const Key<int> Language;

// Today's date ("yyyy-MM-dd") and the number of its last new recording, shared by the program's
// processes. The number's default is the running process's own count (readOr).
extern const Key<QString> NewRecordingDate;
extern const Key<int> NewRecordingNumber;

// The folder and file last opened, and the recent files (native separators, newest first).
extern const Key<QString> LastPath;
extern const Key<QString> LastFile;
extern const Key<QStringList> RecentFileList;

// The last update check and the newest build it found; both default to the running build (readOr).
extern const Key<QDateTime> LastUpdateCheck;
extern const Key<int> LastCheckedBuild;

// The main window's placement, dock and toolbar state, the marker list's state and the documents
// open at the end of the last run; the group is removed as a whole in safe mode.
inline constexpr Group MainWindowGroup("mainwindow");
extern const Key<QByteArray> MainWindowGeometry;
extern const Key<QByteArray> MainWindowState;
extern const Key<bool> MainWindowMaximized;
extern const Key<QPoint> MainWindowPosition;
extern const Key<QSize> MainWindowSize;
extern const Key<QByteArray> MainWindowMarkerListSplitter;
extern const Key<QStringList> MainWindowRecentMarkerSearches;
extern const Key<QStringList> MainWindowSessionFiles;
extern const Key<QString> MainWindowActiveSessionFile;

// A panel for trying out dock arrangements, shown beside the marker list.
extern const Key<bool> PlaceholderWidget;

// A one-shot request to pin the program to the taskbar; removed once answered.
extern const Key<bool> RequestTaskbarPin;

// A dialog's geometry, in the group named after its object name ("geometry" itself for none).
Key<QByteArray> dialogGeometry(const QString& objectName);
extern const Key<QByteArray> OptionsSheetGeometry;

// The folder a profile was last exported to from the profile save dialog.
extern const Key<QString> SaveSchemaDialogLastFolder;

// The export dialogs' check boxes and their recent output folders.
extern const Key<bool> ExportImageOpenDestFolder;
extern const Key<bool> ExportImageKeepOpen;
extern const Key<bool> ExportDataOpenDestFolder;
extern const Key<bool> ExportDataKeepOpen;
extern const Key<QStringList> ExportImageOutputFolders;
extern const Key<QStringList> ExportDataOutputFolders;

// The web-link dialog's recent download folders and whether the user agreed to the web-video
// tool's terms.
extern const Key<QStringList> MediaDownloadFolders;
extern const Key<bool> WebVideoToolConfirmed;

// The name and e-mail address last given in a support request (in the store under the program's
// own name).
extern const Key<QString> SupportRequestName;
extern const Key<QString> SupportRequestEmail;

// Machine-wide store only (QSettings::SystemScope), writable by the administrator: whether web
// links may be opened at all.
extern const Key<bool> EnableWebLinks;

} // namespace StoredSettings
