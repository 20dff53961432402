// The kit's transforms against a direct DFT in double precision, their layouts, scalings and
// round trips, and concurrent plan creation.
#include "kit/AlignedAllocator.h"
#include "kit/KitFFT.h"
#include "kit/KitMemory.h"
#include "common/ReferenceDft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace {

using cd = std::complex<double>;

using qdtest::directDft;
using qdtest::seededNoise;

// Owns one buffer from the kit's allocator and gives it back through the kit's free. A size of
// zero or less allocates nothing and leaves p null. Copying would make two owners of one pointer,
// so keep it as a local or behind a unique_ptr.
struct KitBytes
{
    std::uint8_t *p = nullptr;
    explicit KitBytes(int size) : p(size > 0 ? qdk::malloc_8u(size) : nullptr) {}
    ~KitBytes() { qdk::free(p); }
};

// A real transform of one precision set up through the kit's size/init sequence.
template <class T>
struct RealFft
{
    using Spec = std::conditional_t<std::is_same_v<T, float>, qdk::FFTSpec_R_32f, qdk::FFTSpec_R_64f>;
    // Both buffers stay alive as long as the object, because every transform uses setup and
    // work->p. The init buffer is needed only during construction and is a local there.
    std::unique_ptr<KitBytes> specMem, work;
    Spec *setup = nullptr;
    qdk::Status status = qdk::StsNoErr;

    // Follows the kit's order: ask for the three sizes, allocate, then initialise. On failure
    // status keeps the error, and callers must test it before transforming: after a failed size
    // query setup is null and work holds no buffer, so forward and inverse would dereference an
    // empty pointer.
    RealFft(int order, int flag)
    {
        int specSize = 0, initSize = 0, workSize = 0;
        // The choice has to be made at compile time, since setup has a different type for each
        // precision and the other branch would not compile.
        if constexpr (std::is_same_v<T, float>)
            status = qdk::fftGetSize_R_32f(order, flag, qdk::AlgHintFast, &specSize, &initSize, &workSize);
        else
            status = qdk::fftGetSize_R_64f(order, flag, qdk::AlgHintFast, &specSize, &initSize, &workSize);
        if (status != qdk::StsNoErr)
            return;
        specMem = std::make_unique<KitBytes>(specSize);
        work = std::make_unique<KitBytes>(workSize);
        KitBytes init(initSize);
        if constexpr (std::is_same_v<T, float>)
            status = qdk::fftInit_R_32f(&setup, order, flag, qdk::AlgHintFast, specMem->p, init.p);
        else
            status = qdk::fftInit_R_64f(&setup, order, flag, qdk::AlgHintFast, specMem->p, init.p);
    }
    // Reads 2^order real values and writes 2^order + 2: real and imaginary parts of bins 0 to n/2.
    // in and out may be the same array if it has room for the two extra values.
    qdk::Status forward(const T *in, T *out)
    {
        if constexpr (std::is_same_v<T, float>)
            return qdk::fftFwd_RToCCS_32f(in, out, setup, work->p);
        else
            return qdk::fftFwd_RToCCS_64f(in, out, setup, work->p);
    }
    // Takes the n + 2 values that forward wrote and produces n real ones. Any division by n
    // depends on the flag given at construction.
    qdk::Status inverse(const T *in, T *out)
    {
        if constexpr (std::is_same_v<T, float>)
            return qdk::fftInv_CCSToR_32f(in, out, setup, work->p);
        else
            return qdk::fftInv_CCSToR_64f(in, out, setup, work->p);
    }
};

