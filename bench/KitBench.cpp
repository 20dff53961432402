// FFT_s against bare FFTW plans of the same size, a full spectrum frame in frames per second, and
// the kit's single-precision logarithm against scalar std::log.
//
// The kit plans with FFTW_ESTIMATE (measuring plans for lengths up to 2^20 would stall the first
// analyser of each length for seconds), so "BareFFTW/Estimate" is the like-for-like reference of
// the wrapper's overhead; "BareFFTW/Measure" shows what a measured plan would give.
#include "engine/signal/dsp/FFT.h"
#include "engine/signal/dsp/WindowFunctions.h"
#include "kit/AlignedAllocator.h"
#include "kit/KitArith.h"
#include "kit/KitMath.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>

namespace {

FloatVector benchSignal(int n)
{
    std::mt19937 gen(1234);
    std::normal_distribution<float> d(0.0f, 0.3f);
    FloatVector v(static_cast<std::size_t>(n));
    for (auto &x : v)
        x = d(gen);
    return v;
}

void BM_FFT_s_Forward(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    std::unique_ptr<FFT_s> fft(createFFT_s(n, 0, false));
    FloatVector in = benchSignal(n), out(static_cast<std::size_t>(n) + 2);
    for (auto _ : state) {
        fft->forward(in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void bareFftw(benchmark::State &state, unsigned flags)
{
    const int n = static_cast<int>(state.range(0));
    float *in = fftwf_alloc_real(static_cast<std::size_t>(n));
    fftwf_complex *out = fftwf_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, flags);
    const FloatVector signal = benchSignal(n); // after planning: MEASURE overwrites the arrays
    std::copy(signal.begin(), signal.end(), in);
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
    // A measured plan leaves wisdom behind that later FFTW_ESTIMATE plans of the same size would
    // pick up; forget it so that every other benchmark sees the plans the program gets.
    fftwf_forget_wisdom();
}

void BM_BareFFTW_Estimate(benchmark::State &state) { bareFftw(state, FFTW_ESTIMATE); }
void BM_BareFFTW_Measure(benchmark::State &state) { bareFftw(state, FFTW_MEASURE); }

// FFT_s and a bare FFTW plan (same planner flags) timed alternately, 8 calls each per iteration;
// the fastest batch of each is reported. Alternating and taking minima keeps the comparison fair
// on a machine that other work shares.
void BM_FFT_s_AlternatingWithBareFFTW(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    std::unique_ptr<FFT_s> fft(createFFT_s(n, 0, false));
    FloatVector in = benchSignal(n), out(static_cast<std::size_t>(n) + 2);
    float *bareIn = fftwf_alloc_real(static_cast<std::size_t>(n));
    fftwf_complex *bareOut = fftwf_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, bareIn, bareOut, FFTW_ESTIMATE);
    std::copy(in.begin(), in.end(), bareIn);
    using Clock = std::chrono::steady_clock;
    double bestWrapper = 1e30, bestBare = 1e30;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int k = 0; k < 8; ++k)
            fft->forward(in.data(), out.data());
        const auto t1 = Clock::now();
        for (int k = 0; k < 8; ++k)
            fftwf_execute(plan);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(bareOut);
        bestWrapper = std::min(bestWrapper, std::chrono::duration<double, std::nano>(t1 - t0).count() / 8);
        bestBare = std::min(bestBare, std::chrono::duration<double, std::nano>(t2 - t1).count() / 8);
    }
    state.counters["FFT_s_ns"] = bestWrapper;
    state.counters["bareFFTW_ns"] = bestBare;
    state.counters["ratio"] = bestWrapper / bestBare;
    fftwf_destroy_plan(plan);
    fftwf_free(bareIn);
    fftwf_free(bareOut);
}

constexpr float kTenOverLn10 = 4.342944819032518f;

