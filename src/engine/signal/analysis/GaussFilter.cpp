/*
 * Builds a normalised Gaussian kernel and convolves a float array with it, one dot product per
 * output value. setSigma computes the kernel in double precision and keeps a float copy, which
 * apply reads; with fewer than three kernel values apply just copies. Near the ends, apply lays
 * mirrored samples out in the work buffer, so that both edges use the same dot product as the
 * middle.
 */
#include "engine/signal/analysis/GaussFilter.h"

#include "kit/KitArith.h"
#include "kit/KitMath.h"
#include "kit/KitStats.h"

#include <cmath>

GaussFilterBaseDotProduct::~GaussFilterBaseDotProduct() = default;
GaussFilter::~GaussFilter() = default;

void GaussFilterBaseDotProduct::setSigma(double sigma, int width)
{
    if (width == 0) {
        const double w = 2.0 * std::ceil(3.0 * sigma) + 1.0;
        // Absurd radii (from settings) are limited to a width the kernel vectors can hold.
        width = !(w >= 1.0) ? 1 : (w > 1 << 24 ? 1 << 24 : static_cast<int>(w));
    }
    // An odd width gives the kernel a centre element: sigma 1 yields 2 * 3 + 1 = 7, and a
    // requested 6 also becomes 7.
    if (width % 2 == 0)
        width += 1;
    if (sigma == sigma_ && width == width_)
        return;
    sigma_ = sigma;
    width_ = width;
    if (!(sigma > 0.0) || width < 1) {
        kernel_.clear();
        kernelF_.clear();
        return;
    }
    const int h = width / 2;
    kernel_.resize(static_cast<size_t>(width));
    for (int i = 0; i < width; ++i) {
        const double t = (i - h) / sigma;
        kernel_[i] = -0.5 * t * t;
    }
    qdk::exp_64f(kernel_.data(), kernel_.data(), width);
    double sum = 0.0;
    qdk::sum_64f(kernel_.data(), width, &sum);
    qdk::mulC_64f_I(1.0 / sum, kernel_.data(), width);
    kernelF_.resize(static_cast<size_t>(width));
    for (int i = 0; i < width; ++i)
        kernelF_[i] = static_cast<float>(kernel_[i]);
}

bool GaussFilterBaseDotProduct::apply(const float* input, int n, FloatVector& work, FloatVector& output) const
{
    output.resize(static_cast<size_t>(n > 0 ? n : 0));
    if (n <= 0)
        return true;
    const int k = static_cast<int>(kernelF_.size());
    // Each edge copy below reads k - 1 input values, so a shorter array is copied unsmoothed.
    if (k < 3 || n < k - 1) {
        qdk::copy_32f(input, output.data(), n);
        return true;
    }
    const int h = k / 2;
    const float* kernel = kernelF_.data();
    float* out = output.data();
    if (work.size() < static_cast<size_t>(2 * k))
        work.resize(static_cast<size_t>(2 * k));
    float* w = work.data();

    // Left edge: input[h], ..., input[1], then input[0 .. k-1).
    for (int i = 0; i < h; ++i)
        w[i] = input[h - i];
    qdk::copy_32f(input, w + h, k - 1);
    for (int i = 0; i < h; ++i)
        qdk::dotProd_32f(kernel, w + i, k, out + i);

    // Input is still read while output is written, so the two must not overlap.
    for (int i = h; i < n - h; ++i)
        qdk::dotProd_32f(kernel, input + i - h, k, out + i);

    // Right edge: input[n-k+1 .. n), then input[n-2], ..., input[n-1-h].
    qdk::copy_32f(input + n - k + 1, w, k - 1);
    for (int i = 0; i < h; ++i)
        w[k - 1 + i] = input[n - 2 - i];
    // With n = 10 and k = 5, w holds input[6..9], input[8], input[7], so out[8] is centred on
    // input[8].
    for (int i = 0; i < h; ++i)
        qdk::dotProd_32f(kernel, w + i, k, out + n - h + i);
    return true;
}
