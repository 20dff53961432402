/*
 * Applies a gain per frequency bin to a signal by transforming windowed blocks, scaling their
 * spectrum and adding the results back at half-block steps. activeFilterBands turns the filter
 * settings into bands, buildMask turns bands into gains, and filterBuffer walks the signal through
 * processBlock. Blocks share the work, spectrum and output arrays, and each leaves a half-finished
 * tail in the caller's output that the next one completes, so they must run in order.
 */
#include "engine/signal/dsp/SpectralFilter.h"

#include "options/FrequencyFilterData.h"

#include "engine/signal/dsp/FFT.h"
#include "kit/KitArith.h"
#include "kit/KitWindows.h"

#include <algorithm>
#include <cmath>

SpectralFilter::SpectralFilter(int rate, int requestedLength) : samplingRate(rate)
{
    // Doubling from 16 gives the next power of two: a request for 1000 yields 1024.
    int n = 16;
    while (n < requestedLength && n < kMaxLength)
        n *= 2;
    fftLength = n;
    work.resize(static_cast<std::size_t>(n) + 2);
    spectrum.resize(static_cast<std::size_t>(n) + 2);
    output.resize(static_cast<std::size_t>(n) + 2);
    band_.resize(static_cast<std::size_t>(n) / 2 + 1);
    binsPerHz = rate > 0 ? static_cast<double>(requestedLength) / rate : 0.0;
    window.assign(static_cast<std::size_t>(n), 1.0f);
    // The window is applied before the forward transform and again after the inverse, so its
    // square root is stored and the two passes multiply to a full Hann window.
    qdk::winHann_32f_I(window.data(), n);
    qdk::sqrt_32f_I(window.data(), n);
    fft.reset(createFFT_s(n, 0, true));
}

SpectralFilter::~SpectralFilter() = default;

int SpectralFilter::binOf(double hz) const
{
    // The upper limit is the last bin whose two floats fit into the mask of fftLength values.
    const double b = std::round(std::round(std::max(hz, 0.0)) * binsPerHz);
    return static_cast<int>(std::clamp(b, 0.0, static_cast<double>(fftLength / 2 - 1)));
}

void SpectralFilter::buildMask(const std::vector<SpectralFilterBand>& active, bool inclusive, bool useCurve)
{
    const int n = fftLength;
    mask.resize(static_cast<std::size_t>(n));
    ranges.clear();
    if (active.empty()) {
        qdk::set_32f(1.0f, mask.data(), n);
        return;
    }
    if (inclusive) {
        qdk::zero_32f(mask.data(), n);
    } else {
        qdk::set_32f(1.0f, mask.data(), n);
        for (const SpectralFilterBand& b : active) {
            int lo = static_cast<int>(std::round(std::max(b.lowerFrequency, 0.0)));
            int hi = static_cast<int>(std::round(std::max(b.upperFrequency, 0.0)));
            if (lo > hi)
                std::swap(lo, hi);
            if (lo != hi)
                ranges.emplace_back(lo, hi);
        }
        std::sort(ranges.begin(), ranges.end());
        std::vector<std::pair<int, int>> merged;
        // Overlapping or touching bands are joined before clearing: 100-200 and 150-300 Hz become
        // 100-300.
        for (const auto& r : ranges) {
            if (!merged.empty() && r.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, r.second);
            else
                merged.push_back(r);
        }
        ranges = merged;
        for (const auto& r : ranges) {
            const int c = binOf(r.first), d = binOf(r.second);
            if (d > c)
                qdk::zero_32f(mask.data() + 2 * c, 2 * (d - c));
        }
    }
    for (const SpectralFilterBand& b : active) {
        int c = binOf(b.lowerFrequency), d = binOf(b.upperFrequency);
        if (c > d)
            std::swap(c, d);
        const int B = d - c + 1;
        qdk::set_32f(b.strength, band_.data(), B);
        // Bands narrower than three bins keep a flat gain.
        if (useCurve && B >= 3)
            qdk::winHann_32f_I(band_.data(), B);
        for (int i = 0; i < B; ++i) {
            float& re = mask[static_cast<std::size_t>(2 * (c + i))];
            float& im = mask[static_cast<std::size_t>(2 * (c + i) + 1)];
            // The larger gain wins where bands overlap. When bands are removed their bins were
            // cleared above, so a strength of 0.3 leaves them at 0.3 rather than silent.
            re = std::max(re, band_[static_cast<std::size_t>(i)]);
            im = std::max(im, band_[static_cast<std::size_t>(i)]);
        }
    }
}

void SpectralFilter::setMask(const float* gains)
{
    mask.assign(gains, gains + fftLength);
}

void SpectralFilter::processBlock(const float* firstHalf, const float* secondHalf, float* out)
{
    const int n = fftLength, h = n / 2;
    if (secondHalf) {
        qdk::mul_32f(window.data(), firstHalf, work.data(), h);
        qdk::mul_32f(window.data() + h, secondHalf, work.data() + h, h);
    } else {
        qdk::mul_32f(window.data(), firstHalf, work.data(), n);
    }
    fft->forward(work.data(), spectrum.data());
    // Until a mask has been set its size is zero, and the spectrum passes unscaled.
    if (static_cast<int>(mask.size()) == n)
        qdk::mul_32f_I(mask.data(), spectrum.data(), n);
    fft->inverse(spectrum.data(), output.data());
    // The first half of out holds the previous block's tail and must survive; the second half is
    // new ground and is cleared before adding.
    qdk::zero_32f(out + h, h);
    qdk::addProduct_32f(window.data(), output.data(), out, n);
}

int SpectralFilter::filterBuffer(const float* input, float* out, int count, bool reset)
{
    const int n = fftLength, h = n / 2;
    // The first block has no predecessor, so its first half starts from zero. Without reset, out
    // must begin with the tail of the block before.
    if (reset)
        qdk::zero_32f(out, h);
    int pos = 0;
    // With N = 16 and 40 samples, blocks start at 0, 8, 16 and 24, and 8 samples are left over.
    while (count >= n) {
        processBlock(input + pos, nullptr, out + pos);
        pos += h;
        count -= h;
    }
    return count;
}

std::vector<SpectralFilterBand> activeFilterBands(const FrequencyFilterData& filters)
{
    std::vector<SpectralFilterBand> bands;
    for (const FrequencyFilter& f : filters.filters) {
        // The solo filter is matched by address, so it must point into this very list and f must
        // stay a reference. It counts even when it is not enabled.
        const bool counts = filters.soloFilter ? &f == filters.soloFilter : f.enabled;
        if (!counts)
            continue;
        SpectralFilterBand band;
        band.lowerFrequency = std::min(f.lowerFrequency, f.upperFrequency);
        band.upperFrequency = std::max(f.lowerFrequency, f.upperFrequency);
        band.strength = f.strength;
        bands.push_back(band);
    }
    return bands;
}
