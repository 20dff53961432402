#include "options/LinLogConverter.h"

#include "OptionsTestSupport.h"
#include "foundation/StringTable.h"
#include "options/FrequencyConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using OptionsTest::OverlayScope;
using OptionsTest::ParsedElement;
using OptionsTest::Written;

namespace {

LinLogConverter makeScale(int mode, double min, double max, int extent)
{
    LinLogConverter c;
    c.setScaleMode(mode, false);
    c.setRange(min, max, false);
    c.setViewExtent(extent);
    return c;
}

TEST(LinLogConverter, DefaultConstruction)
{
    LinLogConverter c;
    EXPECT_EQ(c.scaleMode(), 1);
    EXPECT_EQ(c.requiredMin(), 16.0);
    EXPECT_EQ(c.requiredMax(), 4186.0);
    EXPECT_EQ(c.reference(), 16.0);
    EXPECT_FALSE(c.adjustPianoKeys());
    EXPECT_EQ(c.pixelExtent(), 100.0);
    EXPECT_EQ(c.pixelCentre(), 50.0);
    EXPECT_TRUE(c.changed());
    EXPECT_TRUE(c.orderRange());
    EXPECT_FALSE(c.flipped());
}

struct RangeCase
{
    int mode;
    double min;
    double max;
    double expectedMin;
    double expectedMax;
};

TEST(LinLogConverter, SetRangeNormalisesTheEnds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const RangeCase cases[] = {
        {1, 100.0, 50.0, 50.0, 100.0},  // swapped
        {1, 0.0, 0.0, 1.0, 2.0},        // below 1 on a log scale, then widened
        {0, 0.0, 0.0, 0.0, 1.0},        // linear keeps 0
        {1, nan, 100.0, 1.0, 100.0},    // not a number becomes 0, then 1
        {0, inf, 5.0, 0.0, 5.0},
        {0, 5.0, 5.5, 5.0, 6.0},        // narrower than 1 is widened
        {0, -20.0, 10.0, -20.0, 10.0},
    };
    for (const RangeCase& c : cases) {
        LinLogConverter conv;
        conv.setScaleMode(c.mode, false);
        conv.setChanged(false);
        conv.setRange(c.min, c.max, false);
        EXPECT_EQ(conv.requiredMin(), c.expectedMin) << c.min << ".." << c.max;
        EXPECT_EQ(conv.requiredMax(), c.expectedMax) << c.min << ".." << c.max;
        EXPECT_TRUE(conv.changed());
    }
    LinLogConverter unordered;
    unordered.setOrderRange(false);
    unordered.setScaleMode(0, false);
    unordered.setRange(100.0, 50.0, false);
    EXPECT_EQ(unordered.requiredMin(), 100.0);
    EXPECT_EQ(unordered.requiredMax(), 50.0);
}

TEST(LinLogConverter, PianoKeySnappingWidensToKeyZones)
{
    const auto& fc = FrequencyConverter::instance();
    LinLogConverter c;
    c.setRange(65.0, 4186.0, true);
    EXPECT_EQ(c.requiredMin(), 65.0);
    EXPECT_EQ(c.requiredMax(), 4186.0);
    const double c0 = fc.lowestNoteFrequency();
    EXPECT_NEAR(c.reference(), c0 * std::pow(2.0, 55.0 / 28.0), 1e-9);        // lower edge of C2's zone
    const int gC8 = fc.keyGridPosition(96);
    EXPECT_EQ(gC8, 223);
    EXPECT_NEAR(c.scaledMax(), std::log2(c0 * std::pow(2.0, (gC8 + 4) / 28.0) / c.reference()), 1e-12);
    EXPECT_TRUE(c.adjustPianoKeys());

    // Ends outside 16 .. 18000 are not snapped.
    LinLogConverter wide;
    wide.setRange(10.0, 19000.0, true);
    EXPECT_EQ(wide.reference(), 10.0);
    EXPECT_NEAR(wide.scaledMax(), std::log2(1900.0), 1e-12);
}

TEST(LinLogConverter, ValueAndPixelOnALogarithmicScale)
{
    LinLogConverter c = makeScale(1, 100.0, 400.0, 200);
    EXPECT_EQ(c.toPixel(200.0), 100);
    EXPECT_DOUBLE_EQ(c.fromPixel(100.0), 200.0);
    EXPECT_EQ(c.toPixel(100.0), 0);
    EXPECT_EQ(c.toPixel(400.0), 200);
    EXPECT_EQ(c.toPixel(0.0), 0); // non-positive values sit at the reference
    EXPECT_DOUBLE_EQ(c.toPixelFlipped(100.0), 200.0);
    EXPECT_DOUBLE_EQ(c.fromFlippedPixel(200), 100.0);

    c.setFlipped(true);
    EXPECT_DOUBLE_EQ(c.toPixelExact(100.0), 200.0);
    EXPECT_EQ(c.toPixel(100.0), 0); // toPixel ignores the flip
    EXPECT_DOUBLE_EQ(c.fromPixel(200.0), 100.0);
    EXPECT_DOUBLE_EQ(c.fromPixel(150.7), c.fromPixel(150.0)); // flipped pixels are truncated first
}

// Values far outside the view, infinite or not a number give the nearest integer pixel or 0
// instead of an overflowing conversion; so do the rounded range ends of the description.
TEST(LinLogConverter, IntegerConversionsSaturate)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        int mode;
        double value;
        int pixel;
    } cases[] = {
        {0, 1e300, kMax}, {0, -1e300, kMin}, {0, inf, kMax}, {0, -inf, kMin}, {0, std::nan(""), 0},
        {0, 5e9, kMax},   {0, -5e9, kMin},   {1, inf, kMax}, {1, std::nan(""), 0},
    };
    for (const Case& c : cases) {
        const LinLogConverter scale = makeScale(c.mode, 100.0, 400.0, 200);
        EXPECT_EQ(scale.toPixel(c.value), c.pixel) << c.mode << " " << c.value;
    }

    LinLogConverter huge;
    huge.setScaleMode(0, false);
    huge.setRange(-1e300, 1e300, false);
    ASSERT_EQ(huge.requiredMax(), 1e300);
    const std::wstring text = huge.contentDescription();
    EXPECT_NE(text.find(L"/ -2147483648-2147483647 Hz"), std::wstring::npos) << text;
}

