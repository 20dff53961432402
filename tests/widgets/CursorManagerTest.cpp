#include "widgets/CursorManager.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

namespace {

// Leaves no override cursor behind for the next test.
struct CleanCursor
{
    CleanCursor() { clear(); }
    ~CleanCursor() { clear(); }
    static void clear()
    {
        CursorManager::resetCursor();
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
};

Qt::CursorShape shown()
{
    const QCursor* c = QGuiApplication::overrideCursor();
    return c ? c->shape() : Qt::ArrowCursor;
}

int depth()
{
    // Count the override levels by popping a copy of the stack.
    int n = 0;
    std::vector<QCursor> saved;
    while (const QCursor* c = QGuiApplication::overrideCursor()) {
        saved.push_back(*c);
        QGuiApplication::restoreOverrideCursor();
        ++n;
    }
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        QGuiApplication::setOverrideCursor(*it);
    return n;
}

} // namespace

TEST(CursorManager, KindsMapToShapesOnOneLevel)
{
    CleanCursor clean;
    struct Case { int kind; Qt::CursorShape shape; } cases[] = {
        {1, Qt::SizeVerCursor}, {2, Qt::SizeHorCursor}, {3, Qt::SizeAllCursor}, {4, Qt::SplitVCursor},
        {5, Qt::SplitHCursor}, {6, Qt::OpenHandCursor}, {7, Qt::OpenHandCursor}, {8, Qt::ClosedHandCursor},
        {9, Qt::ClosedHandCursor}, {10, Qt::PointingHandCursor}, {11, Qt::SizeAllCursor},
        {13, Qt::ClosedHandCursor}, {14, Qt::ForbiddenCursor}, {15, Qt::WaitCursor},
    };
    for (const Case& c : cases) {
        CursorManager::setCursor(c.kind);
        EXPECT_EQ(shown(), c.shape) << c.kind;
        EXPECT_EQ(depth(), 1) << c.kind;
    }
    // The transcription cursor always replaces the current one, even itself.
    CursorManager::setCursor(12);
    EXPECT_EQ(shown(), Qt::BitmapCursor);
    EXPECT_EQ(depth(), 1);
    CursorManager::setCursor(12);
    EXPECT_EQ(depth(), 1);
    CursorManager::setCursor(0);
    EXPECT_EQ(depth(), 0);
}

TEST(CursorManager, UnknownKindsRemoveTheCursor)
{
    CleanCursor clean;
    for (int kind : {16, -1}) {
        CursorManager::setCursor(6);
        CursorManager::setCursor(kind);
        EXPECT_EQ(depth(), 0) << kind;
    }
}

TEST(CursorManager, BusyPhasesNestAndHoldTheWaitCursor)
{
    CleanCursor clean;
    {
        WaitCursorGuard outer;
        EXPECT_EQ(shown(), Qt::WaitCursor);
        {
            WaitCursorGuard inner;
            EXPECT_EQ(CursorManager::busyCount(), 2);
            CursorManager::setCursor(5);
            EXPECT_EQ(shown(), Qt::WaitCursor) << "cursor changes are ignored while busy";
        }
        EXPECT_EQ(shown(), Qt::WaitCursor);
        EXPECT_EQ(depth(), 1);
    }
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(CursorManager::busyCount(), 0);
}

TEST(CursorManager, BusyPhaseReplacesAHandleCursorAndLeavesTheDefault)
{
    CleanCursor clean;
    CursorManager::setCursor(2);
    {
        WaitCursorGuard guard;
        EXPECT_EQ(shown(), Qt::WaitCursor);
        EXPECT_EQ(depth(), 1);
    }
    EXPECT_EQ(depth(), 0);
}

TEST(CursorManager, ResetInsideABusyPhaseEndsItAtOnce)
{
    CleanCursor clean;
    {
        WaitCursorGuard outer;
        WaitCursorGuard inner;
        CursorManager::resetCursor();
        EXPECT_EQ(depth(), 0);
        EXPECT_EQ(CursorManager::busyCount(), 0);
    }
    // The unbalanced ends keep the counter at 0 and pop nothing more.
    EXPECT_EQ(CursorManager::busyCount(), 0);
    EXPECT_EQ(depth(), 0);
}