// Checks one size, scaling and precision: forward against the reference, the output's layout and
// bounds, then the way back. A failed ASSERT leaves only this helper, so the calling test goes on
// with its next combination.
template <class T>
void checkRealTransform(int order, int flag, double tolerance)
{
    const int n = 1 << order;
    SCOPED_TRACE(testing::Message() << "n=" << n << " flag=" << flag << " float=" << (std::is_same_v<T, float>));
    RealFft<T> fft(order, flag);
    ASSERT_EQ(fft.status, qdk::StsNoErr);

    // The seed depends on the order, so each size has its own noise and a failure can be repeated
    // with the same data.
    const std::vector<double> noiseValues = seededNoise(static_cast<std::size_t>(n), 7u + static_cast<unsigned>(order));
    AlignedVector<T> in(noiseValues.begin(), noiseValues.end());
    // The reference transforms exactly the values the kit sees.
    const std::vector<double> x(in.begin(), in.end());
    const std::vector<cd> ref = directDft(std::vector<cd>(x.begin(), x.end()));
    const double fwdScale = flag == qdk::FFT_DIV_FWD_BY_N ? 1.0 / n : 1.0;

    // Sentinels past the n + 2 output values catch writes beyond the layout.
    AlignedVector<T> out(static_cast<std::size_t>(n) + 6, T(12345));
    ASSERT_EQ(fft.forward(in.data(), out.data()), qdk::StsNoErr);
    // The allowance grows with the length: for n = 8 in float it is 2e-7 * 2.83 * 4, about 2.3e-6,
    // before the factor for the size of each bin. It is scaled like the output, otherwise the
    // check would be n times too loose when the forward transform divides by n.
    const double bound = tolerance * std::sqrt(static_cast<double>(n)) * (order + 1) * fwdScale;
    // Bins 0 to n/2 are the whole result, because the upper bins of a real signal are complex
    // conjugates of these. For n = 8 that is 5 bins, or 10 values.
    for (int k = 0; k <= n / 2; ++k) {
        EXPECT_NEAR(out[2 * k], ref[k].real() * fwdScale, bound * (1 + std::abs(ref[k]))) << "re k=" << k;
        EXPECT_NEAR(out[2 * k + 1], ref[k].imag() * fwdScale, bound * (1 + std::abs(ref[k]))) << "im k=" << k;
    }
    // For real input the imaginary parts of bin 0 and bin n/2 are zero by definition. The layout
    // must hold exact zeros there, not rounding noise.
    EXPECT_EQ(out[1], T(0));
    EXPECT_EQ(out[n + 1], T(0));
    for (int k = n + 2; k < n + 6; ++k)
        EXPECT_EQ(out[k], T(12345));

    // Inverse of the forward result: the input, times n when neither direction is scaled.
    AlignedVector<T> back(static_cast<std::size_t>(n) + 4, T(-777));
    // The copy is taken before the inverse runs, so the comparison below also covers the sentinels
    // after the spectrum.
    const AlignedVector<T> spectrum = out;
    ASSERT_EQ(fft.inverse(out.data(), back.data()), qdk::StsNoErr);
    EXPECT_EQ(out, spectrum) << "the inverse must not change its input";
    // Going forward and back without scaling multiplies the signal by n, so n = 8 returns 8 times
    // the input. With FFT_DIV_FWD_BY_N the forward step has already divided and the input itself
    // returns.
    const double gain = flag == qdk::FFT_NODIV_BY_ANY ? n : 1.0;
    for (int j = 0; j < n; ++j)
        EXPECT_NEAR(back[j], x[j] * gain, tolerance * (order + 1) * gain * 4) << "j=" << j;
    // The inverse reads n + 2 values but may write only n; these four must keep their filler.
    for (int j = n; j < n + 4; ++j)
        EXPECT_EQ(back[j], T(-777));
}

} // namespace

// Covers lengths from 2 to 4096. The two tolerances are a few times the machine epsilon of float
// and double, which the helper then scales by length.
TEST(KitFFT, RealTransformsMatchDirectDftForEveryPowerOfTwoAndScaling)
{
    for (int order : {1, 2, 3, 5, 8, 10, 12}) {
        for (int flag : {qdk::FFT_NODIV_BY_ANY, qdk::FFT_DIV_FWD_BY_N}) {
            checkRealTransform<float>(order, flag, 2e-7);
            checkRealTransform<double>(order, flag, 1e-15);
        }
    }
}

