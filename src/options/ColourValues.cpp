#include "options/ColourValues.h"

#include <algorithm>
#include <cmath>

// Computed as QColor computes them (16-bit channels, float arithmetic, the same rounding), so
// that colours made here keep the values that stored files and generated colours have.
namespace ColourValuesDetail {

constexpr float ChannelMax = 65535.0f;

int roundChannel(float v)
{
    return v >= 0.0f ? static_cast<int>(v + 0.5f) : static_cast<int>(v - 0.5f);
}

// The nearest 8-bit value, as QColor::red() gives it.
std::uint32_t eightBits(int channel16)
{
    return static_cast<std::uint32_t>((channel16 * 255 + 32767) / 65535);
}

std::uint32_t packed16(const int (&channels)[3])
{
    return eightBits(channels[0]) | (eightBits(channels[1]) << 8) | (eightBits(channels[2]) << 16);
}

bool fuzzyEqual(float a, float b)
{
    return std::fabs(a - b) * 100000.0f <= std::min(std::fabs(a), std::fabs(b));
}

struct Hsl16
{
    int hue = 0xFFFF; // hundredths of a degree, 0xFFFF: none
    int saturation = 0;
    int lightness = 0;
};

Hsl16 hsl16Of(const HslaF& c)
{
    Hsl16 out;
    out.hue = fuzzyEqual(c.hue, -1.0f) ? 0xFFFF : roundChannel(c.hue * 36000.0f);
    if (out.hue == 36000)
        out.hue = 0;
    out.saturation = roundChannel(c.saturation * ChannelMax);
    out.lightness = roundChannel(c.lightness * ChannelMax);
    return out;
}

std::uint32_t packedOf(const Hsl16& c)
{
    int channels[3] = {0, 0, 0};
    if (c.saturation == 0 || c.hue == 0xFFFF) {
        channels[0] = channels[1] = channels[2] = c.lightness;
    } else if (c.lightness != 0) {
        const float h = c.hue == 36000 ? 0.0f : static_cast<float>(c.hue) / 36000.0f;
        const float s = static_cast<float>(c.saturation) / ChannelMax;
        const float l = static_cast<float>(c.lightness) / ChannelMax;
        const float upper = l < 0.5f ? l * (1.0f + s) : l + s - (l * s);
        const float lower = (2.0f * l) - upper;
        float phases[3] = {h + (1.0f / 3.0f), h, h - (1.0f / 3.0f)};
        for (int i = 0; i != 3; ++i) {
            float& t = phases[i];
            if (t < 0.0f)
                t += 1.0f;
            else if (t > 1.0f)
                t -= 1.0f;
            const float sixT = t * 6.0f;
            if (sixT < 1.0f)
                channels[i] = roundChannel((lower + (upper - lower) * sixT) * ChannelMax);
            else if ((t * 2.0f) < 1.0f)
                channels[i] = roundChannel(upper * ChannelMax);
            else if ((t * 3.0f) < 2.0f)
                channels[i] = roundChannel((lower + (upper - lower) * (2.0f / 3.0f - t) * 6.0f) * ChannelMax);
            else
                channels[i] = roundChannel(lower * ChannelMax);
            if (channels[i] == 1)
                channels[i] = 0;
        }
    }
    return packed16(channels);
}

} // namespace ColourValuesDetail

std::uint32_t packedColour(const RgbaF& colour)
{
    using namespace ColourValuesDetail;
    const int channels[3] = {roundChannel(colour.red * ChannelMax), roundChannel(colour.green * ChannelMax),
                             roundChannel(colour.blue * ChannelMax)};
    return packed16(channels);
}

std::uint32_t packedColour(const HslaF& colour)
{
    return ColourValuesDetail::packedOf(ColourValuesDetail::hsl16Of(colour));
}

HslaF hslOfPacked(std::uint32_t packed)
{
    using namespace ColourValuesDetail;
    const float r = static_cast<float>((packed & 0xFF) * 0x101) / ChannelMax;
    const float g = static_cast<float>(((packed >> 8) & 0xFF) * 0x101) / ChannelMax;
    const float b = static_cast<float>(((packed >> 16) & 0xFF) * 0x101) / ChannelMax;
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float delta = max - min;
    const float sum = max + min;
    const float lightness = 0.5f * sum;
    Hsl16 c;
    c.lightness = roundChannel(lightness * ChannelMax);
    if (std::fabs(delta) <= 0.00001f) {
        c.hue = 0xFFFF;
        c.saturation = 0;
    } else {
        c.saturation = roundChannel((lightness < 0.5f ? delta / sum : delta / (2.0f - sum)) * ChannelMax);
        float hue = 0.0f;
        if (fuzzyEqual(r, max))
            hue = (g - b) / delta;
        else if (fuzzyEqual(g, max))
            hue = 2.0f + (b - r) / delta;
        else
            hue = 4.0f + (r - g) / delta;
        hue *= 60.0f;
        if (hue < 0.0f)
            hue += 360.0f;
        c.hue = roundChannel(hue * 100.0f);
    }
    HslaF out;
    out.hue = c.hue == 0xFFFF ? -1.0f : static_cast<float>(c.hue) / 36000.0f;
    out.saturation = static_cast<float>(c.saturation) / ChannelMax;
    out.lightness = static_cast<float>(c.lightness) / ChannelMax;
    return out;
}
