// The settings stores and the lookup of files shipped beside the program.
#include "foundation/ResourceFolder.h"
#include "foundation/SettingsCreator.h"
#include "foundation/StoredSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

TEST(SettingsCreator, UserStoreIsTheDefaultStoreAndWritable)
{
    std::unique_ptr<QSettings> store(settingsCreator().createDefaultSettings());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->format(), QSettings::NativeFormat);
    EXPECT_EQ(store->scope(), QSettings::UserScope);
    EXPECT_TRUE(settingsCreator().isWritable(store.get()));
    store->setValue(QStringLiteral("SettingsCreatorTest/value"), 42);
    store->sync();
    QSettings plain;
    EXPECT_EQ(plain.value(QStringLiteral("SettingsCreatorTest/value")).toInt(), 42);
    plain.remove(QStringLiteral("SettingsCreatorTest"));
}

TEST(SettingsCreator, MachineStoreUsesTheProductNamesAndIsReadOnlyWithoutRights)
{
    QTemporaryDir dir;
    const QString system = dir.filePath(QStringLiteral("xdg"));
    QDir().mkpath(system);
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, system);
    {
        std::unique_ptr<QSettings> store(settingsCreator().createSettings());
        EXPECT_EQ(store->scope(), QSettings::SystemScope);
        EXPECT_EQ(store->organizationName(), QStringLiteral("Kelmar Software"));
        EXPECT_EQ(store->applicationName(), QStringLiteral("Quorindel"));
        EXPECT_TRUE(store->fileName().startsWith(system));
        ::chmod(QFile::encodeName(system).constData(), 0555);
        if (::geteuid() != 0) {
            EXPECT_FALSE(settingsCreator().isWritable(store.get()));
        }
        std::unique_ptr<QSettings> user(settingsCreator().createDefaultSettings());
        EXPECT_TRUE(settingsCreator().isWritable(user.get()));
    }
    ::chmod(QFile::encodeName(system).constData(), 0755);
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("/etc/xdg"));
}

// Settings written by earlier versions under the plain key are read through the typed keys, and a
// missing value reads as the key's default.
TEST(StoredSettings, TypedKeysReadAndWriteTheStoredKeys)
{
    const struct
    {
        const StoredSettings::Key<QString>& key;
        const char* stored;
    } texts[] = {
        {StoredSettings::ReleaseServiceAddress, "ReleaseServiceAddress"},
        {StoredSettings::ToolInfoServiceAddress, "ToolInfoServiceAddress"},
        {StoredSettings::ToolInfoToken, "ToolInfoToken"},
        {StoredSettings::SupportServiceAddress, "SupportServiceAddress"},
        {StoredSettings::SupportServicePassword, "SupportServicePassword"},
        {StoredSettings::UpdateServiceAddress, "UpdateServiceAddress"},
        {StoredSettings::SoundFontServerAddress, "SoundFontServerAddress"},
    };
    QSettings plain;
    for (const auto& row : texts) {
        SCOPED_TRACE(row.stored);
        const QString stored = QString::fromLatin1(row.stored);
        const QVariant before = plain.value(stored);
        plain.remove(stored);
        EXPECT_EQ(row.key.read(plain), QString());
        plain.setValue(stored, QStringLiteral("https://example.invalid/x"));
        EXPECT_EQ(row.key.read(plain), QStringLiteral("https://example.invalid/x"));
        row.key.write(plain, QStringLiteral("written"));
        EXPECT_EQ(plain.value(stored).toString(), QStringLiteral("written"));
        if (before.isValid())
            plain.setValue(stored, before);
        else
            plain.remove(stored);
    }
}

namespace StoredSettingsTestDetail {

// A key as earlier versions stored it: its full name, a value of the type they wrote, and what a
// missing value reads as.
template <typename T>
struct Row
{
    const StoredSettings::Key<T>& key;
    const char* stored;
    T sample;
    T absent;
};

// The key reads the default when nothing is stored, reads what was stored under its name, and
// writes under that name a value of its type.
template <typename T>
void expectStoredAsBefore(const std::vector<Row<T>>& rows)
{
    for (const Row<T>& row : rows) {
        SCOPED_TRACE(row.stored);
        ASSERT_NE(row.sample, row.absent) << "the sample must tell a stored value from a missing one";
        const QString stored = QString::fromLatin1(row.stored);
        QSettings plain;
        plain.remove(stored);
        EXPECT_FALSE(row.key.isStored(plain));
        EXPECT_EQ(row.key.read(plain), row.absent);
        EXPECT_EQ(row.key.defaultValue(), row.absent);

        plain.setValue(stored, QVariant::fromValue(row.sample));
        plain.sync();
        EXPECT_TRUE(row.key.isStored());
        EXPECT_EQ(row.key.read(), row.sample);

        plain.remove(stored);
        row.key.write(plain, row.sample);
        const QVariant written = plain.value(stored);
        EXPECT_EQ(written.metaType(), QMetaType::fromType<T>()) << written.metaType().name();
        EXPECT_EQ(written.value<T>(), row.sample);

        row.key.remove(plain);
        EXPECT_FALSE(plain.contains(stored));
    }
}

} // namespace StoredSettingsTestDetail

