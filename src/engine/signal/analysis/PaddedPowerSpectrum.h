#pragma once
// The power spectrum of a frame zero-padded to at least four times its length, from two shorter
// transforms instead of one long one. With x zero beyond n/4 (n the transform length):
//   X[2k]   = R[k],                 R the n/2-point real transform of x,
//   X[4m+1] = Y[m],                 Y the n/4-point complex transform of x[j] e^(-2 pi i j/n),
//   X[4m+3] = conj Y[n/4 - 1 - m]   (x is real).
// Both transforms together cost about two thirds of the n-point one, and nothing is spent on the
// zeros. The pitch chain's analyser pads its 2048-sample frames to 8192 points.
//
// Not synchronised; all buffers are sized by init, power allocates nothing.

#include "kit/AlignedAllocator.h"

#include <cstdint>
#include <memory>
#include <vector>

class FFT_s;
namespace qdk {
struct FFTSpec_C_32fc;
}

class PaddedPowerSpectrum
{
public:
    PaddedPowerSpectrum();
    ~PaddedPowerSpectrum();
    PaddedPowerSpectrum(const PaddedPowerSpectrum&) = delete;
    PaddedPowerSpectrum& operator=(const PaddedPowerSpectrum&) = delete;

    // Whether frames of frameLength padded to points (a power of two) can take this route.
    static bool suits(int points, int frameLength);
    // Sets up the transforms for `points` (a power of two of at least 64); false when the kit
    // could not, and the object stays unusable.
    bool init(int points);
    bool isReady() const { return points_ > 0; }
    int points() const { return points_; }

    // out[k] = max(|X[k]|^2, floor) for k < points/2, X the transform of `input`: points/2 values
    // of which all from points/4 on are zero (an aligned buffer is read without a copy).
    void power(const float* input, float* out, float floor);

private:
    int points_ = 0;
    std::unique_ptr<FFT_s> half_;
    qdk::FFTSpec_C_32fc* quarterSpec_ = nullptr;
    std::vector<std::uint8_t> quarterSpecMemory_;
    std::vector<std::uint8_t> quarterWork_;
    FloatVector twiddles_; // e^(-2 pi i j/n), j < n/4, interleaved
    FloatVector halfSpectrum_;
    FloatVector rotated_;
    FloatVector quarterSpectrum_;
    FloatVector quarterPower_;
};
