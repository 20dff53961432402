// The settings sheet over a real engine: which page a start id opens, the help topic of each
// page, what closing applies and stores, the reload after an options change (with change
// tracking off, and never nested or during the close), the device pages' notices and the window
// geometry.
#include "fakes/SettingsFixture.h"

#include "dialogs/settings/AnalyzerInputOptionsDialog.h"
#include "dialogs/settings/AnalyzerOutputOptionsDialog.h"
#include "dialogs/settings/AnalyzerViewSettingsParent.h"
#include "dialogs/settings/NavigationOptionsDialog.h"
#include "dialogs/settings/OptionsSelectorWnd.h"
#include "dialogs/settings/OptionsSheet.h"
#include "dialogs/settings/RecordingSettingsParent.h"
#include "widgets/NumericEdit.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>

#include <memory>

namespace OptionsSheetTestDetail {

using SettingsFakes::SettingsFixture;

class Sheet : public SettingsFixture
{
protected:
    std::unique_ptr<OptionsSheet> open(int startPage)
    {
        return std::make_unique<OptionsSheet>(QStringLiteral("Settings"), nullptr, startPage);
    }
    static int current(const OptionsSheet& sheet) { return sheet.pageStack()->currentIndex(); }
};

TEST_F(Sheet, PagesStandInTableOrderWithTheirTitlesAndIcons)
{
    auto sheet = open(0);
    const QVector<OptionsSelectorWnd::Entry>& entries = sheet->selector()->pages();
    const char* const titles[] = {"Recording",          "Playback",           "Analyzer Settings",
                                  "Analyzer View",      "Colormap Editor",    "Frequency Scale",
                                  "Overtone Sliders",   "Fundamental Ranges", "Pointer & Selection",
                                  "Keyboard Shortcuts", "Fonts and Colors",   "Advanced Settings"};
    ASSERT_EQ(entries.size(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(entries[i].title, QString::fromLatin1(titles[i])) << i;
    EXPECT_EQ(entries[8].normalIcon, QStringLiteral(":/res/icohd_navigation_512@2x.png"));
    EXPECT_EQ(entries[8].highlightedIcon, QStringLiteral(":/res/icohd_navigation_512_h@2x.png"));
    EXPECT_EQ(entries[0].normalIcon, QStringLiteral(":/res/icohd_record_opt_512@2x.png"));
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Settings"));
    EXPECT_FALSE(sheet->windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_FALSE(sheet->windowFlags() & Qt::WindowMaximizeButtonHint);
    ASSERT_EQ(sheet->devicePages().size(), 4u) << "the recording, playback, analysis and advanced pages hear of device changes";
    EXPECT_EQ(sheet->devicePages()[0], sheet->page<RecordingSettingsParent>()->deviceOptionsListener())
        << "the recording page hears first";
    EXPECT_TRUE(objects.modelessDialogs().contains(sheet.get()));
    sheet.reset();
    EXPECT_FALSE(objects.modelessDialogs().contains(nullptr));
}

TEST_F(Sheet, StartIdsChooseThePage)
{
    const struct
    {
        int startPage;
        int remembered;
        int index;
    } cases[] = {
        {0, 4, 4},  // the page shown last
        {0, 12, 0}, // a remembered index the sheet does not have
        {1, 4, 0},  // "Recording"
        {2, 0, 1},  // "Playback"
        {3, 0, 2},  // "Analyzer Settings"
        {4, 2, 3},  // "Analyzer View"
        {5, 0, 4},  // "Colormap Editor"
        {6, 0, 5},  // "Frequency Scale"
        {7, 0, 6},  // "Overtone Sliders"
        {10, 0, 7}, // "Fundamental Ranges"
        {13, 0, 8}, // "Pointer & Selection"
        {14, 0, 3}, // the analysis-view page, on its vibrato tab
        {8, 0, 9},   // "Keyboard Shortcuts"
        {9, 0, 10},  // "Fonts and Colors"
        {11, 0, 11}, // "Advanced Settings"
        {12, 2, 11}, // the vowel-chart options of the advanced page
        {99, 2, 0}, // an unknown id
    };
    for (const auto& c : cases) {
        options().lastOptionsPage = c.remembered;
        auto sheet = open(c.startPage);
        EXPECT_EQ(current(*sheet), c.index) << c.startPage;
        EXPECT_EQ(sheet->selector()->currentRow(), c.index) << c.startPage;
    }
}

TEST_F(Sheet, TheSelectorSwitchesPagesAndHelpOpensTheCurrentPagesTopic)
{
    auto sheet = open(3);
    auto* help = sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help);
    ASSERT_NE(help, nullptr);
    const char* const topics[] = {"main_recording_settings.html", "main_playback_settings.html",
                                  "main_analyzer_settings.html",  "main_analyzer_output.html",
                                  "main_colormap_editor.html",    "main_scale_settings.html",
                                  "main_note_sliders.html",       "main_ambitus.html",
                                  "main_navigation.html",         "main_keyboard_shortcuts.html",
                                  "main_fonts_and_colors.html",   "main_advanced_settings.html"};
    for (int row = 0; row < 10; ++row) {
        sheet->selector()->setCurrentRow(row);
        EXPECT_EQ(current(*sheet), row);
        help->click();
        ASSERT_EQ(host.helpPages.size(), row + 1);
        EXPECT_EQ(host.helpPages.back(), QString::fromLatin1(topics[row]));
    }
}

TEST_F(Sheet, ClosingAppliesEveryPageAndStoresPageAndGeometry)
{
    auto sheet = open(13);
    auto* navigation = sheet->page<NavigationOptionsDialog>();
    ASSERT_NE(navigation, nullptr);
    ASSERT_FALSE(options().syncLTASwithSelection);
    navigation->m_syncLTASwithSelection->click(); // 100 ms before the close
    EXPECT_FALSE(options().syncLTASwithSelection) << "the timer has not run yet";
    EXPECT_TRUE(sheet->close());
    EXPECT_TRUE(options().syncLTASwithSelection) << "the close applied it";
    EXPECT_TRUE(QSettings().contains(QStringLiteral("optionsDialog/geometry")));
    sheet->selector()->setCurrentRow(1);
    sheet.reset();
    EXPECT_EQ(options().lastOptionsPage, 1);
    EXPECT_EQ(host.settingsSaves, 1) << "the user's settings are written when the sheet goes";
}

// The analysis page applies first when the sheet closes; its update tells the options listeners.
// That notice must not reload the later pages, whose edits the close has still to apply.
TEST_F(Sheet, ANoticeDuringTheCloseReloadsNothing)
{
    openEmptySession();
    auto sheet = open(3);
    auto* analyzer = sheet->page<AnalyzerInputOptionsDialog>();
    auto* navigation = sheet->page<NavigationOptionsDialog>();
    analyzer->m_preferHarmonicFundamental->click();
    navigation->m_showIntensityCursorLine->click();
    ASSERT_TRUE(options().showIntensityCursor);
    EXPECT_TRUE(sheet->close());
    EXPECT_EQ(options().analyzerData.preferHarmonicFundamental, analyzer->m_preferHarmonicFundamental->isChecked());
    EXPECT_FALSE(options().showIntensityCursor) << "the pointer page kept its edit through the analysis page's notice";
}

TEST_F(Sheet, AnOptionsNoticeReloadsThePagesWithoutMarkingThemModified)
{
    auto sheet = open(3);
    auto* analyzer = sheet->page<AnalyzerInputOptionsDialog>();
    auto* navigation = sheet->page<NavigationOptionsDialog>();
    options().analyzerData.lowestFrequency = 80;
    options().enableHoverCursor = true;
    options().notifyOptionsChanged(nullptr);
    EXPECT_DOUBLE_EQ(analyzer->m_lowestFrequency->value(), 80);
    EXPECT_TRUE(navigation->m_showCrosshair->isChecked());
    EXPECT_FALSE(analyzer->isModified());
    EXPECT_FALSE(analyzer->applyTimer.isActive());
    EXPECT_TRUE(analyzer->changeTracking()) << "tracking is on again afterwards";
    analyzer->m_preferHarmonicFundamental->click();
    EXPECT_TRUE(analyzer->isModified());
}

// A notice raised while the pages reload (here by the analysis page as it refills a combo) must
// not start a second reload inside the first: that one would turn change tracking back on before
// the first is done, and the rest of the reload would count as the user's edits.
TEST_F(Sheet, ANoticeDuringTheReloadStartsNoNestedReload)
{
    auto sheet = open(3);
    auto* analyzer = sheet->page<AnalyzerInputOptionsDialog>();
    bool raised = false;
    QObject::connect(analyzer->m_pitchResolutionCombo->model(), &QAbstractItemModel::rowsInserted, sheet.get(), [&] {
        if (raised)
            return;
        raised = true;
        options().notifyOptionsChanged(nullptr);
    });
    options().analyzerData.highestFrequency = 1000;
    sheet->onOptionsChanged();
    ASSERT_TRUE(raised);
    EXPECT_DOUBLE_EQ(analyzer->m_highestFrequency->value(), 1000);
    EXPECT_FALSE(analyzer->isModified());
    EXPECT_FALSE(analyzer->applyTimer.isActive());
}

TEST_F(Sheet, DeviceNoticesReachTheDevicePagesButTheSender)
{
    auto sheet = open(3);
    auto* analyzer = sheet->page<AnalyzerInputOptionsDialog>();
    EXPECT_EQ(analyzer->m_samplingRate->text(), QStringLiteral("44100"));
    engine->deviceOptions().setInputSamplingRate(48000);
    sheet->notifyDeviceOptionsChanged(analyzer);
    EXPECT_EQ(analyzer->m_samplingRate->text(), QStringLiteral("44100")) << "the sender is not told";
    sheet->notifyDeviceOptionsChanged(nullptr);
    EXPECT_EQ(analyzer->m_samplingRate->text(), QStringLiteral("48000"));

    sheet->applyDeviceOptions(false, dir.filePath(QStringLiteral("recordings/")).toStdWString().c_str());
    EXPECT_TRUE(engine->isWaiting()) << "the engine stays in its state";
}

TEST_F(Sheet, ReopensWhereItWasAtItsMinimumSize)
{
    QPoint where;
    {
        auto sheet = open(3);
        sheet->show();
        sheet->resize(sheet->minimumSize() + QSize(200, 150));
        sheet->move(140, 90);
        where = sheet->pos();
        EXPECT_TRUE(sheet->close());
    }
    auto sheet = open(0);
    sheet->show();
    EXPECT_EQ(sheet->size(), sheet->minimumSize());
    EXPECT_EQ(sheet->pos(), where);
}

} // namespace OptionsSheetTestDetail
