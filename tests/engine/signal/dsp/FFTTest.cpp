// The transform interfaces against a direct DFT in double precision, with their layouts, power
// spectra, scalings and factories, and the kit start-up.
#include "engine/signal/dsp/FFT.h"
#include "engine/signal/dsp/FFTIpp.h"
#include "engine/signal/dsp/IppStub.h"
#include "foundation/Log.h"
#include "kit/AlignedAllocator.h"
#include "common/ReferenceDft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using FftComplex = std::complex<double>;

using qdtest::directDft;
using qdtest::seededNoise;

// Runs one real transform object of element type T through forward, inverse and both power
// operations, against the reference.
template <class T, class Fft>
void checkRealFft(Fft &fft, int n, bool scaled, double tol)
{
    SCOPED_TRACE(testing::Message() << "n=" << n << " scaled=" << scaled << " float=" << (std::is_same_v<T, float>));
    ASSERT_EQ(fft.size(), n);
    // The length doubles as the seed, so each n gets its own noise and a failing length can be run
    // again with the same input.
    const std::vector<double> values = seededNoise(static_cast<std::size_t>(n), static_cast<unsigned>(n));
    AlignedVector<T> in(values.begin(), values.end());
    // The reference is computed from the samples after their conversion to T. Otherwise the
    // rounding of the input to float would count as an error of the transform.
    const std::vector<double> x(in.begin(), in.end());
    const std::vector<FftComplex> ref = directDft(std::vector<FftComplex>(x.begin(), x.end()));
    const double s = scaled ? 1.0 / n : 1.0;
    // The allowed error grows with the length: for n = 8 it is tol * 2.83 * 4, about 11 tol.
    // Taking the logarithm of 2n rather than n keeps the factor at 1 or more down to n = 1.
    const double bound = tol * std::sqrt(double(n)) * std::log2(2.0 * n);

    // A real transform of n samples yields n/2 + 1 complex bins stored as re, im pairs, hence n +
    // 2 values: 5 pairs in 10 values for n = 8.
    AlignedVector<T> out(static_cast<std::size_t>(n) + 2);
    fft.forward(in.data(), out.data());
    for (int k = 0; k <= n / 2; ++k) {
        ASSERT_NEAR(out[2 * k], ref[k].real() * s, bound * s * (1 + std::abs(ref[k]))) << k;
        ASSERT_NEAR(out[2 * k + 1], ref[k].imag() * s, bound * s * (1 + std::abs(ref[k]))) << k;
    }

    AlignedVector<T> back(static_cast<std::size_t>(n));
    fft.inverse(out.data(), back.data());
    // Unscaled, forward followed by inverse multiplies the signal by n, so a sample of 0.5 comes
    // back as 4 for n = 8. Scaled, the samples come back as they were.
    const double gain = scaled ? 1.0 : n;
    for (int j = 0; j < n; ++j)
        ASSERT_NEAR(back[j], x[j] * gain, bound * gain) << j;

    // Power: n/2 values in single precision (no Nyquist), n/2 + 1 in double precision.
    const int bins = std::is_same_v<T, float> ? n / 2 : n / 2 + 1;
    // The fill of -1 is a value no power can take, so an element still holding it was not written.
    // The extra room keeps power[bins] inside the buffer in both precisions.
    AlignedVector<T> power(static_cast<std::size_t>(n) + 4, T(-1));
    fft.powerSpectrum(in.data(), power.data());
    for (int k = 0; k < bins; ++k)
        ASSERT_NEAR(power[k], std::norm(ref[k]) * s * s, 4 * bound * s * s * (1 + std::norm(ref[k]))) << k;
    EXPECT_EQ(power[bins], T(-1)) << "one bin too many";

    // The in-place form gets room for the whole transform, n + 2 values, although only the leading
    // bins are read back. They must equal the other form exactly, without a tolerance.
    AlignedVector<T> inPlace(static_cast<std::size_t>(n) + 2);
    fft.powerSpectrumInPlace(in.data(), inPlace.data());
    for (int k = 0; k < bins; ++k)
        ASSERT_EQ(inPlace[k], power[k]) << k;
}

} // namespace

