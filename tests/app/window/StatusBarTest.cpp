// The main window's status bar: built only when the layout shows it, read-outs that appear with
// their captions and only grow, the busy sign's count, and status tips cut to their first line.
#include "../core/AppTestSupport.h"

#include "app/window/WindowDocks.h"
#include "app/window/WindowStatusBar.h"

#include "options-gui/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options/WindowLayout.h"
#include "views/StatusbarSource.h"
#include "widgets/Indicators.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QStatusTipEvent>

namespace StatusBarTestDetail {

// Tests the status bar on a real main window with an open document view, and on a plain
// QMainWindow whose layout hides it. FakeSource plays the part of a view: a test fills its record,
// and the bar fetches a copy when updateStatus() or StatusbarHost::refreshFrom() is called, so a
// change to the record shows only after the next such call. The busy sign and the status tips come
// in by other routes, through the window's pitch-cache notifications and through QStatusTipEvents
// sent to the window.
class FakeSource : public StatusbarSource
{
public:
    const void* statusInfo() const override { return this; }
    void fillStatus(StatusRecord& r) const override { r = record; }
    StatusRecord record;
};

class StatusBarFixture : public AppTest::WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // After a fatal failure in SetUp googletest skips the test body, so the tests can use bar
        // without checking it again.
        ASSERT_TRUE(window->openDocumentView(true, QStringLiteral("take"), nullptr));
        bar = window->statusBarHost();
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar->statusBarWidget(), nullptr);
    }
    QString caption(int i) const { return bar->captionLabel(i)->text(); }
    QString value(int i) const { return bar->valueLabel(i)->text(); }

    WindowStatusBar* bar = nullptr;
    FakeSource source;
};

// A bar over a plain window whose layout hides the status bar.
struct HiddenBar
{
    HiddenBar()
    {
        // Cleared before createStatusBar() runs, which then builds nothing.
        layout.setVisibilityBit(Options::WindowLayout::StatusBarBit, false);
        // The layout is handed over by address, so a bit changed later through this struct's
        // member counts at the next createStatusBar().
        bar = std::make_unique<WindowStatusBar>(&window, &layout);
        bar->createStatusBar();
    }
    QMainWindow window;
    Options::WindowLayout layout;
    // Declared last and therefore destroyed first, while the window and the layout it points to
    // still exist.
    std::unique_ptr<WindowStatusBar> bar;
};

} // namespace StatusBarTestDetail

using StatusBarTestDetail::FakeSource;
using StatusBarTestDetail::HiddenBar;
using StatusBar = StatusBarTestDetail::StatusBarFixture;

TEST(StatusBarHidden, NoBarExistsUntilTheLayoutShowsItAndTheReadoutsWaitForIt)
{
    HiddenBar hidden;
    EXPECT_EQ(hidden.bar->statusBarWidget(), nullptr);
    // The bar is searched for among the children because QMainWindow::statusBar() would create one
    // just by being asked.
    EXPECT_EQ(hidden.window.findChild<QStatusBar*>(), nullptr);
    FakeSource source;
    source.record.timeText = QStringLiteral("1.5 s");
    // With no labels to write to, an update and a clear must pass without effect and must not
    // bring a bar into being.
    hidden.bar->updateStatus(&source);
    hidden.bar->clearStatus(true);
    EXPECT_EQ(hidden.window.findChild<QStatusBar*>(), nullptr);

    // No status tip shows anywhere while the bar is hidden.
    QStatusTipEvent tip(QStringLiteral("Opens a file"));
    // sendEvent() tells whether the window processed the event, isAccepted() whether it took the
    // tip. Events start out accepted, so the false below means the tip was turned down.
    EXPECT_TRUE(QCoreApplication::sendEvent(&hidden.window, &tip));
    EXPECT_FALSE(tip.isAccepted());
    EXPECT_EQ(hidden.window.findChild<QStatusBar*>(), nullptr);

    hidden.layout.setVisibilityBit(Options::WindowLayout::StatusBarBit, true);
    hidden.bar->createStatusBar();
    ASSERT_NE(hidden.bar->statusBarWidget(), nullptr);
    EXPECT_EQ(hidden.bar->statusBarWidget(), hidden.window.statusBar());
    QStatusBar* built = hidden.bar->statusBarWidget();
    // Hiding and creating again must bring back the same widget, with its labels, and not build a
    // second one.
    hidden.bar->hideStatusBar();
    hidden.bar->createStatusBar();
    EXPECT_EQ(hidden.bar->statusBarWidget(), built);
    // Four pairs of caption and value. Had the second createStatusBar() added its labels again,
    // there would be sixteen.
    EXPECT_EQ(built->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).size(), 8);
}

