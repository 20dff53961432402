// The document view controller without a main window: its pane set follows layout, display mode
// and visibility; its mouse states route events to the panes and drag the borders.
#include "DocumentFixture.h"

#include "render/MultiOpenGLWindow.h"
#include "views/EggHistoryView.h"
#include "views/FrequencyView.h"
#include "views/TimeRulerTimeScale.h"
#include "views/TimeRulerView.h"
#include "views/document/BrisantoGraphViewStates.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QRubberBand>
#include <QWheelEvent>

#include <vector>

namespace DocumentTest {

// Records what a pane is sent, and lets the pane see it too.
class EventLog final : public QObject
{
public:
    struct Entry
    {
        QEvent::Type type;
        QPointF position;
    };
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        (void)watched;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            entries.push_back({event->type(), static_cast<QMouseEvent*>(event)->position()});
            break;
        case QEvent::Wheel:
            entries.push_back({event->type(), static_cast<QWheelEvent*>(event)->position()});
            break;
        case QEvent::ContextMenu:
            entries.push_back({event->type(), QPointF(static_cast<QContextMenuEvent*>(event)->pos())});
            // Taken here, so no menu opens in the test.
            return true;
        default:
            break;
        }
        return false;
    }
    std::vector<Entry> entries;
};

bool sendMouse(BrisantoGraphView& view, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), QPointF(at), button, buttons, Qt::NoModifier,
                      QPointingDevice::primaryPointingDevice());
    return view.handleEvent(&event);
}

using BrisantoGraphViewTest = DocumentFixture;

TEST_F(BrisantoGraphViewTest, DisplayModeSwitchesKeepOrReplaceTheFrequencyViews)
{
    options().windowLayout.windowVisibility = 0x8;
    options().analyzerDisplayMode = 2;
    openDocument(800, 600);
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    FrequencyView* spectrogram = view->primaryFrequencyView();
    ASSERT_NE(spectrogram, nullptr);
    EXPECT_TRUE(spectrogram->isSpectrogramPane());
    EXPECT_EQ(view->secondaryFrequencyView(), nullptr);

    options().analyzerDisplayMode = 3;
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    EXPECT_EQ(view->primaryFrequencyView(), spectrogram);
    ASSERT_NE(view->secondaryFrequencyView(), nullptr);
    EXPECT_TRUE(view->secondaryFrequencyView()->isSpectrumPane());
    EXPECT_EQ(view->paneHost()->findPane(PaneIds::SecondaryFrequencyView), view->secondaryFrequencyView());

    options().analyzerDisplayMode = 1;
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    EXPECT_EQ(view->secondaryFrequencyView(), nullptr);
    ASSERT_NE(view->primaryFrequencyView(), nullptr);
    EXPECT_TRUE(view->primaryFrequencyView()->isSpectrumPane());
    EXPECT_EQ(view->paneHost()->findPane(PaneIds::PrimaryFrequencyView), view->primaryFrequencyView());
}

TEST_F(BrisantoGraphViewTest, HidingTheTimeRulerDeletesItsScaleInTheSamePass)
{
    options().windowLayout.windowVisibility = 0x8 | 0x100000;
    openDocument(800, 600);
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    ASSERT_NE(view->paneAs<TimeRulerView>(PaneIds::TimeRuler), nullptr);
    QPointer<OpenGLChildWindow> scale = view->pane(PaneIds::TimeRulerTimeScale);
    ASSERT_NE(qobject_cast<TimeRulerTimeScale*>(scale.data()), nullptr);

    options().windowLayout.windowVisibility = 0x100000;
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    EXPECT_EQ(view->pane(PaneIds::TimeRuler), nullptr);
    EXPECT_TRUE(scale.isNull());
    EXPECT_EQ(view->paneHost()->findPane(PaneIds::TimeRulerTimeScale), nullptr);
}

TEST_F(BrisantoGraphViewTest, PrimaryViewWithoutWidthDeletesEveryPane)
{
    options().windowLayout.windowVisibility = 0x8 | 0x80;
    options().windowLayout.spectrogramFrequencyVertical = true;
    openDocument(800, 600);
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    ASSERT_NE(view->pane(PaneIds::WaveView), nullptr);
    ASSERT_NE(view->pane(PaneIds::TimeRuler), nullptr);

    // The piano beside the spectrogram takes all 60 pixels.
    options().windowLayout.windowVisibility |= 0x1;
    view->session()->setLayoutRect(QRect(0, 0, 60, 600), false, true, 0);
    EXPECT_FALSE(view->commitChangesAndUpdateViews(true));
    for (int id = 0; id < PaneIds::Count; ++id)
        EXPECT_EQ(view->pane(id), nullptr) << id;
    EXPECT_TRUE(view->paneHost()->panes.empty());
}

