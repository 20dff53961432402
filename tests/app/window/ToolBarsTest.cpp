// Toolbars built from the toolbar layout on a real main window: separators never doubled, empty
// rows skipped, the profile selector at the end of its row, no toolbars in full screen, the
// frequency-scale boxes, controls replaced on every rebuild, and icon sizes that follow the
// option and the screen's DPI.
#include "../core/AppTestSupport.h"

#include "app/window/ToolbarControls.h"
#include "app/window/WindowToolBars.h"

#include "Engine/engine/AppEngineImplementation.h"
#include "dialogs/scale/ScaleWidgetController.h"
#include "foundation/ScreenScale.h"
#include "options/LinLogConverter.h"
#include "options/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options/ToolbarTable.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/LevelMeterSlider.h"
#include "widgets/NumericEdit.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QWidgetAction>
#include <QWindow>

namespace ToolBarsTestDetail {

int id(const wchar_t* identifier)
{
    return commandIndexOf(identifier);
}

ToolbarTable::Row row(std::initializer_list<int> items)
{
    ToolbarTable::Row r;
    for (int item : items)
        r.emplace_back(item);
    return r;
}

// Screens report this DPI while it lives.
struct ScreenDpi
{
    explicit ScreenDpi(double dpi)
    {
        ScreenScale::setMetricsSource([dpi]() { return std::optional<ScreenMetrics>(ScreenMetrics{dpi, dpi, 1.0}); });
        ScreenScale::invalidate();
    }
    ~ScreenDpi()
    {
        ScreenScale::setMetricsSource({});
        ScreenScale::invalidate();
    }
};

class ToolBarsFixture : public AppTest::WindowFixture
{
protected:
    void SetUp() override
    {
        saved = ToolbarTable::instance().rows;
        WindowFixture::SetUp();
        builder = window->toolBarBuilder();
        ASSERT_NE(builder, nullptr);
    }
    void TearDown() override
    {
        WindowFixture::TearDown();
        ToolbarTable::instance().rows = saved;
    }
    void build(std::vector<ToolbarTable::Row> rows)
    {
        ToolbarTable::instance().rows = std::move(rows);
        window->createToolBars();
        // What the last build left is deleted from the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QList<QToolBar*> toolbars() const
    {
        QList<QToolBar*> list;
        for (const QPointer<QToolBar>& t : builder->toolBars())
            list.append(t.data());
        return list;
    }
    // Kinds of a toolbar's items: S separator, A action, W widget.
    static QString kinds(QToolBar* toolbar)
    {
        QString text;
        for (QAction* action : toolbar->actions())
            text += action->isSeparator() ? QLatin1Char('S') : toolbar->widgetForAction(action) && qobject_cast<QWidgetAction*>(action) ? QLatin1Char('W') : QLatin1Char('A');
        return text;
    }

    std::vector<ToolbarTable::Row> saved;
    WindowToolBars* builder = nullptr;
};

} // namespace ToolBarsTestDetail

using ToolBarsTestDetail::id;
using ToolBarsTestDetail::row;
using ToolBarsTestDetail::ScreenDpi;
using ToolBars = ToolBarsTestDetail::ToolBarsFixture;

TEST_F(ToolBars, SeparatorsAreNeverDoubledAndASpacerClearsTheRun)
{
    const int open = id(L"ID_FILE_OPEN");
    const int save = id(L"ID_FILE_SAVE");
    struct Case
    {
        ToolbarTable::Row items;
        QString kinds;
    };
    const Case cases[] = {
        {row({CommandSeparator, CommandSeparator, CommandSeparator}), QStringLiteral("S")},
        {row({open, CommandSeparator, MainWindowBase::RecentFileCommand, CommandCount, CommandSeparator, save}),
         QStringLiteral("ASA")},
        {row({CommandSpacer, CommandSeparator, save}), QStringLiteral("WSA")},
        {row({open, CommandSeparator, CommandSpacer, CommandSeparator}), QStringLiteral("ASWS")},
    };
    for (const Case& c : cases) {
        build({c.items});
        ASSERT_EQ(toolbars().size(), 1);
        EXPECT_EQ(kinds(toolbars()[0]), c.kinds);
    }
}

TEST_F(ToolBars, ButtonsWithADropDownGetTheirOwnStyle)
{
    const int spectrum = id(L"ID_TOOLBAR_ANALYZER_SPECTRUM");
    const int open = id(L"ID_FILE_OPEN");
    build({row({spectrum, open})});
    ASSERT_EQ(toolbars().size(), 1);
    QToolBar* toolbar = toolbars()[0];
    QWidget* dropDown = toolbar->widgetForAction(window->actionById(spectrum));
    QWidget* plain = toolbar->widgetForAction(window->actionById(open));
    ASSERT_NE(dropDown, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(qobject_cast<ToolbuttonProxyStyle*>(dropDown->style()), nullptr);
    EXPECT_EQ(qobject_cast<ToolbuttonProxyStyle*>(plain->style()), nullptr);
}

TEST_F(ToolBars, EmptyRowsMakeNoToolbarNoBreakAndNoNumber)
{
    const int open = id(L"ID_FILE_OPEN");
    build({row({}), row({open}), row({}), row({open, CommandSeparator})});
    const QList<QToolBar*> built = toolbars();
    ASSERT_EQ(built.size(), 2);
    EXPECT_EQ(built[0]->objectName(), QStringLiteral("ToolBar0"));
    EXPECT_EQ(built[0]->windowTitle(), QStringLiteral("ToolBar0"));
    EXPECT_EQ(built[1]->objectName(), QStringLiteral("ToolBar1"));
    EXPECT_EQ(window->toolBarArea(built[0]), Qt::TopToolBarArea);
    EXPECT_TRUE(window->toolBarBreak(built[1]));
    EXPECT_EQ(window->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly).size(), 2);

    // A rebuild throws the old toolbars away.
    QPointer<QToolBar> old = built[0];
    build({row({open})});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    ASSERT_EQ(toolbars().size(), 1);
    EXPECT_EQ(toolbars()[0]->objectName(), QStringLiteral("ToolBar0"));
}

TEST_F(ToolBars, TheProfileSelectorEndsItsRowWithoutTheSeparatorsBeforeIt)
{
    build({row({id(L"ID_FILE_OPEN"), CommandSeparator, CommandSeparator, id(L"ID_TOOLS_SELECTPROFILE")})});
    ASSERT_EQ(toolbars().size(), 1);
    QToolBar* toolbar = toolbars()[0];
    EXPECT_EQ(kinds(toolbar), QStringLiteral("AWW"));
    ASSERT_NE(builder->profileCombo, nullptr);
    EXPECT_EQ(toolbar->widgetForAction(toolbar->actions().last()), builder->profileCombo.data());
    EXPECT_EQ(builder->profileCombo->toolTip(), QStringLiteral("Select Profile"));
    EXPECT_EQ(builder->profileCombo->maxVisibleItems(), 30);
    EXPECT_EQ(builder->profileSpacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

TEST_F(ToolBars, FullScreenHasNoToolbarsAndDropsTheControls)
{
    build({row({id(L"ID_FILE_OPEN"), id(L"IDC_INPUTVOLUME")})});
    ASSERT_EQ(toolbars().size(), 1);
    QPointer<LevelMeterSlider> input = window->toolbarControls()->inputVolumeSlider;
    ASSERT_FALSE(input.isNull());
    engine->options().windowLayout.fullScreen = true;
    build({row({id(L"ID_FILE_OPEN"), id(L"IDC_INPUTVOLUME")})});
    EXPECT_TRUE(toolbars().isEmpty());
    EXPECT_TRUE(window->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly).isEmpty());
    EXPECT_TRUE(input.isNull());
    engine->options().windowLayout.fullScreen = false;
}

TEST_F(ToolBars, ControlsAreBuiltForTheirItemsAndReplacedOnARebuild)
{
    build({row({id(L"IDC_INPUTVOLUME"), id(L"IDC_MASTERVOLUME"), id(L"IDC_DYNRANGETOP"), id(L"IDC_OUTPUTZOOM"),
                id(L"ID_CHANNEL_DISPLAY")})});
    ToolbarControls* controls = window->toolbarControls();
    ASSERT_FALSE(controls->masterVolumeSlider.isNull());
    ASSERT_FALSE(controls->colorMapTopSlider.isNull());
    ASSERT_FALSE(controls->channelDisplayCombo.isNull());
    EXPECT_EQ(controls->colorMapTopSlider->maximum(), 50);
    EXPECT_EQ(controls->outputZoomSlider->minimum(), 5);
    EXPECT_EQ(controls->outputZoomSlider->maximum(), 200);
    // The colour-map sliders start at the options' values.
    EXPECT_EQ(controls->colorMapTopSlider->value(), int(-engine->options().analyzerData.colorMapTop));
    EXPECT_EQ(controls->channelDisplayCombo->toolTip(), QStringLiteral("Displayed Channel Format"));

    // The volume sliders take their ranges from the refresh that follows the build.
    engine->setPlaybackVolume(0.5f);
    QCoreApplication::processEvents();
    EXPECT_EQ(controls->masterVolumeSlider->maximum(), 500);
    EXPECT_EQ(controls->masterVolumeSlider->value(), 250);

    QPointer<OutputVolumeSlider> first = controls->masterVolumeSlider;
    build({row({id(L"IDC_MASTERVOLUME")})});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(controls->masterVolumeSlider.isNull());
    EXPECT_TRUE(controls->colorMapTopSlider.isNull());
}

TEST_F(ToolBars, AllFourFrequencyScaleBoxesGetAControllerOverTheEnginesScale)
{
    build({row({id(L"IDC_NOTE_MIN"), id(L"IDC_NOTE_MAX")}), row({id(L"IDC_SCALE_MIN"), id(L"IDC_SCALE_MAX")})});
    ScaleWidgetController* controller = window->toolbarControls()->scaleController;
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->converter(), &engine->implementation()->linLogConverter());
    EXPECT_EQ(controller->parent(), toolbars().last());
    EXPECT_TRUE(builder->noteMinBox->isEnabled());
    EXPECT_TRUE(builder->scaleMaxEdit->isEnabled());
    EXPECT_GT(builder->noteMinBox->count(), 24);
    EXPECT_DOUBLE_EQ(builder->scaleMaxEdit->value(), engine->implementation()->linLogConverter().requiredMax());
}

TEST_F(ToolBars, FrequencyScaleBoxesWithoutTheirControllerStayDisabled)
{
    build({row({id(L"IDC_NOTE_MIN"), id(L"IDC_NOTE_MAX"), id(L"IDC_SCALE_MIN")})});
    ASSERT_FALSE(builder->noteMinBox.isNull());
    ASSERT_FALSE(builder->scaleMinEdit.isNull());
    EXPECT_TRUE(builder->scaleMaxEdit.isNull());
    EXPECT_FALSE(builder->noteMinBox->isEnabled());
    EXPECT_FALSE(builder->noteMaxBox->isEnabled());
    EXPECT_FALSE(builder->scaleMinEdit->isEnabled());
    EXPECT_EQ(window->toolbarControls()->scaleController, nullptr);
}

TEST(ToolbarIconSize, FollowsTheOptionAndTheScreenDensity)
{
    struct Case
    {
        double dpi;
        int option;
        int side;
    };
    const Case cases[] = {{144, 4, 64}, {144, 2, 32}, {96, 0, 11}, {96, 1, 16}, {96, 2, 21},
                          {96, 3, 32}, {96, 4, 42}, {96, 7, 21}};
    for (const Case& c : cases) {
        ScreenDpi dpi(c.dpi);
        EXPECT_EQ(WindowToolBars::toolbarIconSize(c.option), c.side) << c.dpi << " dpi, option " << c.option;
    }
}

TEST_F(ToolBars, IconSizesFollowADpiChangeOfTheWindowsScreen)
{
    build({row({id(L"ID_FILE_OPEN")})});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->firstShowHandled());
    EXPECT_EQ(window->iconSize(), QSize(21, 21));
    QScreen* screen = window->windowHandle()->screen();
    ASSERT_NE(screen, nullptr);

