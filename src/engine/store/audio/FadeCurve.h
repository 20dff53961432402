// Raised-cosine fade tables shared by playback fades, the stream filter cache and the sound
// generator, and the gain functions of the fade-in/out edit.
#pragma once

#include "kit/AlignedAllocator.h"

#include <vector>

// Gains of a fade of `count` frames: curve[0, n) fades out from 1 towards 0, curve[n, 2n)
// fades in from almost 0 up to 1. stereoCurve repeats every gain twice for interleaved stereo.
// Built on the GUI thread (or under the player mutex); read by the audio callback.
class FadeCurve
{
public:
    int count = 0;
    std::vector<float> curve;
    std::vector<float> stereoCurve;

    // Rebuilds the table for n frames; nothing happens when it already has that size.
    void build(int n);
};

// The same 2n gains in double precision (no stereo copy), in a kit-aligned array.
class FadeCurve64
{
public:
    int count = 0;
    DoubleVector curve;

    void build(int n);
};

// g(i) = 0.5 + 0.5 cos(2 pi (start + i) / (2n - 1)) for i in [0, count), computed in double.
// start in [0, n) gives the fade-out half, [n, 2n) the fade-in half.
void raisedCosineGains(int n, float* out, int start, int count);
// The same gains spread for interleaved stereo: out[2i] = out[2i + 1] = g(i) (2 count floats).
// Spreads from the last entry backwards, so out may hold the mono gains already.
void raisedCosineGainsStereo(int n, float* out, int start, int count);
