#include "widgets/UiUtilities.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionComboBox>

TEST(UiUtilities, WrapsOnlyPlainTooltipsBelowTheRoot)
{
    QWidget root;
    root.setToolTip(QStringLiteral("root tip"));
    struct Case { const char* tip; const char* expected; } cases[] = {
        {"plain text", "<span>plain text</span>"},
        {"<b>bold</b> text", "<b>bold</b> text"},
        {"line<br>break", "line<br>break"},
        {"", ""},
    };
    std::vector<QLabel*> children;
    for (const Case& c : cases) {
        auto* label = new QLabel(&root);
        label->setToolTip(QString::fromUtf8(c.tip));
        children.push_back(label);
    }
    auto* grandchild = new QLabel(children[1]);
    grandchild->setToolTip(QStringLiteral("deep"));

    wrapToolTipsAsRichText(&root);
    wrapToolTipsAsRichText(nullptr);

    EXPECT_EQ(root.toolTip(), QStringLiteral("root tip"));
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(children[i]->toolTip(), QString::fromUtf8(cases[i].expected)) << cases[i].tip;
    EXPECT_EQ(grandchild->toolTip(), QStringLiteral("<span>deep</span>"));
}

TEST(UiUtilities, DialogGeometryIsStoredUnderTheObjectName)
{
    QSettings().remove(QStringLiteral("GeometryTestDialog"));
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("GeometryTestDialog"));
    dialog.setGeometry(100, 120, 300, 200);
    const QRect before = dialog.geometry();
    EXPECT_FALSE(restoreDialogGeometry(&dialog));
    EXPECT_EQ(dialog.geometry(), before);

    saveDialogGeometry(&dialog);
    EXPECT_TRUE(QSettings().contains(QStringLiteral("GeometryTestDialog/geometry")));
    dialog.setGeometry(10, 10, 50, 50);
    EXPECT_TRUE(restoreDialogGeometry(&dialog));
    EXPECT_EQ(dialog.size(), QSize(300, 200));
    QSettings().remove(QStringLiteral("GeometryTestDialog"));
}

TEST(UiUtilities, EmptyComboGetsArrowPlusOneLetter)
{
    QComboBox combo;
    fitComboWidthToItems(&combo);
    const int arrow = comboArrowWidth(&combo);
    const int m = QFontMetrics(combo.font()).boundingRect(QStringLiteral("m")).width();
    EXPECT_EQ(combo.minimumWidth(), arrow + m);

    combo.addItem(QStringLiteral("a much longer item text"));
    fitComboWidthToItems(&combo);
    EXPECT_EQ(combo.minimumWidth(),
              arrow + m + QFontMetrics(combo.font()).horizontalAdvance(QStringLiteral("a much longer item text")));
}

TEST(UiUtilities, FirstColumnsOfTwoGridsGetTheWiderWidth)
{
    QWidget host;
    auto* outer = new QVBoxLayout(&host);
    auto* a = new QGridLayout;
    auto* b = new QGridLayout;
    outer->addLayout(a);
    outer->addLayout(b);
    auto* shortLabel = new QLabel(QStringLiteral("x"));
    auto* longLabel = new QLabel(QStringLiteral("a considerably longer label"));
    a->addWidget(shortLabel, 0, 0);
    b->addWidget(longLabel, 1, 0);
    alignFirstColumns(a, b);
    EXPECT_EQ(a->columnMinimumWidth(0), longLabel->sizeHint().width());
    EXPECT_EQ(b->columnMinimumWidth(0), longLabel->sizeHint().width());
}

TEST(UiUtilities, PointOffEveryScreenFallsBackToTheFirstScreen)
{
    ASSERT_FALSE(QGuiApplication::screens().isEmpty());
    EXPECT_EQ(availableGeometryAt(QPoint(-100000, -100000)), QGuiApplication::screens().first()->availableGeometry());
}

TEST(UiUtilities, RetainSizeFlagWithoutHiding)
{
    QWidget parent;
    auto* child = new QWidget(&parent);
    parent.show();
    setRetainSizeWhenHidden(child, true, false);
    EXPECT_TRUE(child->isVisible());
    EXPECT_TRUE(child->sizePolicy().retainSizeWhenHidden());
    setRetainSizeWhenHidden(child, true, true);
    EXPECT_FALSE(child->isVisible());
}