TEST(LinLogConverter, PixelRoundTripsOnBothScales)
{
    for (int mode : {0, 1}) {
        for (bool flipped : {false, true}) {
            LinLogConverter c = makeScale(mode, 50.0, 5000.0, 640);
            c.setFlipped(flipped);
            for (int p = 0; p <= 640; p += 7) {
                const double v = c.fromPixel(p);
                EXPECT_NEAR(c.toPixelExact(v), p, 1e-6) << "mode " << mode << " flipped " << flipped;
            }
            // A flipped axis truncates the pixel first, so values come back within one pixel.
            for (double v : {50.0, 100.0, 440.0, 1234.5, 5000.0})
                EXPECT_NEAR(c.toPixelExact(c.fromPixel(c.toPixelExact(v))), c.toPixelExact(v), flipped ? 1.0 : 1e-6) << mode;
        }
    }
}

TEST(LinLogConverter, ScrollingIsClampedAtTheEnds)
{
    LinLogConverter low = makeScale(1, 1.0, 8.0, 300);
    EXPECT_TRUE(low.scrollByPixels(50.0));
    EXPECT_NEAR(low.requiredMin(), 1.0, 1e-12);
    EXPECT_NEAR(low.requiredMax(), 8.0, 1e-9);

    LinLogConverter high = makeScale(0, 19000.0, 20000.0, 100);
    EXPECT_TRUE(high.scrollByPixels(-30.0));
    EXPECT_DOUBLE_EQ(high.requiredMin(), 19000.0);
    EXPECT_DOUBLE_EQ(high.requiredMax(), 20000.0);

    LinLogConverter logHigh = makeScale(1, 50000.0, 100000.0, 100);
    logHigh.scrollByPixels(-200.0);
    EXPECT_NEAR(logHigh.requiredMax(), 200000.0, 1e-6);
    EXPECT_NEAR(logHigh.requiredMin(), 100000.0, 1e-6); // one octave kept

    LinLogConverter linear = makeScale(0, 100.0, 200.0, 100);
    linear.scrollByPixels(10.0); // content moves up: lower values come into view
    EXPECT_NEAR(linear.requiredMin(), 90.0, 1e-9);
    EXPECT_NEAR(linear.requiredMax(), 190.0, 1e-9);
}

TEST(LinLogConverter, ZoomingKeepsTheAnchorAndRefusesTinyOrHugeRanges)
{
    LinLogConverter same = makeScale(1, 100.0, 1600.0, 400);
    EXPECT_TRUE(same.zoomAt(123.0, 0.0, 1.0, false));
    EXPECT_NEAR(same.requiredMin(), 100.0, 1e-9);
    EXPECT_NEAR(same.requiredMax(), 1600.0, 1e-6);

    LinLogConverter in = makeScale(1, 100.0, 1600.0, 400);
    const double anchor = in.fromPixel(100.0);
    EXPECT_TRUE(in.zoomAt(100.0, anchor, 2.0, false));
    EXPECT_NEAR(std::log2(in.requiredMax() / in.requiredMin()), 2.0, 1e-9); // half of 4 octaves
    EXPECT_NEAR(in.toPixel(anchor), 100, 1);

    LinLogConverter tiny = makeScale(1, 440.0, 440.0 * std::pow(2.0, 6.0 / 1200.0), 100); // 6 cents
    const double beforeMin = tiny.requiredMin();
    const double beforeMax = tiny.requiredMax();
    EXPECT_FALSE(tiny.zoomAt(50.0, 0.0, 2.0, false)); // 3 cents after zooming
    EXPECT_EQ(tiny.requiredMin(), beforeMin);
    EXPECT_EQ(tiny.requiredMax(), beforeMax);

    LinLogConverter top = makeScale(1, 1000.0, 150000.0, 100);
    EXPECT_FALSE(top.zoomAt(50.0, 0.0, 0.5, false));
    EXPECT_TRUE(top.zoomAt(50.0, 0.0, 0.5, true));
    EXPECT_DOUBLE_EQ(top.requiredMax(), 200000.0);
}

