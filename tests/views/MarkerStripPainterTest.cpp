/*
 * Checks how markers and an average range become hit positions and pixels on a strip. Each test
 * fills a Strip with markers, paints them into a white QImage and then compares the returned hit
 * lists or samples single pixels. Frames map to pixels at 0.1, so the 2000 visible frames cover
 * 200 pixels and every expected position is a frame number divided by ten. The lists are created
 * anew in each paint call, so results never add up across calls.
 */
#include "engine/store/database/FileMarker.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "views/MarkerStripPainter.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>

namespace markerStripPainterTest {

// Red sits in the low byte and blue in the high one, the reverse of the order in Qt's QRgb.
constexpr std::int32_t kRedRgb = 0x0000ff;
constexpr std::int32_t kBlueRgb = 0xff0000;

// A marker list with its placeholder first; one pixel per 10 frames.
struct Strip
{
    Strip() { data.markers.emplace_back(); }
    FileMarker& add(int start, int end, std::int64_t id, int kind = MarkerKindRange, bool selected = false,
                    std::int32_t rgb = kRedRgb, const std::wstring& text = L"m")
    {
        data.markers.emplace_back(FrameRange(start, end), 1, id, text, rgb, kind, selected);
        return data.markers.back();
    }
    MarkerStripPainter::HitLists paint(QImage* image, int labelHeight, const FrameRange& average = FrameRange())
    {
        MarkerStripPainter::HitLists lists;
        QPainter painter;
        if (image)
            painter.begin(image);
        // The painter is local, so its destructor ends the painting before the caller reads the
        // image.
        MarkerStripPainter p{image ? &painter : nullptr, image ? image->height() : 0, labelHeight, &lists};
        p.drawMarkers(QFont(), data, mapping, visible, average);
        return lists;
    }
    FileMarkerData data;
    MarkerPixelMapping mapping{0.0, 0.1, 0.0};
    FrameRange visible{0, 2000};
};

} // namespace markerStripPainterTest

using namespace markerStripPainterTest;

TEST(MarkerStripPainterTest, RecordsHitPositionsByKindEvenWithoutALabelBand)
{
    Strip s;
    s.add(100, 500, 1);                                   // range: edges 10 and 50
    s.add(600, 600, 2, MarkerKindPoint);                  // point at 60
    s.add(700, 900, 3, MarkerKindTake);                   // labelled range: start 70
    s.add(1000, 1015, 4);                                 // 1.5 px wide: a point at 100
    s.add(1200, 1400, 5, MarkerKindRange, true);          // selected: list 3
    s.add(2000, 2000, 6, MarkerKindPoint);                // exactly at the end of the view: not drawn
    s.add(-300, 150, 7);                                  // left of the strip: clamped to 0
    QImage image(220, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QImage before = image;
    const auto lists = s.paint(&image, 0, FrameRange(1500, 1800));
    EXPECT_EQ(lists[MarkerStripPainter::RangeEdges], (std::vector<int>{10, 50, 0, 15}));
    // The point at 60 was added before the narrow range at 100 yet is expected after it, so this
    // list does not follow the order of adding.
    EXPECT_EQ(lists[MarkerStripPainter::Points], (std::vector<int>{100, 60}));
    EXPECT_EQ(lists[MarkerStripPainter::LabelledStarts], (std::vector<int>{70}));
    // Edges of the selected marker (1200 and 1400) come first, then those of the average range
    // passed to paint.
    EXPECT_EQ(lists[MarkerStripPainter::SelectedAndAverage], (std::vector<int>{120, 140, 150, 180}));
    EXPECT_EQ(image, before) << "a band of height 0 paints nothing";

    MarkerStripPainter quiet{nullptr, 0, 20, nullptr};
    quiet.drawMarkers(QFont(), s.data, s.mapping, s.visible, FrameRange());  // no lists: nothing recorded, no crash
}

TEST(MarkerStripPainterTest, CurrentMarkerIsPaintedOverOverlappingOnes)
{
    // The markers cover pixels 10 to 100 and 50 to 150, so x = 75 lies in both and x = 130 only in
    // the blue one. Their texts are empty to keep label glyphs off the sampled pixels.
    Strip s;
    s.add(100, 1000, 1, MarkerKindRange, false, kRedRgb, L"");
    s.add(500, 1500, 2, MarkerKindRange, false, kBlueRgb, L"");
    QImage image(200, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    s.data.currentId = 1;
    s.paint(&image, 20);
    const QColor overlap(image.pixel(75, 10));
    EXPECT_GT(overlap.red(), 200) << "the current (red) marker lies on top";
    EXPECT_LT(overlap.blue(), 50);
    EXPECT_GT(QColor(image.pixel(130, 10)).blue(), 200);
    EXPECT_EQ(QColor(image.pixel(130, 25)), QColor(Qt::white)) << "nothing below the band";

    image.fill(Qt::white);
    // Zero matches neither added marker, which leaves the list order to decide.
    s.data.currentId = 0;
    s.paint(&image, 20);
    EXPECT_GT(QColor(image.pixel(75, 10)).blue(), 200) << "without a current marker the later one lies on top";
}

TEST(MarkerStripPainterTest, PointMarkerIsATriangleAboveTheBandBottom)
{
    Strip s;
    s.add(800, 800, 1, MarkerKindPoint, false, kBlueRgb);
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    s.paint(&image, 20);
    // Tip at (80, 21), base 12 rows higher and 12 px wide.
    EXPECT_GT(QColor(image.pixel(80, 14)).blue(), 200);
    // The first sample lies below the tip; the next is at the triangle's height but left of its
    // base, which spans about 74 to 86.
    EXPECT_EQ(QColor(image.pixel(80, 30)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(70, 14)), QColor(Qt::white));
}

TEST(MarkerStripPainterTest, AverageRangeIsAFrameOfWidthThree)
{
    Strip s;
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    const auto lists = s.paint(&image, 20, FrameRange(500, 1500));
    EXPECT_EQ(lists[MarkerStripPainter::SelectedAndAverage], (std::vector<int>{50, 150}));
    const QColor line = tableQColor(13);
    EXPECT_EQ(QColor(image.pixel(50, 12)), line);
    EXPECT_EQ(QColor(image.pixel(150, 12)), line);
    EXPECT_EQ(QColor(image.pixel(100, 12)), QColor(Qt::white)) << "unfilled";
    // Frames 500 to 515 are 1.5 pixels. Only the list is examined, so painting over the earlier
    // frame does no harm.
    EXPECT_TRUE(s.paint(&image, 20, FrameRange(500, 515))[MarkerStripPainter::SelectedAndAverage].empty())
        << "a range of 2 pixels or less is left out";
}
