#include "engine/signal/analysis/PaddedPowerSpectrum.h"

#include "engine/signal/dsp/FFT.h"
#include "kit/KitFFT.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cmath>
#include <numbers>

PaddedPowerSpectrum::PaddedPowerSpectrum() = default;
PaddedPowerSpectrum::~PaddedPowerSpectrum() = default;

bool PaddedPowerSpectrum::suits(int points, int frameLength)
{
    return points >= 64 && (points & (points - 1)) == 0 && frameLength > 0 && frameLength <= points / 4;
}

bool PaddedPowerSpectrum::init(int points)
{
    points_ = 0;
    quarterSpec_ = nullptr;
    if (points < 64 || (points & (points - 1)) != 0)
        return false;
    const int half = points / 2;
    const int quarter = points / 4;
    half_.reset(createFFT_s(half, 0, false));
    if (!half_ || half_->size() != half)
        return false;

    int order = 0;
    while ((1 << order) < quarter)
        ++order;
    int specSize = 0;
    int specBufferSize = 0;
    int workSize = 0;
    if (qdk::fftGetSize_C_32fc(order, qdk::FFT_NODIV_BY_ANY, qdk::AlgHintNone, &specSize, &specBufferSize,
                               &workSize) != qdk::StsNoErr)
        return false;
    quarterSpecMemory_.assign(static_cast<size_t>(specSize), 0);
    quarterWork_.assign(static_cast<size_t>(workSize), 0);
    std::vector<std::uint8_t> specBuffer(static_cast<size_t>(specBufferSize));
    if (qdk::fftInit_C_32fc(&quarterSpec_, order, qdk::FFT_NODIV_BY_ANY, qdk::AlgHintNone, quarterSpecMemory_.data(),
                            specBuffer.data()) != qdk::StsNoErr) {
        quarterSpec_ = nullptr;
        return false;
    }

    twiddles_.resize(static_cast<size_t>(2 * quarter));
    for (int j = 0; j < quarter; ++j) {
        const double angle = -2.0 * std::numbers::pi * j / points;
        twiddles_[static_cast<size_t>(2 * j)] = static_cast<float>(std::cos(angle));
        twiddles_[static_cast<size_t>(2 * j + 1)] = static_cast<float>(std::sin(angle));
    }
    halfSpectrum_.assign(static_cast<size_t>(half) + 2, 0.0f);
    rotated_.assign(static_cast<size_t>(2 * quarter), 0.0f);
    quarterSpectrum_.assign(static_cast<size_t>(2 * quarter), 0.0f);
    quarterPower_.assign(static_cast<size_t>(quarter), 0.0f);
    points_ = points;
    return true;
}

void PaddedPowerSpectrum::power(const float* input, float* out, float floor)
{
    if (points_ <= 0)
        return;
    const int quarter = points_ / 4;

    // Even bins: the half-length real transform of the frame.
    float* __restrict r = halfSpectrum_.data();
    half_->forward(input, r);

    // Odd bins: the frame turned by e^(-2 pi i j/n), through the quarter-length complex transform.
    {
        const float* __restrict x = input;
        const float* __restrict w = twiddles_.data();
        float* __restrict u = rotated_.data();
        for (int j = 0; j < quarter; ++j) {
            u[2 * j] = x[j] * w[2 * j];
            u[2 * j + 1] = x[j] * w[2 * j + 1];
        }
    }
    float* __restrict y = quarterSpectrum_.data();
    qdk::fftFwd_CToC_32fc(reinterpret_cast<const qdk::Complex32f*>(rotated_.data()),
                          reinterpret_cast<qdk::Complex32f*>(y), quarterSpec_, quarterWork_.data());

    // Four bins at a time: 4m and 4m + 2 from R, 4m + 1 from Y[m], 4m + 3 from Y[quarter - 1 - m].
    // (The compiler leaves this mix of strides and a mirrored read scalar; by hand it is one
    // vector of four bins per step.)
    float* __restrict o = out;
    const float* __restrict mirrored = y + 2 * (quarter - 1);
    int m = 0;
#if defined(__SSE2__)
    const __m128 floors = _mm_set1_ps(floor);
    for (; m < quarter / 2; ++m) {
        const __m128 even = _mm_loadu_ps(r + 4 * m); // Re R[2m], Im R[2m], Re R[2m+1], Im R[2m+1]
        __m128 odd = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(y + 2 * m)));
        odd = _mm_loadh_pi(odd, reinterpret_cast<const __m64*>(mirrored - 2 * m)); // Y[m], Y[q-1-m]
        const __m128 e2 = _mm_mul_ps(even, even);
        const __m128 o2 = _mm_mul_ps(odd, odd);
        const __m128 sums = _mm_add_ps(_mm_shuffle_ps(e2, o2, _MM_SHUFFLE(2, 0, 2, 0)),
                                       _mm_shuffle_ps(e2, o2, _MM_SHUFFLE(3, 1, 3, 1)));
        // (bin 4m, bin 4m + 2, bin 4m + 1, bin 4m + 3) into bin order; max keeps p, NaN too, unless
        // it is below the floor, as the scalar form does.
        const __m128 bins = _mm_shuffle_ps(sums, sums, _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_ps(o + 4 * m, _mm_max_ps(floors, bins));
    }
#endif
    for (; m < quarter / 2; ++m) {
        const float e0 = r[4 * m] * r[4 * m] + r[4 * m + 1] * r[4 * m + 1];
        const float o1 = y[2 * m] * y[2 * m] + y[2 * m + 1] * y[2 * m + 1];
        const float e2 = r[4 * m + 2] * r[4 * m + 2] + r[4 * m + 3] * r[4 * m + 3];
        const float o3 = mirrored[-2 * m] * mirrored[-2 * m] + mirrored[1 - 2 * m] * mirrored[1 - 2 * m];
        o[4 * m] = e0 < floor ? floor : e0;
        o[4 * m + 1] = o1 < floor ? floor : o1;
        o[4 * m + 2] = e2 < floor ? floor : e2;
        o[4 * m + 3] = o3 < floor ? floor : o3;
    }
}
