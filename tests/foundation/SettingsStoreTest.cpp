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
