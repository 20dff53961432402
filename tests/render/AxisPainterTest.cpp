#include "render/AxisPainter.h"

#include "options/LinLogConverter.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

class AxisPainterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        image.fill(Qt::black);
        // 0 at x = 50, 1000 at x = 550.
        mapping.centre = 500.0;
        mapping.valueSpan = 1000.0;
        mapping.pixelsPerValue = 0.5;
        mapping.valuesPerPixel = 2.0;
        mapping.centrePixel = 300.0;
        axis.applyFontAndColor();
        axis.labelPositions = &positions;
    }

    // Ticks whose line starts at x (vertical ticks of a horizontal axis), base line excluded.
    std::vector<QLine> ticksAt(int x) const
    {
        std::vector<QLine> found;
        for (size_t i = 1; i < axis.tickLines.size(); ++i)
            if (axis.tickLines[i].x1() == x && axis.tickLines[i].x2() == x)
                found.push_back(axis.tickLines[i]);
        return found;
    }

    bool inkBetween(int x0, int x1) const
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x)
                if (qGray(image.pixel(x, y)) > 100)
                    return true;
        return false;
    }

    QImage image{600, 60, QImage::Format_RGB32};
    LinearMapping mapping;
    AxisPainter axis{&mapping, nullptr, false};
    std::vector<double> positions;
};

TEST_F(AxisPainterTest, LinearLabelsSitOnRoundValuesApartByTheirWidth)
{
    {
        QPainter painter(&image);
        axis.drawHorizontalLinearAxis(painter, 0, 600, 60, 0.0, 1000.0, false);
    }
    ASSERT_GE(positions.size(), 3u);
    EXPECT_EQ(positions.front(), 50.0);
    const double stepPx = positions[1] - positions[0];
    const double stepValue = stepPx / mapping.pixelsPerValue;
    const double mantissa = stepValue / std::pow(10.0, std::floor(std::log10(stepValue)));
    EXPECT_TRUE(mantissa == 1.0 || mantissa == 5.0) << stepValue;
    for (size_t i = 1; i < positions.size(); ++i)
        EXPECT_DOUBLE_EQ(positions[i] - positions[i - 1], stepPx);
    EXPECT_LE(positions.back(), 550.0);
    EXPECT_GE(stepPx, QFontMetrics(axis.font).horizontalAdvance(QStringLiteral("1000")));
    // Base line, ticks and the first label were painted.
    EXPECT_TRUE(inkBetween(40, 60));
    // An empty range draws nothing at all.
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        axis.drawHorizontalLinearAxis(painter, 0, 600, 60, 5.0, 5.0, false);
    }
    EXPECT_FALSE(inkBetween(0, 600));
}

TEST_F(AxisPainterTest, LabelCollidingWithTheTitleIsDropped)
{
    {
        QPainter painter(&image);
        axis.drawHorizontalLinearAxis(painter, 0, 600, 60, 0.0, 1000.0, true);
    }
    ASSERT_GE(positions.size(), 3u);
    // The label under the title loses its text and gets a medium tick; one further left keeps both.
    const std::vector<QLine> last = ticksAt(int(positions.back()));
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].y2() - last[0].y1(), axis.sizes[3]);
    const std::vector<QLine> earlier = ticksAt(int(positions[1]));
    ASSERT_EQ(earlier.size(), 1u);
    EXPECT_EQ(earlier[0].y2() - earlier[0].y1(), axis.sizes[4]);
}

