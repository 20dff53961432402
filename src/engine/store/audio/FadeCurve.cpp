/*
 * Tables and directly computed gains share one double-precision formula, so for the same n they
 * agree. Each build keeps its table when the size is unchanged. Otherwise it resizes the vectors,
 * which can move their storage, so pointers taken into them earlier must not be used afterwards.
 */
#include "engine/store/audio/FadeCurve.h"

#include <cmath>
#include <numbers>

namespace FadeCurveDetail {

// The divisor 2n - 1 makes the two halves mirror each other: n = 2 gives 1, 0.25, 0.25, 1.
inline double raisedCosineGain(int n, long long index)
{
    // 1 - Hann(2n), i.e. the symmetric Hann window of length 2n turned upside down.
    return 0.5 + 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(index) / (2.0 * n - 1.0));
}

} // namespace FadeCurveDetail

void FadeCurve::build(int n)
{
    if (n < 0)
        n = 0;
    const size_t size = static_cast<size_t>(n) * 2;
    if (curve.size() == size && count == n)
        return;
    count = n;
    curve.resize(size);
    stereoCurve.resize(size * 2);
    for (size_t i = 0; i < size; ++i) {
        const float g = static_cast<float>(FadeCurveDetail::raisedCosineGain(n, static_cast<long long>(i)));
        curve[i] = g;
        stereoCurve[2 * i] = g;
        stereoCurve[2 * i + 1] = g;
    }
}

void FadeCurve64::build(int n)
{
    if (n < 0)
        n = 0;
    const size_t size = static_cast<size_t>(n) * 2;
    if (curve.size() == size && count == n)
        return;
    count = n;
    curve.resize(size);
    for (size_t i = 0; i < size; ++i)
        curve[i] = FadeCurveDetail::raisedCosineGain(n, static_cast<long long>(i));
}

void raisedCosineGains(int n, float* out, int start, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<float>(FadeCurveDetail::raisedCosineGain(n, static_cast<long long>(start) + i));
}

void raisedCosineGainsStereo(int n, float* out, int start, int count)
{
    raisedCosineGains(n, out, start, count);
    // Going upwards, frame 0 would overwrite out[1] before frame 1 had read its gain there.
    for (int i = count - 1; i >= 0; --i) {
        const float g = out[i];
        out[2 * i + 1] = g;
        out[2 * i] = g;
    }
}