TEST(LinLogConverter, ViewExtentAndAssignKeepingView)
{
    LinLogConverter a = makeScale(1, 100.0, 400.0, 200);
    a.setFlipped(true);
    LinLogConverter b = makeScale(0, 10.0, 20.0, 500);
    b.assignKeepingView(a);
    EXPECT_EQ(b.scaleMode(), 1);
    EXPECT_EQ(b.requiredMin(), 100.0);
    EXPECT_EQ(b.pixelExtent(), 500.0);
    EXPECT_FALSE(b.flipped());
    EXPECT_EQ(b.pixelCentre(), 250.0);
    EXPECT_EQ(b.toPixel(200.0), 250);

    LinLogConverter c;
    c.setViewExtent(0);
    EXPECT_EQ(c.pixelExtent(), 1.0);
}

struct LinLogReadCase
{
    const char* what;
    OptionsTest::Attributes attributes;
    int mode;
    double min;
    double max;
    bool adjust;
    bool changed;
};

TEST(LinLogConverter, ReadsTheLinLogElement)
{
    // Every case starts linear, 20 .. 2000, no snapping, `changed` cleared before reading.
    const LinLogReadCase cases[] = {
        {"all given", {{L"scaleMode", L"1"}, {L"requiredMin", L"65.0"}, {L"requiredMax", L"4186.0"}, {L"adjustPianoKeys", L"true"}}, 1, 65.0, 4186.0, true, true},
        {"absent", {}, 0, 20.0, 2000.0, false, true},
        {"mode empty keeps", {{L"scaleMode", L""}}, 0, 20.0, 2000.0, false, true},
        {"mode 5 is logarithmic", {{L"scaleMode", L"5"}}, 1, 20.0, 2000.0, false, true},
        {"malformed min reads 0", {{L"requiredMin", L"x"}}, 0, 0.0, 2000.0, false, true},
        {"adjust capitalised", {{L"adjustPianoKeys", L"True"}}, 0, 20.0, 2000.0, false, true},
    };
    for (const LinLogReadCase& c : cases) {
        LinLogConverter conv = makeScale(0, 20.0, 2000.0, 100);
        conv.setChanged(false);
        ParsedElement element(OptionsTest::elementText(L"LinLog", c.attributes));
        conv.readFromNode(element.get());
        EXPECT_EQ(conv.scaleMode(), c.mode) << c.what;
        EXPECT_EQ(conv.requiredMin(), c.min) << c.what;
        EXPECT_EQ(conv.requiredMax(), c.max) << c.what;
        EXPECT_EQ(conv.adjustPianoKeys(), c.adjust) << c.what;
        EXPECT_EQ(conv.changed(), c.changed) << c.what;
    }
    // The overlay flag changes nothing for this element.
    LinLogConverter conv = makeScale(1, 20.0, 2000.0, 100);
    OverlayScope overlay;
    ParsedElement empty(L"<LinLog/>");
    conv.readFromNode(empty.get());
    EXPECT_EQ(conv.scaleMode(), 1);
}

TEST(LinLogConverter, WritesAndReadsBack)
{
    LinLogConverter c = makeScale(0, 1.0, 5000.0, 300);
    Written written(c);
    const OptionsTest::Attributes expected = {
        {L"scaleMode", L"0"}, {L"requiredMin", L"1.0"}, {L"requiredMax", L"5000.0"}, {L"adjustPianoKeys", L"false"}};
    EXPECT_EQ(written.attributes(), expected);

    LinLogConverter fresh;
    fresh.readFromNode(written.get());
    EXPECT_EQ(fresh.scaleMode(), 0);
    EXPECT_EQ(fresh.requiredMin(), 1.0);
    EXPECT_EQ(fresh.requiredMax(), 5000.0);
}

TEST(LinLogConverter, ContentDescription)
{
    LinLogConverter c;
    c.setRange(65.0, 4186.0, true);
    EXPECT_EQ(c.contentDescription(), L"C2-C8 / 65-4186 Hz; log");
    StringTableQt table; // the translated template gives the same text in English
    EXPECT_EQ(c.contentDescription(), L"C2-C8 / 65-4186 Hz; log");
    c.setScaleMode(0, false);
    c.setRange(440.0, 880.0, false);
    EXPECT_EQ(c.contentDescription(), L"A4-A5 / 440-880 Hz; lin");
}

} // namespace
