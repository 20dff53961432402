#include "widgets/ExportDialogRows.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSettings>

TEST(ExportDialogPlacement, TheFrameIsCentredAndItsTopLeftStaysOnTheArea)
{
    const QRect available(100, 50, 1000, 800); // centre (599, 449)
    struct Case {
        QRect frame;
        QPoint expected;
    } cases[] = {
        {QRect(0, 0, 400, 300), QPoint(400, 300)},
        {QRect(700, 900, 401, 301), QPoint(399, 299)},
        {QRect(0, 0, 1400, 300), QPoint(100, 300)}, // wider than the area: left edge kept
        {QRect(0, 0, 400, 1200), QPoint(400, 50)},  // taller: the title bar stays on screen
    };
    for (const Case& c : cases) {
        const QPoint placed = ExportDialogRows::centredFramePosition(c.frame, available);
        EXPECT_EQ(placed, c.expected) << c.frame.width() << "x" << c.frame.height();
    }
}

TEST(ExportDialogPlacement, ADialogWithoutStoredGeometryIsCentredOnItsScreenOnceShown)
{
    QSettings().remove(QStringLiteral("PlacementTestDialog"));
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("PlacementTestDialog"));
    dialog.resize(320, 200);
    dialog.move(0, 0);
    ExportDialogRows::placeOnScreen(&dialog);
    dialog.show();
    QCoreApplication::processEvents();
    ASSERT_NE(dialog.screen(), nullptr);
    const QRect available = dialog.screen()->availableGeometry();
    const QPoint offset = dialog.frameGeometry().center() - available.center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
    dialog.close();
}
