#pragma once
// Tone generator of the kit (conventions in kit/KitCore.h).

#include "kit/KitCore.h"

namespace qdk {

// dst[k] = magnitude * cos(2 pi relFreq k + *phase) for k < len, the argument reduced and the cosine
// taken in double precision. magnitude must be positive (StsBadArgErr), relFreq within [0, 0.5)
// (StsBadArgErr) and *phase within [0, 2 pi) (StsBadArgErr). On success *phase becomes the phase of
// the sample after the last one, reduced to [0, 2 pi), so that consecutive calls continue the tone.
Status tone_32f(float *dst, int len, float magnitude, float relFreq, float *phase);
Status tone_64f(double *dst, int len, double magnitude, double relFreq, double *phase);

} // namespace qdk
