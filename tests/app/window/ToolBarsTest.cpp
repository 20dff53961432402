// Toolbars built from the toolbar layout on a real main window: separators never doubled, empty
// rows skipped, the profile selector at the end of its row, no toolbars in full screen, the
// frequency-scale boxes, controls replaced on every rebuild, and icon sizes that follow the
// option and the screen's DPI, and the drawing window's pixel ratio after a screen change.
#include "../core/AppTestSupport.h"

#include "app/window/ToolbarControls.h"
#include "app/window/WindowToolBars.h"

#include "engine/control/commands/CommandHistory.h"
#include "engine/control/commands/SessionEditor.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/EngineInternals.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "dialogs/scale/ScaleWidgetController.h"
#include "foundation/ScreenScale.h"
#include "options/LinLogConverter.h"
#include "render/MultiOpenGLMdiParentWindow.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options/SliderData.h"
#include "options/ToolbarTable.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/LevelMeterSlider.h"
#include "widgets/IconTiles.h"
#include "widgets/NumericEdit.h"
#include "widgets/UndoRedoMenu.h"

#include <QAction>
#include <QImage>
#include <QApplication>
#include <QScreen>
#include <QListWidget>
#include <algorithm>
#include <functional>
#include <QTest>
#include <QToolButton>
#include <QToolBar>
#include <QWidgetAction>
#include <QWindow>

namespace ToolBarsTestDetail {

// Builds toolbars on a real main window from rows placed in the shared ToolbarTable and inspects
// the toolbars, controls and menus that result. build() swaps the rows, calls createToolBars() and
// flushes pending deletions, so afterwards the widgets of the previous build are gone. The builder
// and toolbarControls() give access to what was made through guarded pointers, which are null when
// an item is not in the layout or a rebuild has thrown it away. Screen density is faked through
// the metrics source of ScreenScale, which outlasts a single test and therefore has to be cleared
// again. Where controls follow the engine, a test runs updateActions() before it looks.
int id(const wchar_t* identifier)
{
    return commandIndexOf(identifier);
}

// Makes one table row from command ids, in the order given. Separators, spacers and CommandCount
// go in like any other id, and an empty list gives an empty row.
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
        // The lambda keeps its own copy of dpi, as it is called after the constructor has
        // returned.
        ScreenScale::setMetricsSource([dpi]() { return std::optional<ScreenMetrics>(ScreenMetrics{dpi, dpi, 1.0}); });
        // Makes ScreenScale ask the new source; figures taken earlier would otherwise stay in use.
        ScreenScale::invalidate();
    }
    ~ScreenDpi()
    {
        // An empty function takes the fake source away, and the invalidation after it keeps its
        // figures from reaching the next user.
        ScreenScale::setMetricsSource({});
        ScreenScale::invalidate();
    }
};

