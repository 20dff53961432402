// The advanced-settings list and its page over a real engine: what an apply writes (only edited
// entries, ordered frequency pairs, minutes as seconds), its side effects and the restart notice,
// the cache-folder commands with the size measured on the pool, and the page's life cycle.
#include "fakes/SettingsFixture.h"

#include "dialogs/settings/CustomizeOtherDialog.h"
#include "dialogs/settings/CustomizeOtherOptionsCtrl.h"
#include "dialogs/settings/OptionsSheet.h"
#include "engine/store/database/CacheFileStore.h"
#include "foundation/Log.h"
#include "options/ExpansionState.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QThreadPool>
#include <QTreeWidget>

namespace CustomizeOtherTestDetail {

using SettingsFakes::SettingsFixture;

class Notices : public SettingsFakes::Answers
{
public:
    void information(QWidget*, const QString& title, const QString& text) override { shown << title + QLatin1Char('|') + text; }
    QStringList shown;
};

class RecordingClient : public CustomizeUIPropertyCtrl::Client
{
public:
    void OnPropertyChanged(QtProperty* property, const QVariant&) override { changed << property; }
    QList<QtProperty*> changed;
};

class AdvancedList : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // A cache folder of this test's own: clearing it must touch nobody else's files.
        engine->cacheFiles().setBaseFolder(dir.filePath(QStringLiteral("cachebase")));
        setPrompter(&notices);
        list = std::make_unique<CustomizeOtherOptionsCtrl>();
        list->setClient(&client);
    }
    void TearDown() override
    {
        list.reset();
        // Measurements still running must not outlive the engine.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        SettingsFixture::TearDown();
    }
    QtVariantProperty* entry(const char* name)
    {
        QtVariantProperty* p = list->entry(QString::fromUtf8(name));
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
    // Waits for the pool's measurements and delivers their queued results.
    static void settleMeasurements()
    {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    Notices notices;
    RecordingClient client;
    std::unique_ptr<CustomizeOtherOptionsCtrl> list;
};

} // namespace CustomizeOtherTestDetail

using namespace CustomizeOtherTestDetail;

TEST_F(AdvancedList, AFillReportsNothingAndShowsTheStoredValues)
{
    options().initialTimeRangeSeconds = 0;
    options().fixedTimelineRangeSeconds = 150.0;
    options().mp3PresetMode = 9;
    list->fillFromSettings();
    EXPECT_TRUE(client.changed.isEmpty());
    EXPECT_EQ(entry("Initial Time Range (in seconds)")->value().toInt(), 1) << "clamped into 1..60";
    EXPECT_DOUBLE_EQ(entry("Fixed Timeline Range (in minutes)")->value().toDouble(), 2.5);
    EXPECT_EQ(entry("MP3 Compression Quality")->value().toInt(), 2) << "an unknown preset shows Standard";
    EXPECT_EQ(list->topLevelItems().size(), 14);
    EXPECT_EQ(list->entry(QStringLiteral("Enable DirectSound input")), nullptr);
    EXPECT_EQ(list->entry(QStringLiteral("Enable Loopback recording")), nullptr);
}

TEST_F(AdvancedList, ApplyWritesEditedEntriesOnlyWithPairsOrderedAndMinutesAsSeconds)
{
    list->fillFromSettings();
    entry("fR1 Min (Hz)")->setValue(900);
    entry("fR1 Max (Hz)")->setValue(200);
    entry("Fixed Timeline Range (in minutes)")->setValue(1.5);
    entry("Show Timeline Amplitude Scale")->setValue(!options().windowLayout.isVisible(Options::WindowLayout::TimelineAmplitudeScaleBit));
    const bool amplitudeShown = entry("Show Timeline Amplitude Scale")->value().toBool();
    EXPECT_EQ(client.changed.size(), 4);
    // Changed elsewhere after the fill and not edited here: an apply must not revert it.
    const bool reopen = !options().reopenLastSession;
    options().reopenLastSession = reopen;
    const double f2Max = options().vowelChartF2Max;

    list->applyToSettings();
    EXPECT_DOUBLE_EQ(options().vowelChartF1Min, 200.0);
    EXPECT_DOUBLE_EQ(options().vowelChartF1Max, 900.0);
    EXPECT_DOUBLE_EQ(options().vowelChartF2Max, f2Max);
    EXPECT_DOUBLE_EQ(options().fixedTimelineRangeSeconds, 90.0);
    EXPECT_EQ(options().windowLayout.isVisible(Options::WindowLayout::TimelineAmplitudeScaleBit), amplitudeShown);
    EXPECT_EQ(options().reopenLastSession, reopen);
    EXPECT_TRUE(notices.shown.isEmpty());
    EXPECT_EQ(host.toolbarRebuilds, 0);
}