TEST(StoredSettings, EveryKeyKeepsItsStoredNameTypeAndDefault)
{
    using namespace StoredSettings;
    using StoredSettingsTestDetail::expectStoredAsBefore;
    const QString text = QStringLiteral("/home/someone/Music");
    expectStoredAsBefore<QString>({
        {OpenGLCheckKey, "OpenGLCheck/Key", text, QString()},
        {OpenGLCheckRenderer, "OpenGLCheck/Renderer", text, QString()},
        {SoundFontLastPath, "SoundFont/LastPath", text, QString()},
        {ToneGeneratorProfileFolder, "Settings/ProfilePath", text, QString()},
        {NewRecordingDate, "Settings/LastDate", QStringLiteral("2024-05-06"), QString()},
        {LastPath, "lastpath", text, QString()},
        {LastFile, "lastfile", text, QString()},
        {MainWindowActiveSessionFile, "mainwindow/activeSessionFile", text, QString()},
        {SaveSchemaDialogLastFolder, "SaveSchemaDialog-lastDir", text, QString()},
        {SupportRequestName, "SendSupportRequest/name", QStringLiteral("Someone"), QString()},
        {SupportRequestEmail, "SendSupportRequest/email", QStringLiteral("someone@example.invalid"), QString()},
    });
    expectStoredAsBefore<bool>({
        {OpenGLCheckAvailable, "OpenGLCheck/Available", true, false},
        {UseAngle, "useANGLE", true, false},
        {DebugCrash, "debugCrash", true, false},
        {MainWindowMaximized, "mainwindow/maximized", false, true},
        {PlaceholderWidget, "PlaceholderWidget", true, false},
        {RequestTaskbarPin, "RequestTaskbarPin", true, false},
        {ExportImageOpenDestFolder, "ExportImageDialog/OpenDestFolder", false, true},
        {ExportImageKeepOpen, "ExportImageDialog/KeepOpen", true, false},
        {ExportDataOpenDestFolder, "ExportDataDialog/OpenDestFolder", false, true},
        {ExportDataKeepOpen, "ExportDataDialog/KeepOpen", true, false},
        {WebVideoToolConfirmed, "Settings/hasConfirmedYTDL", true, false},
        {EnableWebLinks, "EnableWebLinks", false, true},
    });
    expectStoredAsBefore<int>({
        {MsaaSamples, "MSAA-Samples", 4, 0},
        {BuildNumber, "Settings/BuildNumber", 8801, 0},
        {Language, "application/language", 2, 0},
        {NewRecordingNumber, "Settings/FileNum", 12, 0},
        {LastCheckedBuild, "lastCheckedBuild", 8900, 0},
    });
    expectStoredAsBefore<qlonglong>({
        {SoundFontLastFileSize, "SoundFont/LastFileSize", 148398306LL, -1},
        {SoundFontLastModifiedTime, "SoundFont/LastModifiedTime", 1700000000123LL, -1},
    });
    const QStringList list{QStringLiteral("/a/one.wav"), QStringLiteral("/b/two.wav")};
    expectStoredAsBefore<QStringList>({
        {RecentFileList, "recentFileList", list, {}},
        {MainWindowRecentMarkerSearches, "mainwindow/recentMarkerSearches", list, {}},
        {MainWindowSessionFiles, "mainwindow/sessionFiles", list, {}},
        {ExportImageOutputFolders, "exportImageOutputFolder", list, {}},
        {ExportDataOutputFolders, "exportDataOutputFolder", list, {}},
        {MediaDownloadFolders, "mediaDownloadFolder", list, {}},
    });
    const QByteArray bytes("\x01\xd9\xd0\xcb\x00\x03", 6);
    const Key<QByteArray> namedDialog = dialogGeometry(QStringLiteral("ExportDataDialog"));
    const Key<QByteArray> unnamedDialog = dialogGeometry(QString());
    expectStoredAsBefore<QByteArray>({
        {MainWindowGeometry, "mainwindow/geometry", bytes, {}},
        {MainWindowState, "mainwindow/savestate", bytes, {}},
        {MainWindowMarkerListSplitter, "mainwindow/fileMarkerList", bytes, {}},
        {OptionsSheetGeometry, "optionsDialog/geometry", bytes, {}},
        {namedDialog, "ExportDataDialog/geometry", bytes, {}},
        {unnamedDialog, "geometry", bytes, {}},
    });
    expectStoredAsBefore<QSize>({{MainWindowSize, "mainwindow/size", QSize(800, 600), QSize()}});
    expectStoredAsBefore<QPoint>({{MainWindowPosition, "mainwindow/pos", QPoint(40, 30), QPoint()}});
    expectStoredAsBefore<QDateTime>(
        {{LastUpdateCheck, "lastUpdateCheck", QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), QDateTime()}});
}