class ToolBarsFixture : public AppTest::WindowFixture
{
protected:
    void SetUp() override
    {
        // Read before the window is set up and written back after the base class has torn down, so
        // the shared table leaves each test as it came.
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
    // Returns plain pointers that are good until the next build, which deletes the toolbars behind
    // them. A test that needs to see the deletion wraps one in a QPointer.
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
    // In the second row neither the recent-file command nor CommandCount makes an item, so the
    // separators around them meet and count as one: open, separator, save. In the last row the
    // spacer lies between the two separators, so both stay. Separators at either end of a row are
    // kept too.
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
    // A widget without a style of its own returns the application's, so the cast succeeds only for
    // the button that was given the special one.
    EXPECT_NE(qobject_cast<ToolbuttonProxyStyle*>(dropDown->style()), nullptr);
    EXPECT_EQ(qobject_cast<ToolbuttonProxyStyle*>(plain->style()), nullptr);
}

TEST_F(ToolBars, EmptyRowsMakeNoToolbarNoBreakAndNoNumber)
{
    const int open = id(L"ID_FILE_OPEN");
    // Rows 0 and 2 are empty. The two toolbars are numbered 0 and 1 by what was built, not 1 and 3
    // by their place in the table.
    build({row({}), row({open}), row({}), row({open, CommandSeparator})});
    const QList<QToolBar*> built = toolbars();
    ASSERT_EQ(built.size(), 2);
    EXPECT_EQ(built[0]->objectName(), QStringLiteral("ToolBar0"));
    EXPECT_EQ(built[0]->windowTitle(), QStringLiteral("ToolBar0"));
    EXPECT_EQ(built[1]->objectName(), QStringLiteral("ToolBar1"));
    EXPECT_EQ(window->toolBarArea(built[0]), Qt::TopToolBarArea);
    // The break puts the second toolbar on a line of its own below the first.
    EXPECT_TRUE(window->toolBarBreak(built[1]));
    // Asks the window itself, so a toolbar that was made but not recorded by the builder would be
    // noticed.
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
    // One button, then the spacer and the combo, both widgets. Neither of the two separators asked
    // for is left.
    EXPECT_EQ(kinds(toolbar), QStringLiteral("AWW"));
    ASSERT_NE(builder->profileCombo, nullptr);
    EXPECT_EQ(toolbar->widgetForAction(toolbar->actions().last()), builder->profileCombo.data());
    EXPECT_EQ(builder->profileCombo->toolTip(), QStringLiteral("Select Profile"));
    EXPECT_EQ(builder->profileCombo->maxVisibleItems(), 30);
    // An expanding spacer takes up the free width, which pushes the selector to the far end of the
    // toolbar.
    EXPECT_EQ(builder->profileSpacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

TEST_F(ToolBars, TheInputMeterRepaintsForTheEnginesNewLevelsButNotForAHeldOne)
{
    build({row({id(L"IDC_INPUTVOLUME")})});
    QPointer<LevelMeterSlider> input = window->toolbarControls()->inputVolumeSlider;
    ASSERT_FALSE(input.isNull());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Counts the slider's paint events. The filter returns false so that each event still reaches
    // the slider and it paints as usual.
    struct PaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    input->installEventFilter(&counter);
    // The this-> is needed: the new local is already in scope in its own initialiser, so a bare
    // engine there would mean the local and not the fixture's member.
    AppEngineImplementation* engine = EngineInternals::implementationOf(*this->engine);
    ASSERT_NE(engine, nullptr);
    // What the waiting state does with each converted input block.
    auto block = [engine](float amplitude) {
        // Minimum and maximum mirror each other, so 0.5 stands for a block reaching from -0.5 to
        // 0.5. The listeners are told only after push() has stored it.
        engine->levelHistory().blockMin = -amplitude;
        engine->levelHistory().blockMax = amplitude;
        engine->levelHistory().push();
        engine->notifyLevelListeners(0);
    };
    block(0.5f);
    QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 0, 2000);
    // Lets paints that are still on their way arrive before the count is taken as the baseline.
    QTest::qWait(150);
    const int painted = counter.paints;
    // The same level over and over: nothing new to show.
    for (int i = 0; i < 4; ++i) {
        // Notifies without pushing a block, so the levels are those already shown. The wait after
        // each call gives an unwanted repaint the time to turn up.
        engine->notifyLevelListeners(0);
        QTest::qWait(120);
    }
    EXPECT_EQ(counter.paints, painted);
    EXPECT_GT(input->currentLevel(), 0.0f);
    block(0.9f);
    QTRY_VERIFY_WITH_TIMEOUT(counter.paints > painted, 2000);
    // The block of 0.9 is louder than the 0.5 before it, so the peak must have moved up to it.
    EXPECT_FLOAT_EQ(input->currentPeak(), 0.9f);
    input->removeEventFilter(&counter);
}

TEST_F(ToolBars, FullScreenHasNoToolbarsAndDropsTheControls)
{
    build({row({id(L"ID_FILE_OPEN"), id(L"IDC_INPUTVOLUME")})});
    ASSERT_EQ(toolbars().size(), 1);
    QPointer<LevelMeterSlider> input = window->toolbarControls()->inputVolumeSlider;
    ASSERT_FALSE(input.isNull());
    // Only the option is set; the window is not switched to full screen. Building the same row
    // again then shows that the flag alone removes the toolbars.
    engine->options().windowLayout.fullScreen = true;
    build({row({id(L"ID_FILE_OPEN"), id(L"IDC_INPUTVOLUME")})});
    EXPECT_TRUE(toolbars().isEmpty());
    EXPECT_TRUE(window->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly).isEmpty());
    // Not just taken off the toolbar: the slider itself is deleted, which sets the guarded pointer
    // to null.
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
    // The refresh runs from the event loop, so the ranges are not there until events are
    // processed. A volume of 0.5 then lands halfway, at 250 of 500.
    QCoreApplication::processEvents();
    EXPECT_EQ(controls->masterVolumeSlider->maximum(), 500);
    EXPECT_EQ(controls->masterVolumeSlider->value(), 250);

    QPointer<OutputVolumeSlider> first = controls->masterVolumeSlider;
    // Only the master volume is in the new layout. It gets a new slider in place of the first,
    // while the colour-map slider has no successor and its pointer stays null.
    build({row({id(L"IDC_MASTERVOLUME")})});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(controls->masterVolumeSlider.isNull());
    EXPECT_TRUE(controls->colorMapTopSlider.isNull());
}

TEST_F(ToolBars, AllFourFrequencyScaleBoxesGetAControllerOverTheEnginesScale)
{
    // The boxes are spread over two rows, so the set is complete only when the second toolbar is
    // built. The controller belongs to that last toolbar and is deleted with it.
    build({row({id(L"IDC_NOTE_MIN"), id(L"IDC_NOTE_MAX")}), row({id(L"IDC_SCALE_MIN"), id(L"IDC_SCALE_MAX")})});
    ScaleWidgetController* controller = window->toolbarControls()->scaleController;
    ASSERT_NE(controller, nullptr);
    // Compares addresses: the controller must work on the engine's converter itself, not on one of
    // its own.
    EXPECT_EQ(controller->converter(), &engine->linLogConverter());
    EXPECT_EQ(controller->parent(), toolbars().last());
    EXPECT_TRUE(builder->noteMinBox->isEnabled());
    EXPECT_TRUE(builder->scaleMaxEdit->isEnabled());
    EXPECT_GT(builder->noteMinBox->count(), 24);
    EXPECT_DOUBLE_EQ(builder->scaleMaxEdit->value(), engine->linLogConverter().requiredMax());
}

TEST_F(ToolBars, FrequencyScaleBoxesWithoutTheirControllerStayDisabled)
{
    // Only the upper edit box is left out. One missing box is enough to go without the controller,
    // and the three that were built are then disabled.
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
    // Option 2 gives 32 pixels at 144 dpi and 21 at 96, about two thirds, which is the ratio of 96
    // to 144. Option 7 lies beyond the 0 to 4 of the other cases and gets the same 21 as option 2.
    const Case cases[] = {{144, 4, 64}, {144, 2, 32}, {96, 0, 11}, {96, 1, 16}, {96, 2, 21},
                          {96, 3, 32}, {96, 4, 42}, {96, 7, 21}};
    for (const Case& c : cases) {
        // Lives for one pass of the loop, so each case installs its own density and removes it
        // before the next.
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
    // The signal below is emitted only when the window's work on its first show is done, so a size
    // change after it is not that work's late result.
    ASSERT_TRUE(window->firstShowHandled());
    EXPECT_EQ(window->iconSize(), QSize(21, 21));
    QScreen* screen = window->windowHandle()->screen();
    ASSERT_NE(screen, nullptr);

    ScreenDpi dpi(144);
    // The real screen does not change, so the signal is emitted by hand. The new size comes from
    // the ScreenDpi above, which therefore has to be in place first.
    emit screen->logicalDotsPerInchChanged(144);
    EXPECT_EQ(window->iconSize(), QSize(32, 32));
    // Still one toolbar: following the new density must replace the old one, not add another.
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

    // A marker text: when the function returns false it must not have written to the title.
    title = QStringLiteral("untouched");
    EXPECT_FALSE(WindowToolBars::toolbarItemInfo(id(L"ID_FILE_OPEN"), title, icon));
    EXPECT_FALSE(WindowToolBars::toolbarItemInfo(CommandCount, title, icon));
    EXPECT_EQ(title, QStringLiteral("untouched"));
}

TEST_F(ToolBars, UndoAndRedoButtonsListTheActiveRecordingsStepsAndStepThatMany)
{
    build({row({id(L"ID_EDIT_UNDO"), id(L"ID_EDIT_REDO")})});
    ASSERT_FALSE(builder->undoToolAction.isNull());
    ASSERT_FALSE(builder->redoToolAction.isNull());
    ASSERT_FALSE(builder->undoMenu.isNull());
    ASSERT_FALSE(builder->redoMenu.isNull());
    // Own actions, not the menu commands', each with its drop-down and picture.
    EXPECT_NE(builder->undoToolAction.data(), window->actionById(id(L"ID_EDIT_UNDO")));
    EXPECT_EQ(builder->undoToolAction->menu(), builder->undoMenu.data());
    EXPECT_EQ(builder->redoToolAction->menu(), builder->redoMenu.data());
    // The actions' icons decode their strip lazily: compare what they draw.
    auto drawn = [](const QIcon& icon) { return icon.pixmap(QSize(64, 64)).toImage(); };
    // QIcon has no comparison operator, so both icons are rendered at the same size and the images
    // are compared.
    EXPECT_EQ(drawn(builder->undoToolAction->icon()), drawn(iconTile(iconStrip(2), 7)));
    EXPECT_EQ(drawn(builder->redoToolAction->icon()), drawn(iconTile(iconStrip(2), 8)));

    window->updateActions();
    EXPECT_FALSE(builder->undoToolAction->isEnabled()) << "no recording, nothing to undo";
    EXPECT_FALSE(builder->redoToolAction->isEnabled());

    const QString file = dir.filePath(QStringLiteral("steps.wav"));
    ASSERT_TRUE(AppTest::writeWav(file));
    ASSERT_TRUE(window->openFile(file, 0, 0));
    FileSession* session = engine->currentFileSession();
    ASSERT_NE(session, nullptr);
    // Kept from before the edits, to be compared once they have all been undone.
    const std::int64_t frames = session->fileManager()->frameCount();
    // Each pass selects the same range in what is left of the recording and deletes it, which
    // makes one history entry. Three entries leave the menu something to jump over.
    for (int i = 0; i < 3; ++i) {
        session->setSelection(FrameRange(100, 600));
        FileManagerCommands::SessionEditor(session->editingSession()).deleteSelection();
    }
    CommandHistory* history = session->commandHistory();
    ASSERT_EQ(history->current(), 3);

    // The buttons and the lists are compared with the history after an update pass.
    window->updateActions();
    EXPECT_TRUE(builder->undoToolAction->isEnabled());
    EXPECT_FALSE(builder->redoToolAction->isEnabled());
    ASSERT_EQ(builder->undoMenu->list()->count(), 3);
    // The top line of the menu is the front entry of undoNames().
    EXPECT_EQ(builder->undoMenu->list()->item(0)->text(), QString::fromStdWString(history->undoNames().front()));
    EXPECT_EQ(builder->redoMenu->list()->count(), 0);

    // The second entry of the list undoes two steps at once.
    emit builder->undoMenu->doUndoRedo(2);
    EXPECT_EQ(history->current(), 1);
    EXPECT_EQ(builder->undoMenu->list()->count(), 1);
    EXPECT_EQ(builder->redoMenu->list()->count(), 2);
    EXPECT_TRUE(builder->redoToolAction->isEnabled());

    // The button itself steps once.
    builder->redoToolAction->trigger();
    EXPECT_EQ(history->current(), 2);
    builder->undoToolAction->trigger();
    builder->undoToolAction->trigger();
    EXPECT_EQ(history->current(), 0);
    // The length is back where it started, so the deleted audio has returned and not only the
    // history's position.
    EXPECT_EQ(session->fileManager()->frameCount(), frames);
    EXPECT_FALSE(builder->undoToolAction->isEnabled());
    EXPECT_EQ(builder->redoMenu->list()->count(), 3);
}

TEST_F(ToolBars, TheSliderCountEditShowsAndSetsTheFixedSliders)
{
    build({row({id(L"IDC_NUMSLIDERS")})});
    ASSERT_FALSE(builder->numSlidersEdit.isNull());
    NumericEditWidget* edit = builder->numSlidersEdit;
    EXPECT_EQ(edit->toolTip(), QStringLiteral("Number of overtone sliders"));
    SliderData& sliders = engine->defaultSliderData();

    struct Case
    {
        bool temporal;
        int count;
        bool enabled;
    };
    // Sliders fixed on screen keep a count they have; the temporal set and an empty one may change.
    const Case cases[] = {{false, 5, false}, {false, 0, true}, {true, 5, true}};
    for (const Case& c : cases) {
        sliders.setTemporal(c.temporal);
        sliders.numSliders = c.count;
        // The update pass carries both the count and the enabled state over to the edit box.
        window->updateActions();
        EXPECT_EQ(int(edit->value()), c.count);
        EXPECT_EQ(edit->isEnabled(), c.enabled) << "temporal " << c.temporal << ", " << c.count << " sliders";
    }

    // A temporal set in use gives way to the fixed one, which gets the truncated count.
    sliders.setTemporal(true);
    // The edit box reports a double, and a count is whole: 3.7 must become 3, where rounding would
    // give 4.
    emit edit->valueChanged(3.7);
    EXPECT_FALSE(sliders.temporal);
    EXPECT_EQ(sliders.numSliders, 3);
}

TEST_F(ToolBars, ToolbarButtonsShowTheirPictures)
{
    build({row({id(L"ID_FILE_OPEN"), id(L"ID_TOOLS_PLAY"), id(L"ID_EDIT_UNDO")})});
    window->resize(600, 200);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    ASSERT_EQ(toolbars().size(), 1);
    QToolBar* toolbar = toolbars()[0];
    // Undo is taken from the builder because its toolbar button has an action of its own; the
    // other two buttons use the window's command actions.
    const QList<QAction*> actions = {window->actionById(id(L"ID_FILE_OPEN")), window->actionById(id(L"ID_TOOLS_PLAY")),
                                     builder->undoToolAction.data()};
    for (QAction* action : actions) {
        // Disabled buttons draw a faded picture; the full one is looked at here.
        action->setEnabled(true);
        auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
        ASSERT_NE(button, nullptr) << action->objectName().toStdString();
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        // The button drawn with its picture differs clearly from the same button without one.
        const QImage withIcon = button->grab().toImage();
        const QIcon icon = action->icon();
        action->setIcon(QIcon());
        const QImage without = button->grab().toImage();
        // Put back before the first assertion that could end the test, so the action does not lose
        // its picture.
        action->setIcon(icon);
        // The loops read both images at the same position, so a difference in size would take one
        // of them out of range.
        ASSERT_EQ(withIcon.size(), without.size());
        int drawn = 0;
        for (int y = 0; y < withIcon.height(); ++y) {
            for (int x = 0; x < withIcon.width(); ++x) {
                const QRgb a = withIcon.pixel(x, y);
                const QRgb b = without.pixel(x, y);
                // A pixel counts as drawn when its most changed colour channel differs by more
                // than 8 of 255: 100 against 109 counts, 100 against 108 does not. Smaller
                // differences are passed over.
                drawn += std::max({qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))}) > 8;
            }
        }
        // More than one pixel in a hundred has to differ. For a button of 32 by 32 that is 1024 /
        // 100 = 10, so at least 11.
        EXPECT_GT(drawn, withIcon.width() * withIcon.height() / 100) << action->objectName().toStdString();
    }
}