// A scale drawn again (as a time scale is at every scrolled frame) lays out none of its texts
// again, and draws the same picture; another font measures anew, at that font's widths.
TEST_F(AxisPainterTest, TextWidthsAreMeasuredOncePerFont)
{
    auto draw = [&](double start, double end) {
        image.fill(Qt::black);
        QPainter painter(&image);
        axis.drawHorizontalLinearAxis(painter, 0, 600, 60, start, end, false);
    };
    draw(0.0, 1000.0);
    const long long layouts = axis.measures.layouts;
    EXPECT_GT(layouts, 0);
    const QImage first = image.copy();
    const std::vector<double> firstPositions = positions;
    draw(0.0, 1000.0);
    EXPECT_EQ(axis.measures.layouts, layouts);
    EXPECT_EQ(image, first);
    EXPECT_EQ(positions, firstPositions);
    // Scrolled on by a label: only the new label's text is laid out.
    draw(200.0, 1200.0);
    EXPECT_LE(axis.measures.layouts, layouts + 1);

    const QString text = QStringLiteral("12:34.5");
    EXPECT_EQ(axis.measures.advance(axis.font, text), QFontMetrics(axis.font).horizontalAdvance(text));
    EXPECT_EQ(axis.measures.uprightHeight(axis.font, text), QFontMetrics(axis.font).boundingRect(text).height());
    QFont larger = axis.font;
    larger.setPointSizeF(axis.font.pointSizeF() * 3.0);
    const long long before = axis.measures.layouts;
    EXPECT_EQ(axis.measures.advance(larger, text), QFontMetrics(larger).horizontalAdvance(text));
    EXPECT_EQ(axis.measures.layouts, before + 1);
    EXPECT_GT(axis.measures.advance(larger, text), axis.measures.advance(axis.font, text));
    // A text longer than the cache keeps is measured every time, rightly.
    const QString longText(100, QLatin1Char('8'));
    EXPECT_EQ(axis.measures.advance(axis.font, longText), QFontMetrics(axis.font).horizontalAdvance(longText));
}

TEST_F(AxisPainterTest, LogAxisHasOneTickPerDecade)
{
    LinLogConverter log;
    log.setScaleMode(1, false);
    log.setViewExtent(600);
    log.setRange(20.0, 20000.0, false);
    AxisPainter logAxis(&mapping, &log, false);
    logAxis.applyFontAndColor();
    {
        QPainter painter(&image);
        logAxis.drawHorizontalLogAxis(painter, 0, 600, 60, 20.0, 20000.0);
    }
    axis.tickLines = logAxis.tickLines;
    // Each tick on the pixel that holds its value's exact position (not the rounded one).
    auto pixelHolding = [&](double value) {
        return int(std::floor(log.pixelStart() + log.pixelEnd() - log.toPixelFlipped(value)));
    };
    for (double decade : {100.0, 1000.0, 10000.0}) {
        EXPECT_EQ(ticksAt(pixelHolding(decade)).size(), 1u) << decade;
        EXPECT_TRUE(ticksAt(pixelHolding(decade) + 1).empty() && ticksAt(pixelHolding(decade) - 1).empty()) << decade;
    }
    EXPECT_EQ(ticksAt(pixelHolding(20.0)).size(), 1u);
    EXPECT_EQ(ticksAt(pixelHolding(20000.0)).size(), 1u);
    EXPECT_GT(logAxis.tickLines.size(), 10u);
    // Tick x positions never repeat.
    std::vector<int> xs;
    for (size_t i = 1; i < logAxis.tickLines.size(); ++i)
        xs.push_back(logAxis.tickLines[i].x1());
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(std::adjacent_find(xs.begin(), xs.end()), xs.end());
    // A range that is not positive draws the base line only.
    {
        QPainter painter(&image);
        logAxis.drawHorizontalLogAxis(painter, 0, 600, 60, 0.0, 20000.0);
    }
    EXPECT_EQ(logAxis.tickLines.size(), 1u);
}

TEST(AxisTitlesTest, WordsUnitsAndSamples)
{
    AxisPainter::initAxisTitles(true);
    EXPECT_EQ(AxisPainter::title(3), QStringLiteral("Frequency (Hz)"));
    EXPECT_EQ(AxisPainter::titleUnit(3), QStringLiteral("Hz"));
    EXPECT_EQ(AxisPainter::titleUnit(5), QString());
    EXPECT_EQ(AxisPainter::title(11), QStringLiteral("EGG cycle_time"));
    LinearMapping m;
    AxisPainter a(&m, nullptr, false);
    EXPECT_EQ(a.sizes, (std::array<int, 12>{1, 2, 1, 2, 3, 2, 3, 4, 1, 5, 4, 1}));
    a.applyFontAndColor();
    a.titleIndex = 3;
    const QFontMetrics metrics(a.font);
    EXPECT_EQ(a.labelWidth(true),
              std::max(metrics.horizontalAdvance(QStringLiteral("Hz")), metrics.horizontalAdvance(QStringLiteral("200000")))
                  + 4 + 3);
    EXPECT_EQ(a.axisStripTop(100), 100 - a.fontHeight - 4);
}

}  // namespace