TEST(FFTWrappers, RealTransformsMatchDirectDftInBothPrecisionsAndScalings)
{
    for (int n : {2, 8, 64, 512, 2048}) {
        for (bool scaled : {false, true}) {
            std::unique_ptr<FFT_s> fs(createFFT_s(n, 0, scaled));
            std::unique_ptr<FFT_d> fd(createFFT_d(n, 1, scaled));
            ASSERT_TRUE(fs && fd);
            checkRealFft<float>(*fs, n, scaled, 1e-7);
            checkRealFft<double>(*fd, n, scaled, 1e-15);
        }
    }
}

TEST(FFTWrappers, LengthThatIsNotAPowerOfTwoIsRoundedUpAndSizedFromTheRoundedLength)
{
    // The power operation goes through the object's own buffer, which must hold the rounded
    // transform (1024 + 2 values), not the requested 1000.
    std::unique_ptr<FFT_s> fs(createFFT_s(1000, 0, false));
    ASSERT_TRUE(fs);
    // The helper first asserts that size() is 1024, then supplies 1024 samples, so the object is
    // tested at its rounded length and not at the requested one.
    checkRealFft<float>(*fs, 1024, false, 1e-7);
    std::unique_ptr<FFT_d> fd(createFFT_d(600, 2, true));
    checkRealFft<double>(*fd, 1024, true, 1e-15);
}

TEST(FFTWrappers, ConstantOfLengthEightGivesDcOnly)
{
    for (bool scaled : {false, true}) {
        std::unique_ptr<FFT_s> fft(createFFT_s(8, 1, scaled));
        // The output starts at 5 so that bins expected to be zero must really be written. The DC
        // bin is the sum of eight ones, 8, or 1 after division by the length.
        AlignedVector<float> in(8, 1.0f), out(10, 5.0f);
        fft->forward(in.data(), out.data());
        EXPECT_FLOAT_EQ(out[0], scaled ? 1.0f : 8.0f);
        for (int k = 1; k < 10; ++k)
            EXPECT_NEAR(out[k], 0.0f, 1e-6f) << k;
    }
}

TEST(FFTWrappers, FactoriesAcceptKindsZeroToThreeOnly)
{
    for (int kind = -1; kind <= 6; ++kind) {
        std::unique_ptr<FFT_s> fs(createFFT_s(16, kind, false));
        std::unique_ptr<FFT_d> fd(createFFT_d(16, kind, false));
        std::unique_ptr<ComplexFFT_d> fc(createComplexFFT_d(16, kind, false));
        const bool built = kind >= 0 && kind <= 3;
        EXPECT_EQ(fs != nullptr, built) << kind;
        EXPECT_EQ(fd != nullptr, built) << kind;
        EXPECT_EQ(fc != nullptr, built) << kind;
    }
    // n = 0 leaves the object empty until init.
    std::unique_ptr<FFT_s> empty(createFFT_s(0, 0, false));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 0);
    empty->init(32, false);
    EXPECT_EQ(empty->size(), 32);
}

TEST(FFTWrappers, FailedInitLeavesAnObjectThatTransformsNothing)
{
    Logger::instance().setLevel(LogError);
    // A negative length still yields an object, unlike an unknown kind, which yields null. The
    // failure shows in the size of 0 and in the logged status, so callers cannot detect it by a
    // null test alone.
    std::unique_ptr<FFT_s> fft(createFFT_s(-4, 0, false));
    ASSERT_TRUE(fft);
    EXPECT_EQ(fft->size(), 0);
    EXPECT_EQ(Logger::instance().lastText(), L"ippsFFTGetSize_R_32f returned status code: -15");
    // Both operations must return without touching the output. The six sevens cover the n + 2
    // values that a transform of length 4 would write.
    float in[4] = {1, 2, 3, 4}, out[6] = {7, 7, 7, 7, 7, 7};
    fft->forward(in, out);
    fft->powerSpectrum(in, out);
    for (float v : out)
        EXPECT_EQ(v, 7.0f);
    Logger::instance().setLevel(LogNoLogging);
}