TEST_F(BrisantoGraphViewTest, CommitLaysOutOnlyWhenTheAreaChangedOrWhenForced)
{
    openDocument(800, 600);
    view->session()->setLayoutRect(QRect(), false, true, 0);
    EXPECT_FALSE(view->commitChangesAndUpdateViews(true));
    EXPECT_EQ(view->paneHost(), nullptr);

    view->session()->setLayoutRect(QRect(0, 0, 640, 480), false, true, 0);
    EXPECT_TRUE(view->commitChangesAndUpdateViews(false));
    EXPECT_FALSE(view->commitChangesAndUpdateViews(false));
    EXPECT_TRUE(view->commitChangesAndUpdateViews(true));
    view->invalidateLayoutSize();
    EXPECT_TRUE(view->commitChangesAndUpdateViews(false));
    EXPECT_EQ(view->lastLayoutSize(), QSize(640, 480));
}

TEST_F(BrisantoGraphViewTest, DragStartedOnAPaneKeepsDeliveringOutsideIt)
{
    options().windowLayout.windowVisibility = 0x8;
    openDocument(800, 600);
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    OpenGLChildWindow* primary = view->pane(PaneIds::PrimaryFrequencyView);
    ASSERT_NE(primary, nullptr);
    const GridRect r = view->layoutTree().item(PaneIds::PrimaryFrequencyView).rect;
    EventLog log;
    primary->installEventFilter(&log);

    const QPoint inside(r.left + 50, r.top + 40);
    sendMouse(*view, QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(view->mouseController().currentState(), view->mouseController().stateAt(BrisantoGraphViewStates::StateId::DeferToChildView));
    const QPoint outside(r.left + 50, r.bottom + 30);  // over the time ruler
    sendMouse(*view, QEvent::MouseMove, outside, Qt::NoButton, Qt::LeftButton);
    sendMouse(*view, QEvent::MouseButtonRelease, outside, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view->mouseController().currentState(), view->mouseController().stateAt(BrisantoGraphViewStates::StateId::Wait));

    ASSERT_GE(log.entries.size(), 3u);
    EXPECT_EQ(log.entries[0].type, QEvent::MouseButtonPress);
    EXPECT_EQ(log.entries[0].position, QPointF(50, 40));
    EXPECT_EQ(log.entries[1].type, QEvent::MouseMove);
    EXPECT_EQ(log.entries[1].position, QPointF(50, r.height() + 30));
    EXPECT_EQ(log.entries[2].type, QEvent::MouseButtonRelease);
    EXPECT_EQ(log.entries[2].position, QPointF(50, r.height() + 30));
}

TEST_F(BrisantoGraphViewTest, RightReleaseOverAPaneOpensItsContextMenuAndNowhereElse)
{
    options().windowLayout.windowVisibility = 0x8;
    openDocument(800, 600);
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    OpenGLChildWindow* ruler = view->pane(PaneIds::TimeRuler);
    ASSERT_NE(ruler, nullptr);
    EventLog log;
    ruler->installEventFilter(&log);
    const GridRect r = view->layoutTree().item(PaneIds::TimeRuler).rect;
    EXPECT_TRUE(sendMouse(*view, QEvent::MouseButtonRelease, QPoint(r.left + 7, r.top + 9), Qt::RightButton,
                          Qt::NoButton));
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].type, QEvent::ContextMenu);

    // Over the frame bar between main region and timeline: nothing.
    const GridRect bar = view->layoutTree().item(PaneIds::TimelineFrame).rect;
    EXPECT_FALSE(sendMouse(*view, QEvent::MouseButtonRelease, QPoint(bar.left + 100, bar.top + 2), Qt::RightButton,
                           Qt::NoButton));
    EXPECT_EQ(log.entries.size(), 1u);
}