#include "foundation/FrameNumberFormatter.h"

namespace {

TEST(AxisPainterPlacementTest, MirroredAxisPutsTheStartAtTheBottom)
{
    QImage image(80, 600, QImage::Format_RGB32);
    LinearMapping m;  // 0 at y = 50, 1000 at y = 550 before mirroring
    m.centre = 500.0;
    m.pixelsPerValue = 0.5;
    m.centrePixel = 300.0;
    std::vector<double> positions;
    AxisPainter axis(&m, nullptr, false);
    axis.applyFontAndColor();
    axis.labelPositions = &positions;
    QPainter painter(&image);
    axis.drawVerticalMirroredAxis(painter, 0, 80, 0, 600, 0.0, 1000.0, false, 60.0);
    ASSERT_GE(positions.size(), 2u);
    EXPECT_EQ(positions.front(), 550.0);
    EXPECT_LT(positions[1], positions[0]);
    // Ticks run leftwards from the right edge.
    const QLine& firstTick = axis.tickLines[1];
    EXPECT_EQ(firstTick.y1(), 550);
    EXPECT_EQ(firstTick.x1(), 80 - axis.sizes[0]);
    EXPECT_LT(firstTick.x2(), firstTick.x1());
}

TEST(AxisPainterPlacementTest, TimeAxisTicksEveryTenSecondsWithTheFormattersTitle)
{
    QImage image(600, 60, QImage::Format_RGB32);
    LinearMapping m;  // 0 .. 180 s over 600 px
    m.centre = 90.0;
    m.pixelsPerValue = 600.0 / 180.0;
    m.centrePixel = 300.0;
    FrameNumberFormatter formatter(180.0, true, true);
    std::vector<double> positions;
    AxisPainter axis(&m, nullptr, &formatter, false);
    axis.applyFontAndColor();
    axis.labelPositions = &positions;
    axis.titleIndex = 3;
    QPainter painter(&image);
    axis.drawHorizontalLinearAxis(painter, 0, 600, 60, 0.0, 180.0, false);
    EXPECT_EQ(axis.titleIndex, formatter.typeIndex());
    ASSERT_GE(axis.tickLines.size(), 3u);
    EXPECT_NEAR(axis.tickLines[2].x1() - axis.tickLines[1].x1(), 10.0 * m.pixelsPerValue, 1.0);
    ASSERT_GE(positions.size(), 2u);
    const double labelSeconds = (positions[1] - positions[0]) / m.pixelsPerValue;
    EXPECT_TRUE(std::abs(labelSeconds - 30.0) < 0.5 || std::abs(labelSeconds - 60.0) < 0.5) << labelSeconds;
}

}  // namespace