TEST_F(ToolBars, AMoveToAnotherScreenRebuildsForItAndWatchesIt)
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
    // The signal names the screen the window is already on. What differs is the density reported
    // by ScreenDpi, and the rebuild has to pick that up.
    emit window->windowHandle()->screenChanged(screen);
    EXPECT_EQ(window->iconSize(), QSize(32, 32));
    ASSERT_EQ(toolbars().size(), 1);
}

TEST_F(ToolBars, TheUpdatePassShowsTheScalesRangeInTheFrequencyBoxes)
{
    build({row({id(L"IDC_NOTE_MIN"), id(L"IDC_NOTE_MAX"), id(L"IDC_SCALE_MIN"), id(L"IDC_SCALE_MAX")})});
    ASSERT_NE(window->toolbarControls()->scaleController, nullptr);
    LinLogConverter& converter = engine->linLogConverter();
    // The note shown before the range changes, so the check below can tell that the box moved.
    const int lowNote = builder->noteMinBox->currentIndex();
    // Three octaves, as 1760 is 8 times 220, so the lower and the upper note box must show
    // different notes.
    converter.setRange(220.0, 1760.0, false);
    window->updateActions();
    // Compared with what the converter holds and not with 220, since the boxes are meant to follow
    // the converter.
    EXPECT_DOUBLE_EQ(builder->scaleMinEdit->value(), converter.requiredMin());
    EXPECT_DOUBLE_EQ(builder->scaleMaxEdit->value(), converter.requiredMax());
    EXPECT_NE(builder->noteMinBox->currentIndex(), lowNote);
    EXPECT_NE(builder->noteMinBox->currentIndex(), builder->noteMaxBox->currentIndex());
}

