#include "kit/UnitRange.h"

#include "kit/KitArith.h"
#include "kit/KitStats.h"

namespace qdk {

Status normalizeToUnitRange(const float *src, float *dst, int count, float *minimum, float *span)
{
    float maximum = 0.0f;
    minMax_32f(src, count, minimum, &maximum);
    Status status = addC_32f(src, -*minimum, dst, count);
    *span = maximum - *minimum;
    if (*span > 0.0f) {
        // One reciprocal, then a multiply per element.
        const float factor = float(1.0 / double(*span));
        status = mulC_32f_I(factor, dst, count);
    }
    return status;
}

} // namespace qdk