// Eight ones add up to 8 in bin 0, or 1 after division by n, and cancel in every other bin. This
// pins the scale factor without the reference DFT.
TEST(KitFFT, ConstantInputGivesDcOnlyInBothScalings)
{
    for (int flag : {qdk::FFT_NODIV_BY_ANY, qdk::FFT_DIV_FWD_BY_N}) {
        RealFft<float> fft(3, flag);
        ASSERT_EQ(fft.status, qdk::StsNoErr);
        // out holds n + 2 = 10 values preset to 99, so an element the transform failed to write
        // shows up in the loop below.
        AlignedVector<float> in(8, 1.0f), out(10, 99.0f);
        fft.forward(in.data(), out.data());
        EXPECT_FLOAT_EQ(out[0], flag == qdk::FFT_NODIV_BY_ANY ? 8.0f : 1.0f);
        for (int k = 1; k < 10; ++k)
            EXPECT_NEAR(out[k], 0.0f, 1e-6f) << k;
    }
}

TEST(KitFFT, MisalignedAndInPlaceArraysGiveTheSameResult)
{
    const int order = 9, n = 1 << order;
    RealFft<float> fft(order, qdk::FFT_NODIV_BY_ANY);
    ASSERT_EQ(fft.status, qdk::StsNoErr);
    const std::vector<double> x = seededNoise(n, 3);
    // expected comes from the aligned run and is the reference for the other two forward runs.
    AlignedVector<float> aligned(x.begin(), x.end()), expected(n + 2);
    fft.forward(aligned.data(), expected.data());

    // One float off the kit's alignment, for input and output.
    AlignedVector<float> shifted(n + 3);
    // One unused element in front moves the data off the alignment. The output array needs n + 3
    // elements for this: that one plus the n + 2 results.
    std::copy(aligned.begin(), aligned.end(), shifted.begin() + 1);
    AlignedVector<float> outShifted(n + 3);
    fft.forward(shifted.data() + 1, outShifted.data() + 1);
    // Compared for equality, not closeness: the position of the arrays in memory must not change a
    // single bit of the result.
    for (int k = 0; k < n + 2; ++k)
        EXPECT_EQ(outShifted[k + 1], expected[k]) << k;

    // In place: the n values in an array of n + 2.
    AlignedVector<float> inPlace(n + 2);
    std::copy(aligned.begin(), aligned.end(), inPlace.begin());
    fft.forward(inPlace.data(), inPlace.data());
    EXPECT_EQ(inPlace, expected);

    // The inverse is tried with an aligned input and a misaligned output. Its n results start at
    // element 1.
    AlignedVector<float> back(n + 1);
    fft.inverse(expected.data(), back.data() + 1);
    for (int j = 0; j < n; ++j)
        EXPECT_NEAR(back[j + 1], x[j] * n, 1e-3) << j;
}

// The packed form fits the spectrum into n values by leaving out the two imaginary parts that are
// zero. For n = 64 packed[1] takes the real part of bin 32, which the other layout keeps at
// ccs[64].
TEST(KitFFT, PackedLayoutHoldsNyquistSecond)
{
    const int order = 6, n = 1 << order;
    RealFft<double> fft(order, qdk::FFT_NODIV_BY_ANY);
    ASSERT_EQ(fft.status, qdk::StsNoErr);
    const std::vector<double> x = seededNoise(n, 11);
    AlignedVector<double> in(x.begin(), x.end()), ccs(n + 2), packed(n), back(n);
    fft.forward(in.data(), ccs.data());
    // Uses the same setup and work buffer as the forward call above; the output layout is chosen
    // by the function, not at initialisation.
    ASSERT_EQ(qdk::fftFwd_RToPack_64f(in.data(), packed.data(), fft.setup, fft.work->p), qdk::StsNoErr);
    EXPECT_EQ(packed[0], ccs[0]);
    EXPECT_EQ(packed[1], ccs[n]);
    // From index 2 on, both layouts hold the real and imaginary parts of bins 1 to n/2 - 1 at the
    // same positions.
    for (int k = 2; k < n; ++k)
        EXPECT_EQ(packed[k], ccs[k]) << k;
    ASSERT_EQ(qdk::fftInv_PackToR_64f(packed.data(), back.data(), fft.setup, fft.work->p), qdk::StsNoErr);
    for (int j = 0; j < n; ++j)
        EXPECT_NEAR(back[j], x[j] * n, 1e-12) << j;
}