TEST_F(ToolBars, TheDrawingWindowTakesTheNewPixelRatioOnAScreenOrDpiChange)
{
    build({row({id(L"ID_FILE_OPEN")})});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->firstShowHandled());
    MultiOpenGLMdiParentWindow* drawing = window->glWindow();
    ASSERT_NE(drawing, nullptr) << "the virtual display offers OpenGL 3.3";
    QScreen* screen = window->windowHandle()->screen();
    ASSERT_NE(screen, nullptr);
    // The class has a data member of the same name that hides the inherited function, so the call
    // is qualified with QWindow. The function gives Qt's current ratio, the member the one the
    // window keeps.
    const double screenRatio = drawing->QWindow::devicePixelRatio();

    // The ratio the panes were laid out for is that of the screen the window came from.
    struct Case
    {
        const char* what;
        std::function<void()> signal;
    };
    const Case cases[] = {
        {"DPI change", [screen]() { emit screen->logicalDotsPerInchChanged(96); }},
        {"physical DPI change", [screen]() { emit screen->physicalDotsPerInchChanged(96); }},
        {"move to another screen", [this, screen]() { emit window->windowHandle()->screenChanged(screen); }},
    };
    for (const Case& c : cases) {
        // Plants a wrong value before each signal. Without it the second and third case would pass
        // on the work done for the first.
        drawing->devicePixelRatio = screenRatio * 2;
        c.signal();
        EXPECT_DOUBLE_EQ(drawing->devicePixelRatio, screenRatio) << c.what;
    }
}