TEST_F(BrisantoGraphViewTest, WheelBetweenPanesReachesNoPane)
{
    options().windowLayout.windowVisibility = 0x8;
    openDocument(800, 600);
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    EventLog rulerLog, primaryLog;
    view->pane(PaneIds::TimeRuler)->installEventFilter(&rulerLog);
    view->pane(PaneIds::PrimaryFrequencyView)->installEventFilter(&primaryLog);
    const GridRect bar = view->layoutTree().item(PaneIds::TimelineFrame).rect;
    const QPointF at(bar.left + 100, bar.top + 2);
    QWheelEvent wheel(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    EXPECT_FALSE(view->handleEvent(&wheel));
    EXPECT_TRUE(rulerLog.entries.empty());
    EXPECT_TRUE(primaryLog.entries.empty());
}

TEST_F(BrisantoGraphViewTest, BorderDragKeepsTheLastSizeThatLeavesThePrimaryViewLargeEnough)
{
    options().windowLayout.windowVisibility = 0x8;
    options().windowLayout.timeRulerOnTop = false;
    options().windowLayout.timeRulerHeight2 = 0.2;
    openDocument(800, 200);
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    const GridRect bar = view->layoutTree().item(PaneIds::TimelineFrame).rect;
    ASSERT_GT(bar.height(), 0);

    // Press and release without moving: nothing changes.
    sendMouse(*view, QEvent::MouseButtonPress, QPoint(300, bar.top + 1), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(view->mouseController().currentState(), view->mouseController().stateAt(BrisantoGraphViewStates::StateId::ResizeGeneric));
    sendMouse(*view, QEvent::MouseButtonRelease, QPoint(300, bar.top + 1), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view->mouseController().currentState(), view->mouseController().stateAt(BrisantoGraphViewStates::StateId::Wait));
    EXPECT_DOUBLE_EQ(options().windowLayout.timeRulerHeight2, 0.2);

    // Up to 100 pixels of ruler the spectrogram keeps more than 35; at 0.9 of the area it would not.
    sendMouse(*view, QEvent::MouseButtonPress, QPoint(300, bar.top + 1), Qt::LeftButton, Qt::LeftButton);
    sendMouse(*view, QEvent::MouseMove, QPoint(300, 100), Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(view->resizeBand()->isHidden());
    const double accepted = 1.0 - 100.0 / 200.0 + BrisantoGraphViewStates::StateInfo::margin() / 200.0;
    sendMouse(*view, QEvent::MouseMove, QPoint(300, 5), Qt::NoButton, Qt::LeftButton);
    sendMouse(*view, QEvent::MouseButtonRelease, QPoint(300, 5), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(view->resizeBand()->isHidden());
    EXPECT_NEAR(options().windowLayout.timeRulerHeight2, accepted, 1e-9);
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    EXPECT_GT(view->layoutTree().item(PaneIds::PrimaryFrequencyView).rect.height(), 35);
}

TEST_F(BrisantoGraphViewTest, NarrowPanePlacedWithTheMinimumSizeAndTheSpectrogramBesideIt)
{
    options().windowLayout.windowVisibility = 0x2;  // staff view beside the spectrogram
    options().windowLayout.spectrogramFrequencyVertical = true;
    options().windowLayout.maxStaffWidth = 4;
    openDocument(800, 300);
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    const GridRect staff = view->layoutTree().item(PaneIds::Ambitus0).rect;
    ASSERT_EQ(staff.width(), 4);
    OpenGLChildWindow* pane = view->pane(PaneIds::Ambitus0);
    ASSERT_NE(pane, nullptr);
    // The right edge ten pixels beyond the left one (inclusive edges): eleven pixels wide.
    EXPECT_EQ(pane->geometry.width(), 11);
    EXPECT_EQ(pane->geometry.height(), staff.height());
    EXPECT_EQ(view->layoutTree().item(PaneIds::PrimaryFrequencyView).rect.left, staff.right);
}

TEST_F(BrisantoGraphViewTest, BothWavegramsLinkTheSecondPaneAndReportTheirHeights)
{
    options().windowLayout.windowVisibility = 0x10000 | 0x10;  // with time scales under the strips
    options().eggDisplay.eggHistoryShowWavegram = true;
    options().eggDisplay.eggHistoryShowDEggWavegram = true;
    openDocument(800, 600);
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    auto* primary = view->paneAs<EggHistoryView>(PaneIds::EggHistory);
    auto* second = view->paneAs<SecondaryEggHistoryView>(PaneIds::SecondEggHistory);
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(primary->secondaryView, second);
    EXPECT_EQ(options().eggDisplay.eggWavegramHeight, view->layoutTree().item(PaneIds::EggHistory).rect.height());
    EXPECT_EQ(options().eggDisplay.dEggWavegramHeight,
              view->layoutTree().item(PaneIds::SecondEggHistory).rect.height());
    EXPECT_GT(options().eggDisplay.eggWavegramHeight, 0);

    // Only the DEGG wavegram: a plain EGG-history view at the second pane, none at the first.
    options().eggDisplay.eggHistoryShowWavegram = false;
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    EXPECT_EQ(view->pane(PaneIds::EggHistory), nullptr);
    EXPECT_NE(view->paneAs<EggHistoryView>(PaneIds::SecondEggHistory), nullptr);
    EXPECT_EQ(view->paneAs<SecondaryEggHistoryView>(PaneIds::SecondEggHistory), nullptr);
    EXPECT_NE(view->pane(PaneIds::EggHistoryTimeScale), nullptr);
}

TEST(StateInfo, AmbitusHeightSnapsToFiftyAndKeepsTheStaveDistanceInRange)
{
    BrisantoGraphViewStates::ResizeAmbitusViewHeightInfo info;
    struct Case
    {
        int dragged;
        int snapped;
        unsigned staveDistance;
    };
    const Case cases[] = {{74, 50, 1}, {76, 100, 2}, {10, 0, 1}, {310, 300, 6}, {5000, 5000, 12}};
    for (const Case& c : cases) {
        EXPECT_EQ(info.clampSize(nullptr, c.dragged), c.snapped) << c.dragged;
        Options::WindowLayout layout;
        info.apply(nullptr, &layout, info.clampSize(nullptr, c.dragged));
        EXPECT_EQ(layout.staveDistance, c.staveDistance) << c.dragged;
    }
    BrisantoGraphViewStates::ResizeAmbitusViewWidthInfo width;
    EXPECT_EQ(width.clampSize(nullptr, 7), 18);
    for (const auto& [dragged, stored] : {std::pair{2, 5u}, std::pair{300, 300u}, std::pair{5000, 800u}}) {
        Options::WindowLayout layout;
        width.apply(nullptr, &layout, dragged);
        EXPECT_EQ(layout.maxStaffWidth, stored) << dragged;
    }
}

} // namespace DocumentTest