// One spectrum frame as the analyser computes it: window x samples, real FFT with the power
// replacing the spectrum, floor at FLT_MIN, natural log, scale to dB, add the offset.
void BM_SpectrumFrame_Kit(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const int bins = n / 2;
    FloatVector window(static_cast<std::size_t>(n));
    windowFunction(6, window);
    std::unique_ptr<FFT_s> fft(createFFT_s(n, 0, false));
    const FloatVector samples = benchSignal(n);
    FloatVector frame(static_cast<std::size_t>(n)), spectrum(static_cast<std::size_t>(n) + 2);
    for (auto _ : state) {
        qdk::mul_32f(window.data(), samples.data(), frame.data(), n);
        fft->powerSpectrumInPlace(frame.data(), spectrum.data());
        qdk::threshold_LT_32f_I(spectrum.data(), bins, FLT_MIN);
        qdk::ln_32f(spectrum.data(), spectrum.data(), bins);
        qdk::mulC_32f_I(kTenOverLn10, spectrum.data(), bins);
        qdk::addC_32f_I(-6.0f, spectrum.data(), bins);
        benchmark::DoNotOptimize(spectrum.data());
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The same frame written directly on FFTW and plain loops.
void BM_SpectrumFrame_BareFFTW(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const int bins = n / 2;
    FloatVector window(static_cast<std::size_t>(n));
    windowFunction(6, window);
    float *frame = fftwf_alloc_real(static_cast<std::size_t>(n));
    fftwf_complex *out = fftwf_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, frame, out, FFTW_ESTIMATE);
    const FloatVector samples = benchSignal(n);
    FloatVector db(static_cast<std::size_t>(bins));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            frame[i] = window[i] * samples[i];
        fftwf_execute(plan);
        for (int k = 0; k < bins; ++k) {
            const float p = out[k][0] * out[k][0] + out[k][1] * out[k][1];
            db[k] = 10.0f * std::log10(p < FLT_MIN ? FLT_MIN : p) - 6.0f;
        }
        benchmark::DoNotOptimize(db.data());
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    fftwf_destroy_plan(plan);
    fftwf_free(frame);
    fftwf_free(out);
}

// Positive values spread over the magnitudes a power spectrum holds (1e-30 .. 1e3), with a few
// exact powers of two and values near 1, where a logarithm loses accuracy most easily.
FloatVector lnBenchInput(int n)
{
    std::mt19937 gen(4321);
    std::uniform_real_distribution<float> exponent(-30.0f, 3.0f);
    FloatVector v(static_cast<std::size_t>(n));
    for (auto &x : v)
        x = std::pow(10.0f, exponent(gen));
    for (int i = 0; i < n; i += 64) {
        v[static_cast<std::size_t>(i)] = std::ldexp(1.0f, i % 40 - 20);
        if (i + 1 < n)
            v[static_cast<std::size_t>(i + 1)] = 1.0f + static_cast<float>(i) * 1e-6f;
    }
    return v;
}

void BM_Ln_32f_Kit(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const FloatVector in = lnBenchInput(n);
    FloatVector out(static_cast<std::size_t>(n));
    for (auto _ : state) {
        qdk::ln_32f(in.data(), out.data(), n);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Ln_32f_StdLog(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const FloatVector in = lnBenchInput(n);
    FloatVector out(static_cast<std::size_t>(n));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            out[static_cast<std::size_t>(i)] = std::log(in[static_cast<std::size_t>(i)]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// ln_32f and scalar std::log over the same data, timed alternately (fastest batch of each), as
// for the transforms above.
void BM_Ln_32f_AlternatingWithStdLog(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const FloatVector in = lnBenchInput(n);
    FloatVector kitOut(static_cast<std::size_t>(n)), stdOut(static_cast<std::size_t>(n));
    using Clock = std::chrono::steady_clock;
    double bestKit = 1e30, bestStd = 1e30;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int k = 0; k < 8; ++k) {
            qdk::ln_32f(in.data(), kitOut.data(), n);
            benchmark::ClobberMemory();
        }
        const auto t1 = Clock::now();
        for (int k = 0; k < 8; ++k) {
            for (int i = 0; i < n; ++i)
                stdOut[static_cast<std::size_t>(i)] = std::log(in[static_cast<std::size_t>(i)]);
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(kitOut.data());
        benchmark::DoNotOptimize(stdOut.data());
        bestKit = std::min(bestKit, std::chrono::duration<double, std::nano>(t1 - t0).count() / 8);
        bestStd = std::min(bestStd, std::chrono::duration<double, std::nano>(t2 - t1).count() / 8);
    }
    state.counters["ln_32f_ns"] = bestKit;
    state.counters["stdlog_ns"] = bestStd;
    state.counters["ratio"] = bestKit / bestStd;
}

} // namespace

BENCHMARK(BM_Ln_32f_Kit)->Arg(2048);
BENCHMARK(BM_Ln_32f_StdLog)->Arg(2048);
BENCHMARK(BM_Ln_32f_AlternatingWithStdLog)->Arg(2048);
BENCHMARK(BM_FFT_s_Forward)->Arg(1024)->Arg(4096)->Arg(16384);
BENCHMARK(BM_BareFFTW_Estimate)->Arg(1024)->Arg(4096)->Arg(16384);
BENCHMARK(BM_FFT_s_AlternatingWithBareFFTW)->Arg(1024)->Arg(4096)->Arg(16384);
BENCHMARK(BM_SpectrumFrame_Kit)->Arg(4096);
BENCHMARK(BM_SpectrumFrame_BareFFTW)->Arg(4096);
BENCHMARK(BM_BareFFTW_Measure)->Arg(1024)->Arg(4096)->Arg(16384);