TEST_F(ToolBars, AFirstShowAtAnotherPixelRatioThanTheScalesKnowTakesTheScreenAgain)
{
    // The scales were last taken at ratio 2 (the window itself shows at 1) or at the window's own.
    for (bool differs : {false, true}) {
        // A window has only one first show, so each case needs a new one and the fixture is run
        // down and up by hand. The window of the last pass is left for the regular TearDown.
        TearDown();
        SetUp();
        const double ratio = differs ? 2.0 : 1.0;
        // The density is 96 in both passes and only the ratio varies. ScreenDpi cannot be used
        // here because it reports a ratio of 1.
        ScreenScale::setMetricsSource([ratio]() { return std::optional<ScreenMetrics>(ScreenMetrics{96, 96, ratio}); });
        ScreenScale::invalidate();
        build({row({id(L"ID_FILE_OPEN")})});
        ASSERT_EQ(toolbars().size(), 1);
        QPointer<QToolBar> before = toolbars()[0];
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
        ASSERT_TRUE(window->firstShowHandled());
        // The comparison rests on the window's own ratio being 1, so the test stops if the display
        // gives another.
        ASSERT_DOUBLE_EQ(window->devicePixelRatio(), 1.0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // With 2 against 1 the first show must rebuild, which deletes the earlier toolbar; with 1
        // against 1 the toolbar must still be there.
        EXPECT_EQ(before.isNull(), differs) << "ratio the scales know: " << ratio;
        // Cleared by hand at the end of each pass, as no guard object does it here.
        ScreenScale::setMetricsSource({});
        ScreenScale::invalidate();
    }
}
