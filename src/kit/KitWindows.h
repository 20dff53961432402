#pragma once
// Window functions of the kit. Each multiplies the values in place by a symmetric window of
// length len (w[n] = w[len - 1 - n] exactly), computed in double precision, x = 2 pi n / (len - 1).

#include "kit/KitCore.h"

namespace qdk {

// 0.54 - 0.46 cos x; len >= 3.
Status winHamming_32f_I(float *srcDst, int len);
// 0.5 - 0.5 cos x; len >= 3.
Status winHann_32f_I(float *srcDst, int len);
// 2n/(len-1) up to the middle, 2 - 2n/(len-1) above; len >= 3.
Status winBartlett_32f_I(float *srcDst, int len);
// Blackman with the optimal alpha = -0.5 / (1 + cos(2 pi / (len-1))):
// (1 + alpha)/2 - 0.5 cos x - (alpha/2) cos 2x; len >= 4.
Status winBlackmanOpt_32f_I(float *srcDst, int len);

} // namespace qdk
