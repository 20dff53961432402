// Zoom actions: their hotkey zooms at the pointer instead of triggering them; clicks trigger
// them as usual.
#include "../core/AppTestSupport.h"

#include "app/window/ZoomActionProxy.h"

#include "options/CommandIds.h"

#include <QAction>
#include <QShortcutEvent>
#include <QSignalSpy>

// Sends shortcut events straight to the actions and checks that the proxy answers them with its
// zoom callbacks, while a plain trigger still emits the action's signal; the second test repeats
// the check on a window's own zoom action.
TEST(ZoomActionProxy, HotkeysZoomAtThePointerAndClicksTriggerTheAction)
{
    int zoomedIn = 0;
    int zoomedOut = 0;
    QAction in;
    QAction out;
    ZoomActionProxy proxy([&zoomedIn]() { ++zoomedIn; }, [&zoomedOut]() { ++zoomedOut; });
    proxy.install(&in, &out);
    QSignalSpy inTriggered(&in, &QAction::triggered);

    QShortcutEvent key(QKeySequence(Qt::Key_Plus), 1);
    // A true result means the event was consumed, so the action never gets to trigger itself.
    EXPECT_TRUE(QCoreApplication::sendEvent(&in, &key));
    EXPECT_EQ(zoomedIn, 1);
    EXPECT_EQ(zoomedOut, 0);
    EXPECT_EQ(inTriggered.count(), 0);

    QShortcutEvent minus(QKeySequence(Qt::Key_Minus), 2);
    QCoreApplication::sendEvent(&out, &minus);
    EXPECT_EQ(zoomedOut, 1);

    in.trigger();
    EXPECT_EQ(inTriggered.count(), 1);
    // Still 1 from the hotkey: a click does not run the pointer zoom.
    EXPECT_EQ(zoomedIn, 1);
}

using ZoomActions = AppTest::WindowFixture;

TEST_F(ZoomActions, TheWindowsZoomActionsDoNotTriggerOnTheirHotkey)
{
    QAction* zoomIn = window->actionById(commandIndexOf(L"ID_TOOLS_ZOOMIN"));
    ASSERT_NE(zoomIn, nullptr);
    QSignalSpy triggered(zoomIn, &QAction::triggered);
    QShortcutEvent key(QKeySequence(Qt::Key_Plus), 1);
    QCoreApplication::sendEvent(zoomIn, &key);
    EXPECT_EQ(triggered.count(), 0);
    zoomIn->trigger();
    EXPECT_EQ(triggered.count(), 1);
}