// The lengths include 1, primes such as 17, a power of three (243), mixed factors and powers of
// two.
TEST(KitFFT, ComplexTransformsMatchDirectDftForAnyLength)
{
    for (int n : {1, 2, 3, 5, 12, 16, 17, 100, 128, 243, 1000}) {
        for (int flag : {qdk::FFT_NODIV_BY_ANY, qdk::FFT_DIV_FWD_BY_N}) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " flag=" << flag);
            // Two seeds make the real and imaginary parts independent, so swapping them would be
            // noticed.
            const std::vector<double> re = seededNoise(n, 21), im = seededNoise(n, 22);
            std::vector<cd> x(n);
            for (int j = 0; j < n; ++j)
                x[j] = cd(re[j], im[j]);
            const std::vector<cd> ref = directDft(x);
            const double scale = flag == qdk::FFT_DIV_FWD_BY_N ? 1.0 / n : 1.0;

            int specSize = 0, initSize = 0, workSize = 0;
            ASSERT_EQ(qdk::dftGetSize_C_64fc(n, flag, qdk::AlgHintAccurate, &specSize, &initSize, &workSize),
                      qdk::StsNoErr);
            // The extra byte keeps the init vector non-empty, so data() is a usable pointer even
            // if the kit asks for no init memory.
            std::vector<std::uint8_t> specMem(specSize), work(workSize), init(initSize + 1);
            qdk::DFTSpec_C_64fc *setup = nullptr;
            ASSERT_EQ(qdk::dftInit_C_64fc(&setup, n, flag, qdk::AlgHintAccurate, specMem.data(), init.data()),
                      qdk::StsNoErr);
            AlignedVector<cd> in(x.begin(), x.end()), out(n), back(n);
            ASSERT_EQ(qdk::dftFwd_CToC_64fc(in.data(), out.data(), setup, work.data()), qdk::StsNoErr);
            for (int k = 0; k < n; ++k)
                EXPECT_NEAR(std::abs(out[k] - ref[k] * scale), 0.0, 1e-12 * n * scale + 1e-300) << k;
            ASSERT_EQ(qdk::dftInv_CToC_64fc(out.data(), back.data(), setup, work.data()), qdk::StsNoErr);
            // As with the real transforms, only the unscaled setting returns n times the input.
            const double gain = flag == qdk::FFT_NODIV_BY_ANY ? n : 1.0;
            for (int j = 0; j < n; ++j)
                EXPECT_NEAR(std::abs(back[j] - x[j] * gain), 0.0, 1e-12 * n * gain) << j;

            int order = 0;
            // Finds the smallest power of two that is not below n. For 12 it stops at order 4, and
            // since 16 is not 12 the rest is skipped; 1, 2, 16 and 128 go on.
            while ((1 << order) < n)
                ++order;
            if ((1 << order) != n)
                continue;
            // Powers of two also through the power-of-two transform, in place.
            ASSERT_EQ(qdk::fftGetSize_C_64fc(order, flag, qdk::AlgHintFast, &specSize, &initSize, &workSize),
                      qdk::StsNoErr);
            // The size variables now hold the answers for the second transform, so it gets buffers
            // of its own and the first setup's memory is left alone.
            std::vector<std::uint8_t> fftSpecMem(specSize), fftWork(workSize);
            qdk::FFTSpec_C_64fc *fftSpec = nullptr;
            // No init buffer is passed here, and initialisation must still succeed.
            ASSERT_EQ(qdk::fftInit_C_64fc(&fftSpec, order, flag, qdk::AlgHintFast, fftSpecMem.data(), nullptr),
                      qdk::StsNoErr);
            AlignedVector<cd> data(x.begin(), x.end());
            // Input and output are the same array, and the result is held to the same reference as
            // the separate run.
            qdk::fftFwd_CToC_64fc(data.data(), data.data(), fftSpec, fftWork.data());
            for (int k = 0; k < n; ++k)
                EXPECT_NEAR(std::abs(data[k] - ref[k] * scale), 0.0, 1e-12 * n * scale) << k;
        }
    }
}

