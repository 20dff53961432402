#include "widgets/AdjustedControls.h"
#include "widgets/FontStyleComboBox.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTest>

namespace {

class CountingCombo : public FontStyleComboBox
{
public:
    void itemHighlighted(int row) override { highlighted.push_back(row); }
    std::vector<int> highlighted;
};

} // namespace

TEST(FontStyleComboBox, PlainStyleLeavesAnEarlierStyle)
{
    FontStyleComboBox combo;
    FontStyleComboBox::addItemWithStyle(&combo, QStringLiteral("Standard"), true, false, 7);
    EXPECT_TRUE(combo.itemData(0, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(combo.itemData(0).toInt(), 7);
    FontStyleComboBox::setItemStyle(&combo, 0, false, false);
    EXPECT_TRUE(combo.itemData(0, Qt::FontRole).value<QFont>().bold());
    FontStyleComboBox::setItemStyle(&combo, 0, false, true);
    EXPECT_TRUE(combo.itemData(0, Qt::FontRole).value<QFont>().italic());
}

TEST(FontStyleComboBox, HeadersAreNeverHighlighted)
{
    CountingCombo combo;
    combo.addItem(QStringLiteral("Settings Profiles"));
    combo.setItemData(0, true, FontStyleRoles::Header);
    combo.addItem(QStringLiteral("Mine"));
    auto* delegate = qobject_cast<FontStyleComboBoxDelegate*>(combo.itemDelegate());
    ASSERT_NE(delegate, nullptr);
    QImage image(200, 20, QImage::Format_ARGB32);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 200, 20);
    option.state = QStyle::State_Selected | QStyle::State_Enabled;
    delegate->paint(&painter, option, combo.model()->index(0, 0));
    EXPECT_TRUE(combo.highlighted.empty());
    delegate->paint(&painter, option, combo.model()->index(1, 0));
    EXPECT_EQ(combo.highlighted, std::vector<int>{1});
}

TEST(FontStyleComboBox, PopupWidthIgnoresHeadersAndHeightFollowsTheItems)
{
    QWidget window;
    auto* combo = new AdjustedComboBox(&window);
    window.resize(300, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    combo->addItem(QStringLiteral("short"));
    combo->addItem(QStringLiteral("a header line that is far wider than any profile name"));
    combo->setItemData(1, true, FontStyleRoles::Header);
    combo->showPopup();
    const QFontMetrics metrics(combo->font());
    const int z = metrics.boundingRect(QStringLiteral("0")).width();
    EXPECT_EQ(combo->lastPopupMinimumSize().width(), 2 * z + metrics.boundingRect(QStringLiteral(" short ")).width());
    EXPECT_EQ(combo->lastPopupMinimumSize().height(), 2 * metrics.height());
    combo->hidePopup();
}

TEST(AdjustedSpinBox, KeepsItsPixmapUntilTheSizeChanges)
{
    QtAdjustedSpinBox box;
    box.resize(80, 24);
    QImage image(80, 24, QImage::Format_ARGB32);
    box.render(&image);
    const QPixmap* first = box.cachedPixmap();
    ASSERT_NE(first, nullptr);
    // Drawn one pixel wider on each side, so the widget's clip removes the style's side strips.
    EXPECT_EQ(first->size(), QSize(82, 24));
    box.render(&image);
    EXPECT_EQ(box.cachedPixmap(), first) << "a repaint at the same size reuses the pixmap";
    box.resize(120, 24);
    QImage wider(120, 24, QImage::Format_ARGB32);
    box.render(&wider);
    EXPECT_NE(box.cachedPixmap(), first);
    EXPECT_EQ(box.cachedPixmap()->size(), QSize(122, 24));
}
