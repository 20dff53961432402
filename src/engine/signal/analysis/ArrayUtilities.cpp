/*
 * Provides independent numeric helpers for the analysis, built on the kit's array routines,
 * Boost's spline and the standard random device. Those that rescale an array work in place and
 * leave it untouched when it is empty or the kit's scan fails. Only the random seed keeps state
 * between calls.
 */
#include "engine/signal/analysis/ArrayUtilities.h"

#include "kit/KitArith.h"
#include "kit/KitStats.h"
#include "kit/KitTone.h"

#include <boost/math/interpolators/cardinal_cubic_b_spline.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <random>

// The kit takes the frequency as a fraction of the rate. It gets the address of a local copy of
// phase, so a caller generating block after block must work out each starting phase itself.
qdk::Status generateTone(double rate, float frequency, float* out, int n, float magnitude, float phase)
{
    return qdk::tone_32f(out, n, magnitude, static_cast<float>(frequency / rate), &phase);
}

qdk::Status generateTone(double rate, double frequency, double* out, int n, double magnitude, double phase)
{
    return qdk::tone_64f(out, n, magnitude, frequency / rate, &phase);
}

void normalizePeak(float* values, int n, double peak)
{
    float lo = 0.0f;
    float hi = 0.0f;
    if (n < 1 || qdk::minMax_32f(values, n, &lo, &hi) != qdk::StsNoErr)
        return;
    // Negative peaks count too: -0.5 and 0.25 with peak 1 are doubled to -1 and 0.5.
    const float largest = std::max(std::fabs(lo), std::fabs(hi));
    if (largest > 0.0f)
        qdk::mulC_32f_I(static_cast<float>(peak) / largest, values, n);
}

void normalizePeak(double* values, int n, double peak)
{
    double lo = 0.0;
    double hi = 0.0;
    if (n < 1 || qdk::minMax_64f(values, n, &lo, &hi) != qdk::StsNoErr)
        return;
    const double largest = std::max(std::fabs(lo), std::fabs(hi));
    if (largest > 0.0)
        qdk::mulC_64f_I(peak / largest, values, n);
}

void shiftPeakToZero(float* values, int n, double floor)
{
    float hi = 0.0f;
    if (n < 1 || qdk::max_32f(values, n, &hi) != qdk::StsNoErr)
        return;
    // A curve peaking at -20 with floor -100 is raised by 20; one that stays at or below the floor
    // is not lifted to 0.
    if (hi > floor)
        qdk::subC_32f_I(hi, values, n);
}

void shiftPeakToZero(double* values, int n, double floor)
{
    double hi = 0.0;
    if (n < 1 || qdk::max_64f(values, n, &hi) != qdk::StsNoErr)
        return;
    if (hi > floor)
        qdk::subC_64f_I(hi, values, n);
}

void normalizeRange01(float* values, int n)
{
    float lo = 0.0f;
    float hi = 0.0f;
    if (n < 1 || qdk::minMax_32f(values, n, &lo, &hi) != qdk::StsNoErr)
        return;
    // Subtracting before the range test turns a constant array into zeros.
    qdk::subC_32f_I(lo, values, n);
    const float range = hi - lo;
    if (range > 0.0f)
        qdk::mulC_32f_I(1.0f / range, values, n);
}

void resampleCubicBSpline(const FloatVector& src, int first, int count, double step, FloatVector& dst, int n,
                          double offset)
{
    // The divisor n - 1 below needs at least two points. src and dst must be different vectors, as
    // dst is resized before src is read.
    n = std::max(n, 2);
    dst.resize(static_cast<size_t>(n));
    const bool inside = first >= 0 && count > 0 && static_cast<size_t>(first) + count <= src.size();
    if (!inside || !(step > 0.0)) {
        std::fill(dst.begin(), dst.end(), 0.0f);
        return;
    }
    const float* f = src.data() + first;
    if (count < 5) {
        for (int i = 0; i < n; ++i) {
            // Positions outside the samples take the nearest end value. With step 0.5, position
            // 0.75 becomes index 1.5, halfway between samples 1 and 2.
            const double x = std::clamp((offset + static_cast<double>(i) / (n - 1)) / step, 0.0, count - 1.0);
            const int k = std::min(static_cast<int>(x), count - 1);
            const int k1 = std::min(k + 1, count - 1);
            dst[i] = static_cast<float>(f[k] + (x - k) * (f[k1] - f[k]));
        }
        return;
    }
    const boost::math::interpolators::cardinal_cubic_b_spline<double> spline(f, f + count, 0.0, step);
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<float>(spline(offset + static_cast<double>(i) / (n - 1)));
}

double bezierY(const std::array<QPointF, 4>& points, double t)
{
    // De Casteljau's scheme: each pass blends neighbours in place, going upwards so that y[i + 1]
    // is still the old value. Heights 0, 0, 1, 1 at t = 0.5 end at 0.5.
    double y[4] = {points[0].y(), points[1].y(), points[2].y(), points[3].y()};
    for (int level = 3; level > 0; --level) {
        for (int i = 0; i < level; ++i)
            y[i] = y[i] + (y[i + 1] - y[i]) * t;
    }
    return y[0];
}

RgbaF rainbowColor(double x)
{
    // The colours repeat whenever x grows by 1; x = 0 gives red 1 with green and blue 0.25.
    const double p = -(x + 0.5);
    auto channel = [](double phase) {
        const double s = std::sin(std::numbers::pi * phase);
        return std::clamp(s * s, 0.0, 1.0);
    };
    return RgbaF{static_cast<float>(channel(p)), static_cast<float>(channel(p + 1.0 / 3.0)),
                 static_cast<float>(channel(p + 2.0 / 3.0)), 1.0f};
}

int decimalsForStep(double a, double b)
{
    if (a == b)
        return 0;
    double d = std::fabs(a - b);
    if (!std::isfinite(d))
        return 0;
    // A step of 0.01 gives 2. The 1e-8 keeps a rounding error just below 1 from adding another
    // decimal.
    int decimals = 0;
    // A step below the smallest doubles would need more than 330 decimals; none is shown anyway.
    while (d + 1e-8 < 1.0 && decimals < 330) {
        d *= 10.0;
        ++decimals;
    }
    return decimals;
}

std::uint32_t randomDeviceSeed()
{
    // The lock is taken before the shared device is created or read, so concurrent callers take
    // turns.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    static std::random_device device;
    return device();
}