TEST_F(AdvancedList, SideEffectsFollowTheirEntries)
{
    list->fillFromSettings();
    const int iconSize = options().toolbarIconSize;
    entry("Toolbar Icon Size")->setValue((iconSize + 1) % 5);
    entry("Statistics Panel updates/second")->setValue(options().analysisViewUpdatesPerSecond == 5 ? 6 : 5);
    entry("Show context menu titles")->setValue(!options().showContextMenuTitles);
    entry("Logging Level")->setValue(5);
    entry("Language")->setValue(4); // the fifth of 0, 1, 6, 5, 2: German
    const bool asio = engine->deviceOptions().asioEnabled();
    entry("Enable ASIO driver")->setValue(!asio);
    entry("Recording Latency (ms)")->setValue(123);

    list->applyToSettings();
    EXPECT_EQ(options().toolbarIconSize, (iconSize + 1) % 5);
    EXPECT_EQ(host.toolbarRebuilds, 1);
    EXPECT_EQ(host.rateApplications, 1);
    EXPECT_EQ(host.menuRebuilds, 1);
    EXPECT_EQ(Logger::instance().level(), 5);
    EXPECT_EQ(host.language, LanguageKind::German);
    EXPECT_EQ(host.languageSwitches, 1);
    EXPECT_EQ(engine->deviceOptions().asioEnabled(), !asio);
    EXPECT_EQ(engine->deviceOptions().inputLatencyMs(), 123);
    EXPECT_TRUE(notices.shown.isEmpty()) << "a language switch asks for no restart";

    // A second apply without edits does nothing again.
    list->applyToSettings();
    EXPECT_EQ(host.toolbarRebuilds, 1);
    EXPECT_EQ(host.languageSwitches, 1);
}

TEST_F(AdvancedList, GraphicsChangesAskForOneRestart)
{
    QSettings().setValue(QStringLiteral("MSAA-Samples"), 16);
    list->fillFromSettings();
    EXPECT_EQ(entry("MSAA Samples")->value().toInt(), 5);
    entry("MSAA Samples")->setValue(3);
    entry("Use graphics compatibility mode")->setValue(true);
    list->applyToSettings();
    EXPECT_EQ(QSettings().value(QStringLiteral("MSAA-Samples")).toInt(), 4);
    EXPECT_TRUE(QSettings().value(QStringLiteral("useANGLE")).toBool());
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown[0],
              QStringLiteral("Quorindel|Please restart the application for this change to take effect."));
}

TEST_F(AdvancedList, ClearingTheCacheRelabelsTheEntryAndResetsItWithoutAnEdit)
{
    const QString folder = engine->cacheFiles().cacheFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(QDir(folder).filePath(QStringLiteral("cached.raw")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3 * 1024, 'x'));
    file.close();

    list->fillFromSettings();
    settleMeasurements();
    EXPECT_EQ(list->cacheEntry()->propertyName(), QStringLiteral("Cache Folder (3KB)"));

    list->cacheEntry()->setValue(1);
    EXPECT_FALSE(QFile::exists(file.fileName()));
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown[0], QStringLiteral("Quorindel|Cache folder was emptied (some files that are in use may remain)."));
    settleMeasurements();
    EXPECT_EQ(list->cacheEntry()->propertyName(), QStringLiteral("Cache Folder (empty)"));
    EXPECT_EQ(list->cacheEntry()->value().toInt(), 1);
    SettingsFakes::fire(*list->cacheResetTimer());
    EXPECT_EQ(list->cacheEntry()->value().toInt(), 0);
    EXPECT_EQ(host.shownFolders.size(), 0);

    // "Show in File Manager" shows the folder itself.
    list->cacheEntry()->setValue(2);
    ASSERT_EQ(host.shownFolders.size(), 1);
    EXPECT_EQ(host.shownFolders[0], folder);
    SettingsFakes::fire(*list->cacheResetTimer());
    EXPECT_TRUE(client.changed.isEmpty()) << "cache commands are no edits";
    EXPECT_FALSE(list->isEdited(list->cacheEntry()));
}

