#include "kit/KitTone.h"

#include <cmath>
#include <numbers>

namespace qdk {

namespace toneDetail {

template <class T>
Status generate(T *dst, int len, T magnitude, T relFreq, T *phase)
{
    if (!dst || !phase)
        return StsNullPtrErr;
    if (len < 1)
        return StsSizeErr;
    constexpr double twoPi = 2.0 * std::numbers::pi;
    if (!(magnitude > 0) || !(relFreq >= 0 && relFreq < T(0.5)) || !(*phase >= 0 && *phase < twoPi))
        return StsBadArgErr;
    // The argument is reduced by whole cycles of k * relFreq before scaling, so long tones keep
    // their phase accuracy.
    const double f = relFreq;
    const double p0 = *phase;
    for (int k = 0; k < len; ++k) {
        double cycles = f * k;
        cycles -= std::floor(cycles);
        dst[k] = static_cast<T>(magnitude * std::cos(twoPi * cycles + p0));
    }
    double next = f * len;
    next -= std::floor(next);
    double p = std::fmod(twoPi * next + p0, twoPi);
    if (p < 0)
        p += twoPi;
    T stored = static_cast<T>(p);
    if (!(stored < twoPi))
        stored = 0;
    *phase = stored;
    return StsNoErr;
}

} // namespace toneDetail

Status tone_32f(float *dst, int len, float magnitude, float relFreq, float *phase)
{
    return toneDetail::generate<float>(dst, len, magnitude, relFreq, phase);
}

Status tone_64f(double *dst, int len, double magnitude, double relFreq, double *phase)
{
    return toneDetail::generate<double>(dst, len, magnitude, relFreq, phase);
}

} // namespace qdk
