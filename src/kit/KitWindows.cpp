#include "kit/KitWindows.h"

#include <cmath>
#include <numbers>

namespace qdk {

namespace windows {

// Multiplies srcDst by w(n) and its mirror image, so that the window is exactly symmetric.
template <class W>
Status applySymmetric(float *srcDst, int len, int minLen, W w)
{
    if (!srcDst)
        return StsNullPtrErr;
    if (len < minLen)
        return StsSizeErr;
    const int half = len / 2;
    for (int n = 0; n < half; ++n) {
        const double v = w(n);
        srcDst[n] = static_cast<float>(srcDst[n] * v);
        srcDst[len - 1 - n] = static_cast<float>(srcDst[len - 1 - n] * v);
    }
    if (len % 2)
        srcDst[half] = static_cast<float>(srcDst[half] * w(half));
    return StsNoErr;
}

} // namespace windows

Status winHamming_32f_I(float *srcDst, int len)
{
    const double step = 2.0 * std::numbers::pi / (len - 1);
    return windows::applySymmetric(srcDst, len, 3, [step](int n) { return 0.54 - 0.46 * std::cos(step * n); });
}

Status winHann_32f_I(float *srcDst, int len)
{
    const double step = 2.0 * std::numbers::pi / (len - 1);
    return windows::applySymmetric(srcDst, len, 3, [step](int n) { return 0.5 - 0.5 * std::cos(step * n); });
}

Status winBartlett_32f_I(float *srcDst, int len)
{
    const double m = len - 1;
    return windows::applySymmetric(srcDst, len, 3, [m](int n) { return 2.0 * n / m; });
}

Status winBlackmanOpt_32f_I(float *srcDst, int len)
{
    const double step = 2.0 * std::numbers::pi / (len - 1);
    const double alpha = -0.5 / (1.0 + std::cos(step));
    return windows::applySymmetric(srcDst, len, 4, [step, alpha](int n) {
        return (1.0 + alpha) / 2.0 - 0.5 * std::cos(step * n) - (alpha / 2.0) * std::cos(2.0 * step * n);
    });
}

} // namespace qdk