    ScreenDpi dpi(144);
    emit screen->logicalDotsPerInchChanged(144);
    EXPECT_EQ(window->iconSize(), QSize(32, 32));
    ASSERT_EQ(toolbars().size(), 1);
}

TEST(ToolbarItemInfo, DescribesTheControlsWithoutActionAndNothingElse)
{
    QString title;
    QIcon icon;
    EXPECT_TRUE(WindowToolBars::toolbarItemInfo(id(L"IDC_INPUTVOLUME"), title, icon));
    EXPECT_EQ(title, QStringLiteral("Input Volume"));
    EXPECT_TRUE(WindowToolBars::toolbarItemInfo(id(L"ID_TOOLS_SELECTPROFILE"), title, icon));
    EXPECT_EQ(title, QStringLiteral("Profile Selector"));
    EXPECT_TRUE(WindowToolBars::toolbarItemInfo(CommandSpacer, title, icon));
    EXPECT_EQ(title, QStringLiteral("Spacer"));
    EXPECT_TRUE(WindowToolBars::toolbarItemInfo(CommandSeparator, title, icon));
    EXPECT_EQ(title, QStringLiteral("Separator"));

    title = QStringLiteral("untouched");
    EXPECT_FALSE(WindowToolBars::toolbarItemInfo(id(L"ID_FILE_OPEN"), title, icon));
    EXPECT_FALSE(WindowToolBars::toolbarItemInfo(CommandCount, title, icon));
    EXPECT_EQ(title, QStringLiteral("untouched"));
}
