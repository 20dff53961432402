/*
 * Holds the do-nothing and forwarding defaults of the real transform interfaces, the factories
 * that make kit-backed transforms, and the kind labels. Each factory turns the kind into an
 * algorithm hint before it allocates, so a refused kind creates no object. The label functions are
 * plain lookups, independent of the kinds the factories accept.
 */
#include "engine/signal/dsp/FFT.h"

#include "engine/signal/dsp/FFTIpp.h"

#include "kit/KitCore.h"

void FFT_s::powerSpectrum(const float *, float *) {}

void FFT_s::powerSpectrumInPlace(const float *in, float *out)
{
    // A virtual call: a subclass that overrides powerSpectrum alone gets its own version here, and
    // out then receives just the power values.
    powerSpectrum(in, out);
}

void FFT_d::powerSpectrum(const double *, double *) {}

void FFT_d::powerSpectrumInPlace(const double *in, double *out)
{
    powerSpectrum(in, out);
}

namespace {

// Kinds 0 and 3 are the fast variant, 1 and 2 the accurate one; -1 for kinds not built here.
int fftHintOfKind(int kind)
{
    switch (kind) {
    case 0:
    case 3: return qdk::AlgHintFast;
    case 1:
    case 2: return qdk::AlgHintAccurate;
    default: return -1;
    }
}

} // namespace

FFT_s *createFFT_s(int n, int kind, bool scaleForward)
{
    const int hint = fftHintOfKind(kind);
    // -1 marks a refused kind, which works because the kit's hint values are not negative.
    if (hint < 0)
        return nullptr;
    auto *fft = new FFT_s_ipp(hint);
    // With n of 0 the object comes back without a transform and needs init before use. A refused
    // length also yields a non-null object, whose size() stays 0.
    if (n != 0)
        fft->init(n, scaleForward);
    return fft;
}

FFT_d *createFFT_d(int n, int kind, bool scaleForward)
{
    const int hint = fftHintOfKind(kind);
    if (hint < 0)
        return nullptr;
    auto *fft = new FFT_d_ipp(hint);
    if (n != 0)
        fft->init(n, scaleForward);
    return fft;
}

ComplexFFT_d *createComplexFFT_d(int n, int kind, bool scaleForward)
{
    const int hint = fftHintOfKind(kind);
    if (hint < 0)
        return nullptr;
    auto *fft = new ComplexFFT_d_ipp(hint);
    if (n != 0)
        fft->init(n, scaleForward);
    return fft;
}

const char *fftTypeName(int kind)
{
    switch (kind) {
    case 2: return "iA";
    case 3: return "iF";
    case 4: return "kR";
    case 5: return "kH";
    case 6: return "kF";
    case 7: return "a1";
    case 8: return "a2";
    case 9: return "pF";
    case 10: return "i2A";
    case 11: return "i2F";
    default: return "unknown fft type";
    }
}

const char *fftTypeNameDouble(int kind)
{
    switch (kind) {
    case 2: return "iA_d";
    case 3: return "iF_d";
    case 4: return "pF_d";
    case 5: return "W_d";
    default: return "unknown fft type";
    }
}