TEST(FFTWrappers, ComplexTransformMatchesDirectDftForAnyLength)
{
    // The lengths mix powers of two, including 1, with composite ones and the prime 17. Unlike the
    // real transforms, the complex one keeps the requested length and does not round it up.
    for (int n : {1, 3, 12, 16, 17, 360, 1024}) {
        for (bool scaled : {false, true}) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " scaled=" << scaled);
            std::unique_ptr<ComplexFFT_d> fft(createComplexFFT_d(n, 0, scaled));
            ASSERT_TRUE(fft);
            ASSERT_EQ(fft->size(), n);
            const bool pow2 = (n & (n - 1)) == 0;
            // The cast is unchecked and relies on kind 0 building a ComplexFFT_d_ipp; a factory
            // change for that kind must be followed here.
            EXPECT_EQ(static_cast<ComplexFFT_d_ipp &>(*fft).usesPowerOfTwoTransform(), pow2);
            const std::vector<double> re = seededNoise(n, 1), im = seededNoise(n, 2);
            std::vector<FftComplex> x(n);
            for (int j = 0; j < n; ++j)
                x[j] = FftComplex(re[j], im[j]);
            const std::vector<FftComplex> ref = directDft(x);
            std::vector<FftComplex> out(n);
            fft->forward(x.data(), out.data());
            const double s = scaled ? 1.0 / n : 1.0;
            for (int k = 0; k < n; ++k)
                ASSERT_NEAR(std::abs(out[k] - ref[k] * s), 0.0, 1e-13 * n * s) << k;
        }
    }
}

TEST(FFTWrappers, BenchmarkLabelsOfTheKinds)
{
    const char *single[] = {"unknown fft type", "unknown fft type", "iA", "iF", "kR", "kH",
                            "kF", "a1", "a2", "pF", "i2A", "i2F", "unknown fft type"};
    // The two precisions number their kinds separately: kind 4 is "kR" in the single table and
    // "pF_d" in this one. The loop limits below must match the table lengths.
    const char *dbl[] = {"unknown fft type", "unknown fft type", "iA_d", "iF_d", "pF_d", "W_d",
                         "unknown fft type"};
    for (int kind = 0; kind < 13; ++kind)
        EXPECT_STREQ(fftTypeName(kind), single[kind]) << kind;
    for (int kind = 0; kind < 7; ++kind)
        EXPECT_STREQ(fftTypeNameDouble(kind), dbl[kind]) << kind;
    EXPECT_STREQ(fftTypeName(-3), "unknown fft type");
}

TEST(IppStubStartUp, LogsTheKitVersionOnceAndGuardsThreadAffinity)
{
    Logger &log = Logger::instance();
    log.setLevel(LogMessage);
    // The variable is removed first so that a value found after init was put there by init and not
    // inherited from the environment.
    unsetenv("KMP_AFFINITY");
    IppStub::init();
    const std::wstring line = log.lastText();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test that leaves the rest of the line open.
    EXPECT_EQ(line.rfind(L"qd_kit 1.0.0 (fftw-3", 0), 0u) << std::string(line.begin(), line.end());
    const char *affinity = std::getenv("KMP_AFFINITY");
    if (IppStub::processorVendor() == "GenuineIntel")
        EXPECT_EQ(affinity, nullptr);
    else
        EXPECT_STREQ(affinity, "disabled");

    // The marker makes silence visible: if the second init logged anything, it would replace this
    // text as the last one.
    logMessage("after the kit start-up");
    IppStub::init();
    EXPECT_EQ(log.lastText(), L"after the kit start-up");
    log.setLevel(LogNoLogging);
}