TEST_F(StatusBar, LabelsAreLaidOutAsCaptionValuePairsWithTheBusySignAfter)
{
    EXPECT_EQ(bar->valueLabel(WindowStatusBar::Note)->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(bar->valueLabel(WindowStatusBar::Time)->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    // Positions come from the layout of a shown window, so resizing, showing and processing events
    // all happen before any geometry is read.
    window->resize(1200, 600);
    window->show();
    source.record = {0.5, QStringLiteral("0:00.500"), 440.0, QStringLiteral("440.0 Hz"), QStringLiteral("A4"),
                     QStringLiteral("-12 dB")};
    bar->updateStatus(&source);
    // A hidden widget gets no place in the layout, so the busy sign has to be showing before its
    // position is compared.
    bar->beginBusyIndicator();
    QCoreApplication::processEvents();
    std::vector<QWidget*> order;
    for (int i = 0; i < 4; ++i) {
        order.push_back(bar->captionLabel(i));
        order.push_back(bar->valueLabel(i));
    }
    order.push_back(bar->busyIndicator());
    // Each widget must start to the right of the one before it, so the loop begins at the second.
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(order[i - 1]->geometry().left(), order[i]->geometry().left()) << i;
    EXPECT_EQ(caption(WindowStatusBar::Time), QStringLiteral("Time:"));
    EXPECT_EQ(caption(WindowStatusBar::Intensity), QStringLiteral("Intensity:"));
    EXPECT_EQ(value(WindowStatusBar::Note), QStringLiteral("A4"));
}

TEST_F(StatusBar, AViewWithOnlyAFrequencyShowsOnlyTheFrequency)
{
    source.record.frequencyText = QStringLiteral("220.0 Hz");
    // The static call names no bar; it has to find its way to the one belonging to this window.
    StatusbarHost::refreshFrom(&source);
    EXPECT_EQ(caption(WindowStatusBar::Frequency), QStringLiteral("Frequency:"));
    EXPECT_EQ(value(WindowStatusBar::Frequency), QStringLiteral("220.0 Hz"));
    // An empty text in the record empties the caption along with the value, so no lone "Time:" is
    // left standing.
    for (int i : {WindowStatusBar::Time, WindowStatusBar::Note, WindowStatusBar::Intensity}) {
        EXPECT_TRUE(caption(i).isEmpty()) << i;
        EXPECT_TRUE(value(i).isEmpty()) << i;
    }
}

TEST_F(StatusBar, ValueLabelsGrowButNeverShrink)
{
    source.record.timeText = QStringLiteral("1:23:45.678 long read-out");
    bar->updateStatus(&source);
    QLabel* time = bar->valueLabel(WindowStatusBar::Time);
    const int wide = time->sizeHint().width();
    // The label's minimum width is raised to what its text needs, which keeps its neighbours from
    // jumping when a shorter text follows.
    EXPECT_EQ(time->minimumWidth(), wide);
    source.record.timeText = QStringLiteral("1.0");
    bar->updateStatus(&source);
    // A separate label with the same text and style measures what the short text needs by itself.
    // Without this check the unchanged width could simply mean that both texts are equally wide.
    QLabel fresh(source.record.timeText);
    fresh.setStyleSheet(time->styleSheet());
    EXPECT_LT(fresh.sizeHint().width(), wide) << "the shorter text alone needs less room";
    EXPECT_EQ(time->minimumWidth(), wide);
    source.record.timeText = QStringLiteral("1:23:45.678 an even longer read-out");
    bar->updateStatus(&source);
    EXPECT_GT(time->minimumWidth(), wide);
}

TEST_F(StatusBar, ClearingWithoutTheTimeKeepsTheTimeAndANullSourceClearsAll)
{
    source.record = {0.5, QStringLiteral("0.500"), 440.0, QStringLiteral("440 Hz"), QStringLiteral("A4"),
                     QStringLiteral("-3 dB")};
    bar->updateStatus(&source);
    bar->clearStatus(false);
    EXPECT_EQ(value(WindowStatusBar::Time), QStringLiteral("0.500"));
    EXPECT_EQ(caption(WindowStatusBar::Time), QStringLiteral("Time:"));
    for (int i : {WindowStatusBar::Frequency, WindowStatusBar::Note, WindowStatusBar::Intensity}) {
        EXPECT_TRUE(caption(i).isEmpty()) << i;
        EXPECT_TRUE(value(i).isEmpty()) << i;
    }
    // The time survived clearStatus(false) above, so its disappearance now is the work of the null
    // source.
    StatusbarHost::refreshFrom(nullptr);
    EXPECT_TRUE(value(WindowStatusBar::Time).isEmpty());
}

TEST_F(StatusBar, BusySignCountsNestedRecomputationsAndSurvivesAnUnbalancedEnd)
{
    struct Step
    {
        bool begin;
        bool shownAfter;
        int countAfter;
    };
    // Begin, begin, end, end count 1, 2, 1, 0. The fifth step is one end too many and must leave
    // the count at 0: at -1 the next begin would only reach 0 and the sign would stay hidden.
    const Step steps[] = {{true, true, 1}, {true, true, 2}, {false, true, 1}, {false, false, 0},
                          {false, false, 0}, {true, true, 1}, {false, false, 0}};
    BusyIndicator* busy = bar->busyIndicator();
    ASSERT_NE(busy, nullptr);
    EXPECT_TRUE(busy->isHidden());
    int index = 0;
    for (const Step& step : steps) {
        // Going through the window's notifications and not through the bar also tests the
        // connection between the two.
        if (step.begin)
            window->pitchCacheUpdateStarted();
        else
            window->pitchCacheUpdateFinished();
        // isHidden() reflects the sign's own show and hide, while isVisible() also needs its
        // ancestors to be shown, and this test does not show the window.
        EXPECT_EQ(!busy->isHidden(), step.shownAfter) << "step " << index;
        EXPECT_EQ(bar->busyCount(), step.countAfter) << "step " << index;
        ++index;
    }
}

TEST_F(StatusBar, AStatusTipShowsOnlyItsFirstLine)
{
    QStatusTipEvent twoLines(QStringLiteral("Opens a recording\nChoose a sound file"));
    EXPECT_TRUE(QCoreApplication::sendEvent(window.get(), &twoLines));
    EXPECT_EQ(bar->statusBarWidget()->currentMessage(), QStringLiteral("Opens a recording"));
    // A tip without a line break must come through whole and replace the message before it.
    QStatusTipEvent oneLine(QStringLiteral("Saves the recording"));
    QCoreApplication::sendEvent(window.get(), &oneLine);
    EXPECT_EQ(bar->statusBarWidget()->currentMessage(), QStringLiteral("Saves the recording"));
}

TEST_F(StatusBar, TheStatusBarCommandHidesAndShowsTheSameBarAndTheCheckFollows)
{
    // The checks on built->isVisible() need a shown window, since a child of a hidden one is never
    // visible.
    window->show();
    QStatusBar* built = bar->statusBarWidget();
    QAction* toggle = window->actionById(commandIndexOf(L"ID_VIEW_STATUSBAR"));
    ASSERT_NE(toggle, nullptr);
    // The check mark is compared after an update pass, here and after both toggles below.
    window->updateActions();
    EXPECT_TRUE(toggle->isChecked());

    window->OnViewStatusbar();
    EXPECT_FALSE(engine->options().windowLayout.isVisible(Options::WindowLayout::StatusBarBit));
    EXPECT_FALSE(built->isVisible());
    window->updateActions();
    EXPECT_FALSE(toggle->isChecked());
    // Hidden, the bar takes no status tips.
    QStatusTipEvent tip(QStringLiteral("Opens a recording"));
    QCoreApplication::sendEvent(window.get(), &tip);
    EXPECT_FALSE(tip.isAccepted());

    window->OnViewStatusbar();
    EXPECT_TRUE(built->isVisible());
    // The second toggle has to show the bar built at the start, not a replacement.
    EXPECT_EQ(bar->statusBarWidget(), built);
    window->updateActions();
    EXPECT_TRUE(toggle->isChecked());
}
