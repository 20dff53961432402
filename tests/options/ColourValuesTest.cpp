/*
 * Runs the plain colour functions and QColor side by side over dense sets of inputs and demands
 * equal results, bit for bit and without a tolerance. packedByQColor gives the reference code for
 * a colour. The large sweeps count their mismatches, print only the first few and check at the end
 * that the count is zero, so one systematic error does not flood the log. The last tests check
 * that packed codes and QColor forms agree with each other.
 */
#include "options/ColourValues.h"
#include "options/DistinctColor.h"
#include "options/SpectralColor.h"
#include "options-gui/QColorForms.h"

#include <gtest/gtest.h>

#include <QColor>

#include <cmath>
#include <cstdint>
#include <vector>

// The plain colour conversions replace QColor's in the options: stored colour codes and drawn
// colours must come out exactly as QColor made them.
namespace ColourValuesTest {

// Converts to RGB first, so that for an HSL colour QColor's own conversion and rounding decide the
// reference value.
std::uint32_t packedByQColor(const QColor& colour)
{
    return toColorRef(colour.toRgb());
}

// Every 16-bit step, the 8-bit rounding boundaries and their float neighbours.
std::vector<float> unitComponents()
{
    std::vector<float> values;
    for (int i = 0; i <= 65535; ++i)
        values.push_back(static_cast<float>(i) / 65535.0f);
    for (int i = 0; i < 255; ++i) {
        // The point where the 8-bit value steps from i to i + 1: for i = 0 it is 0.5 / 255, about
        // 0.00196. A different rounding rule shows here first, so the nearest float on either side
        // is tested too.
        const float boundary = (static_cast<float>(i) + 0.5f) / 255.0f;
        values.push_back(std::nextafter(boundary, 0.0f));
        values.push_back(boundary);
        values.push_back(std::nextafter(boundary, 1.0f));
    }
    return values;
}

TEST(ColourValues, RgbComponentsPackAsQColorPacksThem)
{
    int mismatches = 0;
    for (const float v : unitComponents()) {
        // One input gives three different channels that all stay within 0 to 1. For 0.2 they are
        // 0.2, 0.8 and 0.04, so exchanged channels would be noticed.
        const RgbaF colour{v, 1.0f - v, v * v, 1.0f};
        const std::uint32_t expected = packedByQColor(QColor::fromRgbF(colour.red, colour.green, colour.blue));
        // The count goes up only on a mismatch, since && stops before the increment otherwise. The
        // first four are printed and the rest only counted.
        if (packedColour(colour) != expected && ++mismatches < 5)
            ADD_FAILURE() << v << ": " << std::hex << packedColour(colour) << " instead of " << expected;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(ColourValues, HslComponentsPackAsQColorPacksThem)
{
    const float saturations[] = {0.0f, 0.01f, 0.25f, 0.5f, 0.75f, 0.999f, 1.0f};
    const float lightnesses[] = {0.0f, 0.002f, 0.1f, 0.25f, 0.4999f, 0.5f, 0.6f, 0.85f, 0.98f, 1.0f};
    // The edges of the hue range: -1 is QColor's hue for a colour without one, and 1.0 closes the
    // circle. With the 3600 even steps, the saturations and the lightnesses this makes 252,210
    // combinations.
    std::vector<float> hues = {-1.0f, 0.999999f, 1.0f};
    for (int i = 0; i < 3600; ++i)
        hues.push_back(static_cast<float>(i) / 3600.0f);
    int mismatches = 0;
    for (const float h : hues) {
        for (const float s : saturations) {
            for (const float l : lightnesses) {
                const std::uint32_t expected = packedByQColor(QColor::fromHslF(h, s, l));
                const std::uint32_t packed = packedColour(HslaF{h, s, l, 1.0f});
                if (packed != expected && ++mismatches < 5)
                    ADD_FAILURE() << h << " " << s << " " << l << ": " << std::hex << packed << " instead of " << expected;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(ColourValues, HslOfPackedIsQColorsHsl)
{
    int mismatches = 0;
    // The steps 15, 5 and 17 all divide 255, so every channel reaches both 0 and 255. Black and
    // white, which have no hue, are therefore among the 14,976 colours.
    for (int r = 0; r < 256; r += 15) {
        for (int g = 0; g < 256; g += 5) {
            for (int b = 0; b < 256; b += 17) {
                const QColor hsl = QColor(r, g, b).toHsl();
                const HslaF plain = hslOfPacked(std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16));
                if ((plain.hue != hsl.hslHueF() || plain.saturation != hsl.hslSaturationF() ||
                     plain.lightness != hsl.lightnessF()) &&
                    ++mismatches < 5)
                    ADD_FAILURE() << r << " " << g << " " << b << ": " << plain.hue << " " << plain.saturation << " "
                                  << plain.lightness << " instead of " << hsl.hslHueF() << " " << hsl.hslSaturationF()
                                  << " " << hsl.lightnessF();
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The resonance nodes' colours as QColor made them.
TEST(ColourValues, DistinctColoursMatchQColorsHslConversion)
{
    // A kind with the saturation and lightness its colours must have; the hue comes from the index
    // alone.
    struct Kind
    {
        int kind;
        float saturation;
        float lightness;
    };
    const Kind kinds[] = {{0, 0.5f, 0.6f}, {1, 0.25f, 0.5f}, {5, 0.5f, 0.85f}, {3, 0.5f, 0.6f}};
    int mismatches = 0;
    for (const Kind& k : kinds) {
        for (int index = -100; index < 5000; ++index) {
            // The hue is the fractional part of index times this constant. Taking the floor keeps
            // it from 0 up to 1 for negative indexes too: index -1 gives -0.618 + 1 = 0.382, where
            // cutting off the digits would leave a negative hue.
            const double turns = index * 0.618033988749895;
            const QColor expected = QColor::fromHslF(static_cast<float>(turns - std::floor(turns)), k.saturation, k.lightness);
            if (distinctColor(index, k.kind) != packedByQColor(expected) && ++mismatches < 5)
                ADD_FAILURE() << "kind " << k.kind << " index " << index << ": " << std::hex << distinctColor(index, k.kind)
                              << " instead of " << packedByQColor(expected);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The voice ranges store the packed light colour of a tone; the QColor form keeps every bit.
TEST(ColourValues, FrequencyColoursPackAsTheirQColorForm)
{
    // A constant factor spaces the tones evenly in pitch, about 530 to an octave.
    for (double f = 20.0; f < 20000.0; f *= 1.0013) {
        const RgbaF colour = frequencyColor(f);
        EXPECT_EQ(packedColour(colour), toColorRef(toQColor(colour))) << f;
        EXPECT_EQ(toQColor(colour), QColor::fromRgbF(colour.red, colour.green, colour.blue)) << f;
    }
    // A frequency of zero, which the loop never reaches, gives black.
    EXPECT_EQ(toQColor(frequencyColor(0.0)), QColor(Qt::black));
}

TEST(QColorForms, PackedColoursRoundTrip)
{
    // Red is the low byte: 0x123456 has red 0x56, green 0x34 and blue 0x12. None of these values
    // uses the top byte, so the shift alone yields blue.
    for (const std::uint32_t packed : {0x000000u, 0xFFFFFFu, 0x123456u, 0x80FF01u}) {
        const QColor colour = fromColorRef(packed);
        EXPECT_EQ(colour.alpha(), 255);
        EXPECT_EQ(colour.red(), int(packed & 0xFF));
        EXPECT_EQ(colour.blue(), int(packed >> 16));
        EXPECT_EQ(toColorRef(colour), packed);
    }
    // The top byte (the table's alpha or flags) is not part of the colour.
    EXPECT_EQ(fromColorRef(0xFF123456u), fromColorRef(0x123456u));
}

} // namespace ColourValuesTest