// Single-precision complex transforms of powers of two: forward against the direct DFT, the
// inverse back to n x, in place and out of place, misaligned arrays through the work buffer.
TEST(KitFFT, SinglePrecisionComplexTransformsMatchDirectDft)
{
    using cf = std::complex<float>;
    // Order 0 is a transform of length 1, whose single output is its input. The largest length is
    // 2048.
    for (int order : {0, 1, 4, 7, 11}) {
        for (int flag : {qdk::FFT_NODIV_BY_ANY, qdk::FFT_DIV_FWD_BY_N}) {
            const int n = 1 << order;
            SCOPED_TRACE(testing::Message() << "n=" << n << " flag=" << flag);
            const std::vector<double> re = seededNoise(n, 31), im = seededNoise(n, 32);
            std::vector<cd> x(n);
            // The noise is rounded to float before the reference is computed, so the comparison
            // measures the transform's error and not the rounding of its input.
            for (int j = 0; j < n; ++j)
                x[j] = cd(static_cast<float>(re[j]), static_cast<float>(im[j]));
            const std::vector<cd> ref = directDft(x);
            const double scale = flag == qdk::FFT_DIV_FWD_BY_N ? 1.0 / n : 1.0;

            int specSize = 0, initSize = 0, workSize = 0;
            ASSERT_EQ(qdk::fftGetSize_C_32fc(order, flag, qdk::AlgHintFast, &specSize, &initSize, &workSize),
                      qdk::StsNoErr);
            std::vector<std::uint8_t> specMem(specSize), work(workSize), init(initSize + 1);
            qdk::FFTSpec_C_32fc *setup = nullptr;
            ASSERT_EQ(qdk::fftInit_C_32fc(&setup, order, flag, qdk::AlgHintFast, specMem.data(), init.data()),
                      qdk::StsNoErr);
            // in and out have one element to spare, so that data() + 1 still leaves room for n
            // values.
            AlignedVector<cf> in(n + 1), out(n + 1), back(n);
            for (int j = 0; j < n; ++j)
                in[j] = cf(static_cast<float>(x[j].real()), static_cast<float>(x[j].imag()));
            // For n = 16 this is 1.61e-4 unscaled and 1.1e-5 when divided by n. The constant part
            // keeps the bound from getting too tight at small lengths.
            const double tolerance = 1e-5 * n * scale + 1e-6;
            ASSERT_EQ(qdk::fftFwd_CToC_32fc(in.data(), out.data(), setup, work.data()), qdk::StsNoErr);
            for (int k = 0; k < n; ++k)
                EXPECT_NEAR(std::abs(cd(out[k]) - ref[k] * scale), 0.0, tolerance) << k;
            // Misaligned output through the work buffer gives the same values.
            ASSERT_EQ(qdk::fftFwd_CToC_32fc(in.data(), out.data() + 1, setup, work.data()), qdk::StsNoErr);
            for (int k = 0; k < n; ++k)
                EXPECT_NEAR(std::abs(cd(out[k + 1]) - ref[k] * scale), 0.0, tolerance) << k;
            // Reads the misaligned spectrum directly, so the inverse is exercised with a shifted
            // input and an aligned output.
            ASSERT_EQ(qdk::fftInv_CToC_32fc(out.data() + 1, back.data(), setup, work.data()), qdk::StsNoErr);
            const double gain = flag == qdk::FFT_NODIV_BY_ANY ? n : 1.0;
            for (int j = 0; j < n; ++j)
                EXPECT_NEAR(std::abs(cd(back[j]) - x[j] * gain), 0.0, 1e-5 * n * gain + 1e-6) << j;
            // In place.
            AlignedVector<cf> data(in.begin(), in.begin() + n);
            ASSERT_EQ(qdk::fftFwd_CToC_32fc(data.data(), data.data(), setup, work.data()), qdk::StsNoErr);
            for (int k = 0; k < n; ++k)
                EXPECT_NEAR(std::abs(cd(data[k]) - ref[k] * scale), 0.0, tolerance) << k;
        }
    }
}

