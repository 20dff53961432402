#include "foundation/StoredSettings.h"

namespace StoredSettings {

const Key<QString> ReleaseServiceAddress("ReleaseServiceAddress");
const Key<QString> ToolInfoServiceAddress("ToolInfoServiceAddress");
const Key<QString> ToolInfoToken("ToolInfoToken");
const Key<QString> SupportServiceAddress("SupportServiceAddress");
const Key<QString> SupportServicePassword("SupportServicePassword");
const Key<QString> UpdateServiceAddress("UpdateServiceAddress");
const Key<QString> SoundFontServerAddress("SoundFontServerAddress");

const Key<QString> OpenGLCheckKey("OpenGLCheck/Key");
const Key<QString> OpenGLCheckRenderer("OpenGLCheck/Renderer");
const Key<bool> OpenGLCheckAvailable("OpenGLCheck/Available", false);

const Key<bool> UseAngle("useANGLE", false);
const Key<int> MsaaSamples("MSAA-Samples", 0);

const Key<QString> SoundFontLastPath("SoundFont/LastPath");
const Key<qlonglong> SoundFontLastFileSize("SoundFont/LastFileSize", -1);
const Key<qlonglong> SoundFontLastModifiedTime("SoundFont/LastModifiedTime", -1);

const Key<QString> ToneGeneratorProfileFolder("Settings/ProfilePath");

const Key<bool> DebugCrash("debugCrash", false);

const Key<int> BuildNumber("Settings/BuildNumber", 0);
const Key<int> Language("application/language", 0);

const Key<QString> NewRecordingDate("Settings/LastDate");
const Key<int> NewRecordingNumber("Settings/FileNum", 0);

const Key<QString> LastPath("lastpath");
const Key<QString> LastFile("lastfile");
const Key<QStringList> RecentFileList("recentFileList");

const Key<QDateTime> LastUpdateCheck("lastUpdateCheck");
const Key<int> LastCheckedBuild("lastCheckedBuild", 0);

const Key<QByteArray> MainWindowGeometry("mainwindow/geometry");
const Key<QByteArray> MainWindowState("mainwindow/savestate");
const Key<bool> MainWindowMaximized("mainwindow/maximized", true);
const Key<QPoint> MainWindowPosition("mainwindow/pos");
const Key<QSize> MainWindowSize("mainwindow/size");
const Key<QByteArray> MainWindowMarkerListSplitter("mainwindow/fileMarkerList");
const Key<QStringList> MainWindowRecentMarkerSearches("mainwindow/recentMarkerSearches");
const Key<QStringList> MainWindowSessionFiles("mainwindow/sessionFiles");
const Key<QString> MainWindowActiveSessionFile("mainwindow/activeSessionFile");

const Key<bool> PlaceholderWidget("PlaceholderWidget", false);

const Key<bool> RequestTaskbarPin("RequestTaskbarPin", false);

Key<QByteArray> dialogGeometry(const QString& objectName)
{
    const QString name = QStringLiteral("geometry");
    return Key<QByteArray>(objectName.isEmpty() ? name : objectName + QLatin1Char('/') + name);
}

const Key<QByteArray> OptionsSheetGeometry("optionsDialog/geometry");

const Key<QString> SaveSchemaDialogLastFolder("SaveSchemaDialog-lastDir");

const Key<bool> ExportImageOpenDestFolder("ExportImageDialog/OpenDestFolder", true);
const Key<bool> ExportImageKeepOpen("ExportImageDialog/KeepOpen", false);
const Key<bool> ExportDataOpenDestFolder("ExportDataDialog/OpenDestFolder", true);
const Key<bool> ExportDataKeepOpen("ExportDataDialog/KeepOpen", false);
const Key<QStringList> ExportImageOutputFolders("exportImageOutputFolder");
const Key<QStringList> ExportDataOutputFolders("exportDataOutputFolder");

const Key<QStringList> MediaDownloadFolders("mediaDownloadFolder");
const Key<bool> WebVideoToolConfirmed("Settings/hasConfirmedYTDL", false);

const Key<QString> SupportRequestName("SendSupportRequest/name");
const Key<QString> SupportRequestEmail("SendSupportRequest/email");

const Key<bool> EnableWebLinks("EnableWebLinks", true);

} // namespace StoredSettings