// The keys whose missing value is decided by the caller read that value only when nothing is
// stored.
TEST(StoredSettings, ACallersDefaultStandsForAMissingValueOnly)
{
    QSettings plain;
    StoredSettings::NewRecordingNumber.remove(plain);
    StoredSettings::LastCheckedBuild.remove(plain);
    StoredSettings::LastUpdateCheck.remove(plain);
    const QDateTime buildDate(QDate(2023, 1, 2), QTime(0, 0));
    EXPECT_EQ(StoredSettings::NewRecordingNumber.readOr(plain, 5), 5);
    EXPECT_EQ(StoredSettings::LastCheckedBuild.readOr(8802), 8802);
    EXPECT_EQ(StoredSettings::LastUpdateCheck.readOr(plain, buildDate), buildDate);

    plain.setValue(QStringLiteral("Settings/FileNum"), 0);
    plain.setValue(QStringLiteral("lastCheckedBuild"), 8700);
    const QDateTime checked(QDate(2024, 3, 4), QTime(5, 6));
    plain.setValue(QStringLiteral("lastUpdateCheck"), checked);
    EXPECT_EQ(StoredSettings::NewRecordingNumber.readOr(plain, 5), 0);
    EXPECT_EQ(StoredSettings::LastCheckedBuild.readOr(8802), 8700);
    EXPECT_EQ(StoredSettings::LastUpdateCheck.readOr(plain, buildDate), checked);
}

// Safe mode and a changed renderer drop a group as a whole: every key of the group goes, and no
// other.
TEST(StoredSettings, RemovingAGroupRemovesAllOfItsKeysAndNothingElse)
{
    using namespace StoredSettings;
    QSettings plain;
    plain.clear();
    const QStringList mainWindowKeys{
        MainWindowGeometry.path(),           MainWindowState.path(),
        MainWindowMaximized.path(),          MainWindowPosition.path(),
        MainWindowSize.path(),               MainWindowMarkerListSplitter.path(),
        MainWindowRecentMarkerSearches.path(), MainWindowSessionFiles.path(),
        MainWindowActiveSessionFile.path()};
    const QStringList openGLKeys{OpenGLCheckKey.path(), OpenGLCheckRenderer.path(), OpenGLCheckAvailable.path()};
    for (const QString& key : mainWindowKeys + openGLKeys)
        plain.setValue(key, 1);
    LastPath.write(plain, QStringLiteral("/x"));

    MainWindowGroup.remove(plain);
    for (const QString& key : mainWindowKeys)
        EXPECT_FALSE(plain.contains(key)) << qPrintable(key);
    for (const QString& key : openGLKeys)
        EXPECT_TRUE(plain.contains(key)) << qPrintable(key);

    OpenGLCheckGroup.remove(plain);
    for (const QString& key : openGLKeys)
        EXPECT_FALSE(plain.contains(key)) << qPrintable(key);
    EXPECT_EQ(plain.allKeys(), QStringList{LastPath.path()});
}

TEST(ResourceFolder, ProgramFolderFirstThenResourcesTwoLevelsUp)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("install/bin/x"));
    const QString resources = dir.filePath(QStringLiteral("install/Resources"));
    QDir().mkpath(program);
    QDir().mkpath(resources + QStringLiteral("/Sample Files"));
    auto touch = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    touch(program + QStringLiteral("/both.ttf"));
    touch(resources + QStringLiteral("/both.ttf"));
    touch(resources + QStringLiteral("/only-up.sf2"));

    const QString programFolder = program + QLatin1Char('/');
    EXPECT_EQ(resourceFilePathFrom(program, QStringLiteral("both.ttf")), programFolder + QStringLiteral("both.ttf"));
    const QString up = resourceFilePathFrom(program, QStringLiteral("only-up.sf2"));
    EXPECT_EQ(up, programFolder + QStringLiteral("../../Resources/only-up.sf2"));
    EXPECT_TRUE(QFile::exists(up));
    EXPECT_EQ(resourceFilePathFrom(program, QStringLiteral("Sample Files/")),
              programFolder + QStringLiteral("../../Resources/Sample Files/"));
    EXPECT_EQ(resourceFilePathFrom(program, QStringLiteral("missing.ogg")), programFolder + QStringLiteral("missing.ogg"));
    EXPECT_TRUE(resourceFilePath(QStringLiteral("x")).endsWith(QStringLiteral("/x")));
    EXPECT_EQ(resourceFilePathW(L"x"), resourceFilePath(QStringLiteral("x")).toStdWString());
}
