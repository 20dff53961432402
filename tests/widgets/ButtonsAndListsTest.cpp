#include "widgets/CheckableItemList.h"
#include "widgets/SmallButtons.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QStandardItemModel>

#include <utility>
#include <vector>

namespace {

struct ListSignals
{
    std::vector<std::pair<int, bool>> checks;
    std::vector<int> currents;
    std::vector<bool> expansions;
    explicit ListSignals(CheckableItemList& list)
    {
        QObject::connect(&list, &CheckableItemList::itemCheckStateChanged,
                         [this](int row, bool checked) { checks.emplace_back(row, checked); });
        QObject::connect(&list, &CheckableItemList::currentIndexChanged, [this](int row) { currents.push_back(row); });
        QObject::connect(&list, &CheckableItemList::expansionStateChanged,
                         [this](bool expanded) { expansions.push_back(expanded); });
    }
};

} // namespace

TEST(CheckableItemList, ClosedFaceSumsUpTheCheckedItems)
{
    struct Case { std::vector<bool> checked; const char* text; } cases[] = {
        {{false, false, false}, "Select Item"},
        {{true, false, false}, "A"},
        {{true, true, false}, "A, B"},
        {{true, true, true}, "A, B + 1 more"},
        {{false, true, true}, "B, C"},
    };
    for (const Case& c : cases) {
        CheckableItemList list;
        const char* names[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i)
            list.addItem(QString::fromLatin1(names[i]), i, c.checked[static_cast<size_t>(i)]);
        EXPECT_TRUE(list.combo()->displayText().isEmpty()) << "adding does not refresh the face";
        list.combo()->updateDisplayText();
        EXPECT_EQ(list.combo()->displayText(), QString::fromLatin1(c.text));
    }
}

TEST(CheckableItemList, ChangesInEitherViewReachTheOtherAndAreReportedOnce)
{
    CheckableItemList list;
    ListSignals seen(list);
    list.addItem(QStringLiteral("A"), 10, true);
    list.addItem(QStringLiteral("B"), 11, false);
    EXPECT_EQ(list.list()->item(1)->data(Qt::UserRole).toInt(), 11);
    EXPECT_EQ(list.combo()->standardModel()->item(1)->data(Qt::UserRole + 1).toInt(), 11);

    // Unticking in the combo's pop-up.
    list.combo()->standardModel()->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(list.list()->item(0)->checkState(), Qt::Unchecked);
    ASSERT_EQ(seen.checks.size(), 1u);
    EXPECT_EQ(seen.checks[0], std::make_pair(0, false));
    EXPECT_TRUE(seen.currents.empty());

    // Ticking in the combo also makes the item current.
    list.combo()->standardModel()->item(1)->setCheckState(Qt::Checked);
    ASSERT_EQ(seen.checks.size(), 2u);
    EXPECT_EQ(seen.checks[1], std::make_pair(1, true));
    EXPECT_EQ(seen.currents, std::vector<int>{1});

    // Ticking in the expanded list.
    list.list()->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(list.combo()->standardModel()->item(0)->checkState(), Qt::Checked);
    ASSERT_EQ(seen.checks.size(), 3u);
    EXPECT_EQ(seen.checks[2], std::make_pair(0, true));
    EXPECT_EQ(list.combo()->displayText(), QStringLiteral("A, B"));
}

TEST(CheckableItemList, CurrentIndexOutsideTheListChangesNothing)
{
    CheckableItemList list;
    ListSignals seen(list);
    list.addItem(QStringLiteral("A"), 0, false);
    list.setCurrentIndex(-1);
    list.setCurrentIndex(1);
    EXPECT_TRUE(seen.currents.empty());
    list.setCurrentIndex(0);
    EXPECT_EQ(seen.currents, std::vector<int>{0});
    EXPECT_EQ(list.list()->currentRow(), 0);
}

TEST(CheckableItemList, ArrowButtonsToggleTheView)
{
    CheckableItemList list;
    ListSignals seen(list);
    EXPECT_FALSE(list.isExpanded());
    list.expandButton()->click();
    EXPECT_TRUE(list.isExpanded());
    list.collapseButton()->click();
    EXPECT_FALSE(list.isExpanded());
    EXPECT_EQ(seen.expansions, (std::vector<bool>{true, false}));
}

TEST(ClickableLabel, EveryPressClicksAndLeavingPaintsTextBlack)
{
    ClickableLabel label;
    int clicks = 0;
    QObject::connect(&label, &ClickableLabel::clicked, [&clicks] { ++clicks; });
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), button, button, Qt::NoModifier,
                          QPointingDevice::primaryPointingDevice());
        QApplication::sendEvent(&label, &press);
    }
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(label.styleSheet().isEmpty());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label, &leave);
    EXPECT_EQ(label.styleSheet(), QStringLiteral("QLabel { color: black; }"));
}
