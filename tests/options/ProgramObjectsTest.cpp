// The process-wide objects and constant tables.
#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/ProgramObjects.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>


TEST(ProgramConstants, TablesHoldTheirEntries)
{
    EXPECT_STREQ(Options::audioFileExtensions[1], L"flac");
    EXPECT_STREQ(ProgramConstants::spreadsheetErrorMessages[0], "No error");
    EXPECT_STREQ(ProgramConstants::spreadsheetErrorMessages[10], "Worksheet name contains '[]:*?/\\'.");
    EXPECT_STREQ(ProgramConstants::spreadsheetErrorMessages[16], "Worksheet row or column out of range.");
    EXPECT_STREQ(ProgramConstants::spreadsheetErrorMessages[18], "Could not read image dimensions or DPI.");
    EXPECT_EQ(ProgramConstants::spreadsheetErrorMessage(18), "Could not read image dimensions or DPI.");
    // Codes beyond the table still get a message that names them.
    for (int code : {-1, 19, 1000})
        EXPECT_NE(ProgramConstants::spreadsheetErrorMessage(code).find(std::to_string(code)), std::string::npos) << code;
}

TEST(ProgramConstants, SpreadsheetExtensionIsDotAndSuffix)
{
    EXPECT_EQ(ProgramConstants::spreadsheetExtension(), std::wstring(L".") + ProgramConstants::spreadsheetSuffix);
    EXPECT_EQ(ProgramConstants::spreadsheetExtensionQt(), QStringLiteral(".xlsx"));
    EXPECT_EQ(ProgramConstants::spreadsheetSuffixQt(), QStringLiteral("xlsx"));
}

TEST(ProgramConstants, SecondBackendPrefixesByHostInterface)
{
    const auto& prefixes = ProgramConstants::secondBackendPrefixes();
    EXPECT_EQ(prefixes.at(7), L"");
    EXPECT_EQ(prefixes.at(6), L"ASIO: ");
    EXPECT_EQ(prefixes.at(1), L"");
    EXPECT_EQ(ProgramConstants::secondBackendProbedInterfaces[0], 7);
    EXPECT_EQ(ProgramConstants::secondBackendProbedInterfaces[1], 6);
}

TEST(ProgramConstants, FactorsAndToolDescription)
{
    EXPECT_NEAR(ProgramConstants::decibelFactor(), 4.342944758723105, 1e-12);
    // A power ratio of 10 is 10 dB.
    EXPECT_NEAR(ProgramConstants::decibelFactor() * std::log(10.0), 10.0, 1e-6);
    EXPECT_DOUBLE_EQ(ProgramConstants::nanosecondFactor * 1.5e9, 1.5);
    const ProgramConstants::ExternalToolInfo& tool = ProgramConstants::videoDownloaderTool();
    EXPECT_EQ(tool.projectKey, QStringLiteral("YTDLP"));
    EXPECT_TRUE(tool.windowsAsset.match(QStringLiteral("yt-dlp.exe")).hasMatch());
    EXPECT_FALSE(tool.windowsAsset.match(QStringLiteral("yt-dlp.exe.sig")).hasMatch());
    EXPECT_TRUE(tool.macAsset.match(QStringLiteral("yt-dlp_macos")).hasMatch());
}

TEST(ProgramObjects, ConstructsWithFactoryVoiceRangesAndGoesCleanly)
{
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(ProgramObjects::instance(), nullptr);
        {
            ProgramObjects objects;
            EXPECT_EQ(ProgramObjects::instance(), &objects);
            ASSERT_EQ(objects.voiceRanges.ranges.size(), 5u);
            EXPECT_EQ(objects.voiceRanges.ranges.front().name, L"Bass");
            EXPECT_EQ(objects.analyzerProfiles.defaultName, L"Standard");
            EXPECT_TRUE(objects.executablePath.isEmpty());
            EXPECT_TRUE(QFile::exists(ProgramObjects::defaultSettingsPath()));
            ASSERT_TRUE(objects.loadDefaultSettings());
        }
        EXPECT_EQ(ProgramObjects::instance(), nullptr);
    }
}

TEST(ProgramObjects, ModelessDialogsMoveToTheEndWhenRegisteredAgain)
{
    ProgramObjects objects;
    QObject a, b, c;
    objects.registerModelessDialog(&a);
    objects.registerModelessDialog(&b);
    objects.registerModelessDialog(&c);
    objects.registerModelessDialog(&a);
    EXPECT_EQ(objects.modelessDialogs(), (QList<QObject*>{&b, &c, &a}));
    objects.unregisterModelessDialog(&c);
    EXPECT_EQ(objects.modelessDialogs(), (QList<QObject*>{&b, &a}));
    {
        QObject gone;
        objects.registerModelessDialog(&gone);
    }
    EXPECT_EQ(objects.modelessDialogs(), (QList<QObject*>{&b, &a}));
    objects.raiseModelessDialogs();  // plain objects have no "raise": nothing happens
}

// A second set of program objects (a tool window's, a test's) that goes leaves the embedded
// resources to the first, and to the icons and pictures read after both have gone.
TEST(ProgramObjects, ASetThatGoesLeavesTheResourceTreesToTheOthers)
{
    const QString strip = QStringLiteral(":/res/hiresMainframe@2x.png");
    const QString defaults = QStringLiteral(":/res/DefaultSettings.hx");
    {
        ProgramObjects first;
        { ProgramObjects second; }
        EXPECT_TRUE(QFile::exists(strip));
        EXPECT_TRUE(QFile::exists(defaults));
    }
    EXPECT_TRUE(QFile::exists(strip));
    QFile file(defaults);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_GT(file.size(), 0);
}
