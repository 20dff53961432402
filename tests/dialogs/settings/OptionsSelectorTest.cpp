// The settings sheet's page list: its size for its rows, the colours of its rows as painted, and
// the icon cache.
#include "dialogs/settings/OptionsSelectorWnd.h"
#include "foundation/ScreenScale.h"

#include <QApplication>
#include <QHoverEvent>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

namespace OptionsSelectorTestDetail {

QVector<OptionsSelectorWnd::Entry> twelvePages()
{
    const char* const names[] = {"record_opt", "playback_opt", "analyzer_opt", "analyzer_view", "colorscheme", "scale",
                                 "notes", "ambitus", "navigation", "keyboard", "fonts", "advanced_settings"};
    QVector<OptionsSelectorWnd::Entry> entries;
    for (const char* name : names) {
        const QString base = QStringLiteral(":/res/icohd_%1_512").arg(QLatin1String(name));
        entries.append({base + QStringLiteral("@2x.png"), base + QStringLiteral("_h@2x.png"),
                        QStringLiteral("Page %1").arg(QLatin1String(name))});
    }
    return entries;
}

class Selector : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScreenScale::setMetricsSource([] { return std::optional<ScreenMetrics>(ScreenMetrics{}); });
    }
    void TearDown() override { ScreenScale::setMetricsSource({}); }
};

TEST_F(Selector, TwelveRowsFitWithoutScrollingBesideTheWidestTitle)
{
    OptionsSelectorWnd selector(nullptr);
    QVector<OptionsSelectorWnd::Entry> pages = twelvePages();
    pages[3].title = QStringLiteral("A much longer page title than the others");
    selector.setPages(pages);
    ASSERT_EQ(selector.count(), 12);
    const QMargins margins = selector.contentsMargins();
    EXPECT_GE(selector.minimumHeight(), 12 * 37 + 2 + margins.top() + margins.bottom());
    EXPECT_EQ(selector.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(selector.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    const QFontMetrics metrics(OptionsSelectorDelegate::rowFont(selector.font()));
    EXPECT_EQ(selector.width(), metrics.horizontalAdvance(pages[3].title) + 60);
    EXPECT_TRUE(selector.item(0)->icon().isNull()) << "the list holds no icons of its own";
}

// The selected row stays selected under the pointer; another row under the pointer is lighter
// than a plain one. Read back from the list as painted.
TEST_F(Selector, RowColoursFollowSelectionAndPointer)
{
    OptionsSelectorWnd selector(nullptr);
    selector.setPages(twelvePages());
    selector.resize(selector.width(), selector.minimumHeight());
    selector.show();
    selector.setCurrentRow(2);

    auto rowColour = [&selector](int row) {
        const QImage image = selector.viewport()->grab().toImage();
        const QRect rect = selector.visualItemRect(selector.item(row));
        return QColor(image.pixel(rect.right() - 3, rect.center().y()));
    };
    auto hover = [&selector](int row) {
        const QPoint at = selector.visualItemRect(selector.item(row)).center();
        QHoverEvent move(QEvent::HoverMove, at, at, QPoint(-1, -1));
        QApplication::sendEvent(selector.viewport(), &move);
    };
    EXPECT_EQ(rowColour(2), QColor(63, 68, 80));
    EXPECT_EQ(rowColour(5), QColor(40, 46, 59));
    hover(5);
    EXPECT_EQ(rowColour(5), QColor(50, 56, 69));
    hover(2);
    EXPECT_EQ(rowColour(2), QColor(63, 68, 80)) << "the selected row under the pointer";
    EXPECT_EQ(rowColour(5), QColor(40, 46, 59));
}

TEST_F(Selector, RowsPaintTheirLinesAndAnUnlistedRowOnlyThose)
{
    OptionsSelectorDelegate delegate(nullptr);
    delegate.entries = twelvePages().mid(0, 1);
    QListWidget list;
    list.addItem(QStringLiteral("listed"));
    list.addItem(QStringLiteral("unlisted"));
    QImage image(200, 37, QImage::Format_RGB32);
    for (int row = 0; row < 2; ++row) {
        image.fill(Qt::magenta);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 200, 37);
        option.font = list.font();
        delegate.paint(&painter, option, list.model()->index(row, 0));
        painter.end();
        EXPECT_EQ(QColor(image.pixel(100, 0)), QColor(50, 55, 67)) << row;
        EXPECT_EQ(QColor(image.pixel(100, 35)), QColor(31, 37, 48)) << row;
        // The icon sits 12 pixels in and 9 down; an unlisted row has none and no text.
        int background = 0;
        for (int y = 1; y < 35; ++y)
            for (int x = 0; x < 200; ++x)
                background += QColor(image.pixel(x, y)) == QColor(40, 46, 59);
        if (row == 0)
            EXPECT_LT(background, 200 * 34 - 100) << "icon and title are drawn";
        else
            EXPECT_EQ(background, 200 * 34) << "only the background and the lines";
    }
}

TEST_F(Selector, AnIconFileIsLoadedOncePerSize)
{
    const QString path = QStringLiteral(":/res/icohd_scale_512@2x.png");
    const int before = OptionsSelectorDelegate::iconLoads();
    const QPixmap first = OptionsSelectorDelegate::scaledIcon(path, QSize(23, 23));
    const QPixmap again = OptionsSelectorDelegate::scaledIcon(path, QSize(23, 23));
    EXPECT_EQ(OptionsSelectorDelegate::iconLoads(), before + 1);
    EXPECT_EQ(first.cacheKey(), again.cacheKey());
    EXPECT_EQ(first.deviceIndependentSize().toSize(), QSize(23, 23));
    const QPixmap larger = OptionsSelectorDelegate::scaledIcon(path, QSize(46, 46));
    EXPECT_EQ(OptionsSelectorDelegate::iconLoads(), before + 2);
    EXPECT_EQ(larger.deviceIndependentSize().toSize(), QSize(46, 46));
}

} // namespace OptionsSelectorTestDetail
