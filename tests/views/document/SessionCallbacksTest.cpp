// The session's view callbacks of the document view controller: the capture area of the image
// export, the resize band, and undo/redo requests with an unknown command index.
#include "DocumentFixture.h"

#include "engine/control/commands/CommandHistory.h"
#include "views/document/DocumentMainWindow.h"

#include <QMouseEvent>
#include <QPointingDevice>
#include <QRubberBand>

namespace DocumentTest {

// The tests call the view's callbacks directly and compare the results with the layout tree's
// rectangles, the undo history, the resize band or the counters of this main window. It answers
// the view's requests with fixed values and counts only update passes and document activations.
// Tests that need it install it before opening the document, so requests made while opening are
// counted too. Layout options take effect through commitChangesAndUpdateViews, so pane rectangles
// are read after that call.
class CountingMainWindow final : public DocumentMainWindow
{
public:
    MultiOpenGLMdiParentWindow* glWindow() override { return nullptr; }
    QWidget* mainWidget() override { return nullptr; }
    bool activatePane(int) override { return true; }
    void refreshActiveDocument() override {}
    void updateActions() override { ++updatePasses; }
    void refreshDocumentState() override {}
    void startDeferredUpdateTimer() override {}
    void startFollowUpTimer() override {}
    void pitchCacheUpdateStarted() override {}
    void pitchCacheUpdateFinished() override {}
    void activateDocumentAt(const QPoint&) override { ++activations; }
    QRect dockedPanelsRect() override { return QRect(0, 0, 120, 700); }
    int updatePasses = 0;
    int activations = 0;
};

using SessionCallbacksTest = DocumentFixture;

TEST_F(SessionCallbacksTest, CaptureAreaUnitesTheChosenPanes)
{
    options().windowLayout.windowVisibility = 0x8 | 0x80;
    options().analyzerDisplayMode = 2;
    openDocument(800, 600);
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    const GridRect wave = view->layoutTree().item(PaneIds::WaveView).rect;
    const GridRect ruler = view->layoutTree().item(PaneIds::TimeRuler).rect;
    ASSERT_GT(wave.height(), 0);
    ASSERT_GT(ruler.height(), 0);

    // Starts non-empty, so the check below proves that an empty mask resets the rectangle instead
    // of leaving it untouched.
    QRect area(1, 2, 3, 4);
    EXPECT_FALSE(view->captureArea(0, area, true));
    EXPECT_TRUE(area.isEmpty());

    const int waveAndRuler = 0x80 | 0x8;
    // The result is false although the area is filled, so it does not signal success; it is true
    // below when the docked panels are included.
    EXPECT_FALSE(view->captureArea(waveAndRuler, area, false));
    // The expected area is the bounding box of both panes. Panes spanning 0 to 20 and 20 to 120
    // vertically would give a height of 120.
    EXPECT_EQ(area.width(), std::max(wave.right, ruler.right) - std::min(wave.left, ruler.left));
    EXPECT_EQ(area.height(), std::max(wave.bottom, ruler.bottom) - std::min(wave.top, ruler.top));

    // The spectrogram bit adds nothing while the primary view shows only the spectrum.
    options().analyzerDisplayMode = 1;
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    // The area still holds the union from the earlier call, so this also shows that stale contents
    // are cleared.
    EXPECT_FALSE(view->captureArea(0x1000000, area, false));
    EXPECT_TRUE(area.isEmpty());
    EXPECT_FALSE(view->captureArea(0x2000000, area, false));
    EXPECT_EQ(area.width(), view->layoutTree().item(PaneIds::PrimaryFrequencyView).rect.width());
}

TEST_F(SessionCallbacksTest, DockedPanelsSitBesideThePanesInTheCaptureArea)
{
    CountingMainWindow mainWindow;
    // Declared after the window, so it is destroyed first, while the window it points to still
    // exists.
    InstalledMainWindow installed(&mainWindow);
    options().windowLayout.windowVisibility = 0x8;
    openDocument(800, 600);
    ASSERT_TRUE(view->commitChangesAndUpdateViews(true));
    const GridRect ruler = view->layoutTree().item(PaneIds::TimeRuler).rect;
    QRect area;
    EXPECT_TRUE(view->captureArea(0x8 | 0x20000000, area, false));
    // The panels' width is added to the ruler's rather than overlapped with it: a ruler 800 wide
    // gives 920. The height of 700 comes from the panels, which are taller than the 600 document.
    EXPECT_EQ(area, QRect(0, 0, 120 + ruler.width(), 700));
}

TEST_F(SessionCallbacksTest, UndoRedoWithAnotherCommandIndexChangesNothingButUpdatesTheCommands)
{
    CountingMainWindow mainWindow;
    InstalledMainWindow installed(&mainWindow);
    openDocument(400, 300);
    CommandHistory* history = view->session()->commandHistory();
    ASSERT_NE(history, nullptr);
    // The state is compared with itself before and after, so the test does not depend on the
    // history being empty after opening.
    const bool couldUndo = history->canUndo();
    const bool couldRedo = history->canRedo();
    view->DoUndoRedo(3, 14);
    EXPECT_EQ(mainWindow.updatePasses, 1);
    EXPECT_EQ(history->canUndo(), couldUndo);
    EXPECT_EQ(history->canRedo(), couldRedo);
}

TEST_F(SessionCallbacksTest, PressInTheDocumentWindowActivatesTheDocumentUnderThePointer)
{
    CountingMainWindow mainWindow;
    InstalledMainWindow installed(&mainWindow);
    openDocument(400, 300);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    // The filter is called directly, without an event loop. Returning false lets the press go on
    // to the widget, so activating the document does not consume the click.
    EXPECT_FALSE(view->eventFilter(parent.get(), &press));
    EXPECT_EQ(mainWindow.activations, 1);
    // A drag: the left button is held, but no button changed, which is how Qt reports moves. It
    // must not activate the document again.
    QMouseEvent move(QEvent::MouseMove, QPointF(12, 10), QPointF(12, 10), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    EXPECT_FALSE(view->eventFilter(parent.get(), &move));
    EXPECT_EQ(mainWindow.activations, 1);
}

TEST_F(SessionCallbacksTest, ResizeBandShowsInLogicalPixelsAndHidesForAnEmptyRectangle)
{
    openDocument(400, 300);
    const double ratio = parent->devicePixelRatioF();
    // The rectangle is passed in device pixels. At a ratio of 2 it is (40, 80, 400, 20), which
    // must come out as 200 by 10 logical pixels at the global position of (20, 40).
    view->showResizeBand(QRectF(20 * ratio, 40 * ratio, 200 * ratio, 10 * ratio));
    ASSERT_NE(view->resizeBand(), nullptr);
    EXPECT_FALSE(view->resizeBand()->isHidden());
    EXPECT_EQ(view->resizeBand()->geometry(), QRect(parent->mapToGlobal(QPoint(20, 40)), QSize(200, 10)));
    view->showResizeBand(QRectF());
    // The band object is kept and only hidden, so it can still be queried here.
    EXPECT_TRUE(view->resizeBand()->isHidden());
}

} // namespace DocumentTest
