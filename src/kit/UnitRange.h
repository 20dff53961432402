#pragma once
// Maps a stretch of floats onto 0 .. 1 and reports the minimum and span used, so that results
// measured on the normalised copy can be mapped back. Three vector passes, no allocation.

#include "kit/KitCore.h"

namespace qdk {

// dst[i] = (src[i] - min) * float(1.0 / span), with span = max - min; when span is not above 0 the
// differences (all 0) stay unscaled. Writes min and span; answers the status of the last kit step.
// count must be at least 1; dst is a separate array of count elements.
Status normalizeToUnitRange(const float *src, float *dst, int count, float *minimum, float *span);

} // namespace qdk