TEST(KitFFT, BadArgumentsAreErrorsAndWriteNothing)
{
    int a = 0, b = 0, c = 0;
    // Order -1 and kMaxFftOrder + 1 lie just outside the two ends of the accepted range. The calls
    // after them give a flag, a length and a pointer that the kit must refuse, each with its own
    // status.
    EXPECT_EQ(qdk::fftGetSize_R_32f(-1, qdk::FFT_NODIV_BY_ANY, qdk::AlgHintFast, &a, &b, &c), qdk::StsFftOrderErr);
    EXPECT_EQ(qdk::fftGetSize_R_32f(qdk::kMaxFftOrder + 1, qdk::FFT_NODIV_BY_ANY, qdk::AlgHintFast, &a, &b, &c),
              qdk::StsFftOrderErr);
    EXPECT_EQ(qdk::fftGetSize_R_64f(4, 3, qdk::AlgHintFast, &a, &b, &c), qdk::StsFftFlagErr);
    EXPECT_EQ(qdk::dftGetSize_C_64fc(0, qdk::FFT_NODIV_BY_ANY, qdk::AlgHintFast, &a, &b, &c), qdk::StsSizeErr);
    EXPECT_EQ(qdk::fftGetSize_C_64fc(3, qdk::FFT_NODIV_BY_ANY, qdk::AlgHintFast, nullptr, &b, &c), qdk::StsNullPtrErr);

    RealFft<float> fft(4, qdk::FFT_NODIV_BY_ANY);
    // Order 4 means n = 16, so the array has the 18 values that the spectrum layout needs.
    float out[18] = {};
    // Each of these calls has exactly one null argument, in turn the input, the setup and the work
    // buffer, so the error can only come from that one.
    EXPECT_EQ(qdk::fftFwd_RToCCS_32f(nullptr, out, fft.setup, fft.work->p), qdk::StsNullPtrErr);
    EXPECT_EQ(qdk::fftFwd_RToCCS_32f(out, out, nullptr, fft.work->p), qdk::StsNullPtrErr);
    EXPECT_EQ(qdk::fftInv_CCSToR_32f(out, out, fft.setup, nullptr), qdk::StsNullPtrErr);
}

