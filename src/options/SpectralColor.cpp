#include "options/SpectralColor.h"

#include <algorithm>
#include <cmath>

namespace SpectralColorData {

constexpr double SpeedOfLightNmPerSecond = 2.99792458e17;
// Frequency of light of 760 nm; audible tones are doubled up to at least this.
constexpr double LowestLightFrequency = 394463760526315.75;

// Components beyond the visible range can leave 0..1 (or become undefined for far ultraviolet);
// the colour keeps them within its range.
double toUnit(double component)
{
    if (!(component >= 0.0))
        return 0.0;
    return std::min(component, 1.0);
}

} // namespace SpectralColorData

RgbaF frequencyColor(double frequency)
{
    using namespace SpectralColorData;
    if (!(frequency > 0.0))
        return RgbaF{0.0f, 0.0f, 0.0f, 1.0f};
    while (frequency < LowestLightFrequency)
        frequency *= 2.0;
    const double w = SpeedOfLightNmPerSecond / frequency;

    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    if (w <= 440.0) {
        r = (440.0 - w) / 60.0;
        b = 1.0;
    } else if (w <= 490.0) {
        g = (w - 440.0) / 50.0;
        b = 1.0;
    } else if (w <= 510.0) {
        g = 1.0;
        b = (510.0 - w) / 20.0;
    } else if (w <= 580.0) {
        r = (w - 510.0) / 70.0;
        g = 1.0;
    } else if (w <= 645.0) {
        r = 1.0;
        g = (645.0 - w) / 65.0;
    } else {
        r = w <= 780.0 ? 1.0 : 0.0;
    }

    double intensity = 1.0;
    if (w > 700.0)
        intensity = 0.3 + 0.7 * (780.0 - w) / 80.0;
    else if (w < 420.0)
        intensity = 0.3 + 0.7 * (w - 380.0) / 40.0;

    const auto shaped = [intensity](double component) { return toUnit(std::pow(intensity * component, 0.8)); };
    return RgbaF{float(shaped(r)), float(shaped(g)), float(shaped(b)), 1.0f};
}