TEST_F(AdvancedList, AListDestroyedWhileMeasuringIsLeftAlone)
{
    const QString folder = engine->cacheFiles().cacheFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < 200; ++i) {
        QFile f(QDir(folder).filePath(QStringLiteral("f%1").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    list->fillFromSettings();
    CustomizeOtherOptionsCtrl survivor;
    survivor.fillFromSettings();
    list.reset();
    settleMeasurements();
    EXPECT_EQ(survivor.cacheEntry()->propertyName(), QStringLiteral("Cache Folder (200B)"));
}

TEST_F(AdvancedList, ExternalValuesAreReadAgainAndReportedOnlyWhenTheyChange)
{
    list->fillFromSettings();
    list->refreshExternalValues();
    EXPECT_TRUE(client.changed.isEmpty());
    options().toolbarIconSize = (options().toolbarIconSize + 2) % 5;
    engine->deviceOptions().setAsioEnabled(!engine->deviceOptions().asioEnabled());
    list->refreshExternalValues();
    EXPECT_EQ(entry("Toolbar Icon Size")->value().toInt(), options().toolbarIconSize);
    EXPECT_EQ(entry("Enable ASIO driver")->value().toBool(), engine->deviceOptions().asioEnabled());
    EXPECT_EQ(client.changed.size(), 2);
}

// The page: edits mark it modified, an apply requests the engine update and remembers the open
// groups, a reload with tracking off marks nothing, and the vowel-chart request scrolls later.
TEST_F(AdvancedList, ThePageAppliesRemembersItsGroupsAndScrollsToTheVowelChart)
{
    CustomizeOtherDialog page(nullptr);
    page.setChangeTracking(true);
    EXPECT_FALSE(page.isModified());
    QtBrowserItem* system = page.m_propertyControl->topLevelItems().first();
    EXPECT_TRUE(page.m_propertyControl->isExpanded(system)) << "groups open by default";
    page.m_propertyControl->setExpanded(system, false);

    // Closing without an edit writes nothing but stores the open groups.
    page.OnOK();
    EXPECT_EQ(options().expansionState().node(L"Other").valueAt(0), 0);

    page.m_propertyControl->entry(QStringLiteral("Initial Time Range (in seconds)"))->setValue(17);
    EXPECT_TRUE(page.isModified());
    EXPECT_TRUE(page.applyTimer.isActive());
    SettingsFakes::fire(page.applyTimer);
    EXPECT_EQ(options().initialTimeRangeSeconds, 17);
    EXPECT_FALSE(page.isModified());

    page.setChangeTracking(false);
    options().toolbarsFloatable = !options().toolbarsFloatable;
    page.updateFromSettings();
    page.setChangeTracking(true);
    EXPECT_EQ(page.m_propertyControl->entry(QStringLiteral("Toolbars are floatable"))->value().toBool(),
              options().toolbarsFloatable);
    EXPECT_FALSE(page.isModified());

    page.scrollToVowelChartOptions();
    EXPECT_EQ(page.m_propertyControl->currentItem(), nullptr) << "not while the sheet is being built";
    QCoreApplication::processEvents();
    ASSERT_NE(page.m_propertyControl->currentItem(), nullptr);
    EXPECT_EQ(page.m_propertyControl->currentItem()->property(), page.m_propertyControl->vowelChartGroup());
}
