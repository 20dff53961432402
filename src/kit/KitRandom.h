#pragma once
// The kit's Gaussian random generator: a caller-owned state of randGaussGetSize bytes, initialised
// with mean, standard deviation and a 32-bit seed; each call fills a whole block. The same seed
// gives the same sequence. Not synchronised: one state per user.

#include "kit/KitCore.h"

namespace qdk {

Status randGaussGetSize_32f(int *stateBytes);
// state must hold randGaussGetSize_32f bytes, 8-byte aligned.
Status randGaussInit_32f(void *state, float mean, float stdDev, unsigned int seed);
Status randGauss_32f(float *dst, int len, void *state);

} // namespace qdk