namespace {

// A span painted alone (the painter clipped to it) is the same as those columns of the picture
// painted whole, for spans that cut labels, hold the title or none; the ticks and labels wholly
// outside the span are left out.
TEST_F(AxisPainterTest, ASpanPaintedAloneIsThatPartOfTheWholePicture)
{
    const auto draw = [&](int from, int to) {
        image.fill(Qt::black);
        axis.paintFrom = from;
        axis.paintTo = to;
        QPainter painter(&image);
        painter.setClipRect(QRect(from, 0, to - from, image.height()));
        axis.drawHorizontalLinearAxis(painter, 50, 550, 60, 0.0, 1000.0, true);
        return int(axis.tickLines.size());
    };
    const int wholeTicks = draw(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    const QImage whole = image.copy();
    ASSERT_GE(positions.size(), 3u);
    const struct
    {
        int from;
        int to;
    } spans[] = {{0, 90},
                 {int(positions[1]) - 3, int(positions[1]) + 4},
                 // The halves of a label, without its tick.
                 {int(positions[1]) + 2, int(positions[1]) + 40},
                 {int(positions[1]) - 40, int(positions[1]) - 1},
                 {420, 600},
                 {0, 600},
                 {200, 201}};
    for (const auto& span : spans) {
        const int ticks = draw(span.from, span.to);
        if (span.to - span.from < 600) {
            EXPECT_LT(ticks, wholeTicks) << span.from << " the whole axis was drawn";
        }
        int differing = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = span.from; x < span.to; ++x)
                differing += image.pixel(x, y) != whole.pixel(x, y);
        EXPECT_EQ(differing, 0) << span.from << " .. " << span.to;
    }
}

// Texts kept as glyphs draw pixel for pixel as QPainter::drawText draws them: labels and titles of
// every kind the scales carry, in the scales' font and others, on plain and banded backgrounds,
// whole and cut by the picture's edges, in a painter translated as a clipped strip's may be. A
// text drawn again is not shaped again; another font shapes anew.
TEST_F(AxisPainterTest, ShapedTextsDrawAsDrawTextDoes)
{
    QFont bold = axis.font;
    bold.setBold(true);
    QFont large = axis.font;
    large.setPointSizeF(axis.font.pointSizeF() * 2.3);
    QFont italic = axis.font;
    italic.setItalic(true);
    const QFont fonts[] = {axis.font, bold, large, italic};
    const QString texts[] = {QStringLiteral("0:00"),      QStringLiteral("1:23.5"),        QStringLiteral("-144"),
                             QStringLiteral("10:00:00.000"), QStringLiteral("Time (m:s)"), QStringLiteral("Frequency (Hz)"),
                             QStringLiteral("Vibrato Extent (ct)"), QStringLiteral("fi ff AV To"), QStringLiteral("0.001")};
    const QPoint places[] = {{3, 40}, {-7, 30}, {571, 45}, {250, 8}};
    const struct
    {
        QColor pen;
        QColor back;
        QColor band;
    } colours[] = {{Qt::white, Qt::black, QColor(40, 60, 200)}, {QColor(20, 20, 20), QColor(236, 233, 216), QColor(255, 200, 120)}};
    AxisPainter::ShapedTexts shaped;
    for (const QFont& font : fonts)
        for (const auto& colour : colours)
            for (const QPoint& translation : {QPoint(0, 0), QPoint(-13, 4)}) {
                // 0: the backgrounds alone, 1: drawText, 2: kept glyphs.
                const auto paint = [&](int how) {
                    QImage picture(600, 60, QImage::Format_RGB32);
                    picture.fill(colour.back);
                    QPainter painter(&picture);
                    painter.fillRect(QRect(240, 0, 90, 60), colour.band);
                    painter.setRenderHint(QPainter::TextAntialiasing, true);
                    painter.translate(translation);
                    painter.setFont(font);
                    painter.setPen(colour.pen);
                    for (const QString& text : texts)
                        for (const QPoint& at : places) {
                            if (how == 2)
                                shaped.draw(painter, at.x(), at.y(), text);
                            else if (how == 1)
                                painter.drawText(at.x(), at.y(), text);
                        }
                    return picture;
                };
                const QImage reference = paint(1);
                ASSERT_NE(reference, paint(0)) << "no text was drawn";
                const QImage drawn = paint(2);
                int differing = 0;
                for (int y = 0; y < reference.height(); ++y)
                    for (int x = 0; x < reference.width(); ++x)
                        differing += drawn.pixel(x, y) != reference.pixel(x, y);
                EXPECT_EQ(differing, 0) << font.toString().toStdString() << " moved by " << translation.x();
                // Drawn again, nothing is shaped again.
                const long long before = shaped.shaped;
                EXPECT_EQ(paint(2), reference);
                EXPECT_EQ(shaped.shaped, before);
            }
    // A new font shapes its texts anew.
    const long long before = shaped.shaped;
    QImage picture(100, 30, QImage::Format_RGB32);
    QPainter painter(&picture);
    QFont other = axis.font;
    other.setPointSizeF(axis.font.pointSizeF() * 1.5);
    painter.setFont(other);
    shaped.draw(painter, 2, 20, texts[0]);
    EXPECT_EQ(shaped.shaped, before + 1);
}

} // namespace