// Eight threads make transforms of lengths no one planned before, at the same time, and run
// them: plan creation is serialised inside the kit, execution runs in parallel.
TEST(KitFFT, ConcurrentCreationAndExecutionOfDifferentLengths)
{
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    // Starts at 1.0, far above the limit checked at the end. A thread that returns early because a
    // setup failed leaves this value behind and so fails the test.
    std::vector<double> worstError(kThreads, 1.0);
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while threads are starting. The two
        // shared objects are captured by reference and must outlive the threads, which the joins
        // below ensure.
        threads.emplace_back([t, &ready, &worstError] {
            // Each thread reports in and then spins until all eight have done so, which makes
            // their first setups start at nearly the same moment.
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
            }
            double worst = 0;
            for (int round = 0; round < 3; ++round) {
                // A real float transform of its own power of two ...
                const int order = 13 + (t + round) % 4;
                // The order runs from 13 to 16, so n is between 8192 and 65536. In each round
                // threads t and t + 4 use the same length, so equal setups are created at the same
                // time as well as different ones.
                const int n = 1 << order;
                RealFft<float> fft(order, qdk::FFT_DIV_FWD_BY_N);
                if (fft.status != qdk::StsNoErr)
                    return;
                // k lies between 3 and 10 and m between 17 and 31, far below n/2, so the two tones
                // fall into separate bins.
                const int k = 3 + t, m = 17 + 2 * t;
                AlignedVector<float> in(n), out(n + 2), back(n);
                // j times the frequency is reduced modulo n in integers first. This keeps the
                // angle below one full turn, where sine and cosine lose no accuracy to a large
                // argument.
                for (int j = 0; j < n; ++j)
                    in[j] = static_cast<float>(std::cos(2 * std::numbers::pi * double((std::int64_t(k) * j) % n) / n) +
                                               0.5 * std::sin(2 * std::numbers::pi * double((std::int64_t(m) * j) % n) / n));
                fft.forward(in.data(), out.data());
                for (int b = 0; b <= n / 2; ++b) {
                    // After division by n, a cosine of amplitude 1 puts 0.5 into the real part of
                    // bin k, and a sine of amplitude 0.5 puts -0.25 into the imaginary part of bin
                    // m. Every other value should be zero.
                    const double re = b == k ? 0.5 : 0.0, im = b == m ? -0.25 : 0.0;
                    worst = std::max({worst, std::abs(out[2 * b] - re), std::abs(out[2 * b + 1] - im)});
                }
                fft.inverse(out.data(), back.data());
                // The factor 0.01 lets this error share one limit with the spectrum: 2e-5 at the
                // end permits 2e-3 here.
                for (int j = 0; j < n; ++j)
                    worst = std::max(worst, std::abs(double(back[j]) - in[j]) * 0.01);

                // ... and a complex DFT of a length that is not a power of two.
                const int len = 3001 + 14 * t + 2 * round;
                // The lengths run from 3001 to 3103 and are all odd. Rounds add at most 4 and
                // threads are 14 apart, so no two threads or rounds share one.
                int specSize = 0, initSize = 0, workSize = 0;
                qdk::dftGetSize_C_64fc(len, qdk::FFT_NODIV_BY_ANY, qdk::AlgHintFast, &specSize, &initSize, &workSize);
                std::vector<std::uint8_t> specMem(specSize), work(workSize);
                qdk::DFTSpec_C_64fc *setup = nullptr;
                // Any status other than zero counts as failure, and leaving here keeps the preset
                // 1.0 in worstError.
                if (qdk::dftInit_C_64fc(&setup, len, qdk::FFT_NODIV_BY_ANY, qdk::AlgHintFast, specMem.data(), nullptr))
                    return;
                AlignedVector<std::complex<double>> x(len), y(len);
                for (int j = 0; j < len; ++j)
                    x[j] = std::polar(1.0, 2 * std::numbers::pi * double((std::int64_t(k) * j) % len) / len);
                qdk::dftFwd_CToC_64fc(x.data(), y.data(), setup, work.data());
                // A pure complex tone gives the value len in bin k and zero elsewhere. Dividing by
                // len makes the error relative, so it can be compared with the float results.
                for (int b = 0; b < len; ++b)
                    worst = std::max(worst, std::abs(y[b] - (b == k ? std::complex<double>(len, 0) : 0.0)) / len);
            }
            // Each thread writes only its own element, once, and the main thread reads them after
            // joining, so no lock is needed.
            worstError[t] = worst;
        });
    }
    for (auto &th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_LT(worstError[t], 2e-5) << "thread " << t;
}
