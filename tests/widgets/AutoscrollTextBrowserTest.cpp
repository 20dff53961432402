// The credits browser: it waits 12 s, then scrolls 1000 units in 30 s, clamped to its text; a
// wheel turn, a mouse press or a press on the scroll bar's handle stops it for good, keys do not.
// The test starts the waiting timer and moves the animation's clock itself.
#include "widgets/AutoscrollTextBrowser.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace AutoscrollTextBrowserTestDetail {

std::unique_ptr<AutoscrollTextBrowser> browser(int lines)
{
    auto made = std::make_unique<AutoscrollTextBrowser>();
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("Credit line %1<br>").arg(i);
    made->setHtml(text);
    made->resize(300, 200);
    made->show();
    return made;
}

// The 12 s are over.
void startScrolling(AutoscrollTextBrowser& b)
{
    ASSERT_TRUE(b.startTimer.isActive());
    b.startTimer.stop();
    QMetaObject::invokeMethod(&b.startTimer, "timeout");
}

TEST(AutoscrollTextBrowser, WaitsTwelveSecondsThenScrollsAThousandUnitsInThirty)
{
    auto b = browser(2000);
    QScrollBar* bar = b->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 1000);
    EXPECT_EQ(b->startTimer.interval(), 12000);
    EXPECT_TRUE(b->startTimer.isSingleShot());
    EXPECT_EQ(b->scrollAnimation().state(), QAbstractAnimation::Stopped);
    startScrolling(*b);
    EXPECT_EQ(b->scrollAnimation().state(), QAbstractAnimation::Running);
    b->scrollAnimation().setCurrentTime(15000);
    EXPECT_EQ(bar->value(), 500);
    b->scrollAnimation().setCurrentTime(30000);
    EXPECT_EQ(bar->value(), 1000) << "a thousand units, not the end of a taller text";
    EXPECT_EQ(b->scrollAnimation().state(), QAbstractAnimation::Stopped);
}

TEST(AutoscrollTextBrowser, ShortTextsStopAtTheirEnd)
{
    auto fits = browser(3);
    EXPECT_EQ(fits->verticalScrollBar()->maximum(), 0);
    startScrolling(*fits);
    fits->scrollAnimation().setCurrentTime(15000);
    EXPECT_EQ(fits->verticalScrollBar()->value(), 0);

    auto shorter = browser(60);
    const int end = shorter->verticalScrollBar()->maximum();
    ASSERT_GT(end, 0);
    ASSERT_LT(end, 1000);
    startScrolling(*shorter);
    shorter->scrollAnimation().setCurrentTime(29000);
    EXPECT_EQ(shorter->verticalScrollBar()->value(), end) << "held at the end until the 30 s are over";
}

TEST(AutoscrollTextBrowser, TheUserTakesOverByWheelPressOrHandleButNotByKeys)
{
    const struct
    {
        const char* input;
        std::function<void(AutoscrollTextBrowser&)> send;
        bool stops;
    } cases[] = {
        {"wheel",
         [](AutoscrollTextBrowser& b) {
             QWheelEvent wheel(QPointF(50, 50), b.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(b.viewport(), &wheel);
         },
         true},
        {"mouse press",
         [](AutoscrollTextBrowser& b) {
             QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), b.viewport()->mapToGlobal(QPointF(50, 50)),
                               Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(b.viewport(), &press);
         },
         true},
        {"handle press", [](AutoscrollTextBrowser& b) { emit b.verticalScrollBar()->sliderPressed(); }, true},
        {"page down",
         [](AutoscrollTextBrowser& b) {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
             QApplication::sendEvent(&b, &key);
         },
         false},
    };
    for (const auto& c : cases) {
        auto b = browser(2000);
        startScrolling(*b);
        b->scrollAnimation().setCurrentTime(6000);
        c.send(*b);
        EXPECT_EQ(b->scrollAnimation().state() == QAbstractAnimation::Stopped, c.stops) << c.input;
        EXPECT_FALSE(b->startTimer.isActive()) << c.input << ": nothing starts it again";
    }

    // Input while it still waits stops nothing that runs: the scrolling starts at 12 s all the same.
    auto waiting = browser(2000);
    cases[0].send(*waiting);
    startScrolling(*waiting);
    EXPECT_EQ(waiting->scrollAnimation().state(), QAbstractAnimation::Running);
}

} // namespace AutoscrollTextBrowserTestDetail
