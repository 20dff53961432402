#pragma once
// Reductions and statistics of the kit (conventions in kit/KitCore.h).
// Index forms answer the first occurrence of the extreme.

#include "kit/KitCore.h"

namespace qdk {

// Sum of the elements. AlgHintFast lets the float sum run in parallel partial sums (in float);
// otherwise it is accumulated in double and rounded once.
Status sum_32f(const float *src, int len, float *sum, HintAlgorithm hint);
Status sum_64f(const double *src, int len, double *sum);

// Sum of src1[i] * src2[i] (float accumulated in double).
Status dotProd_32f(const float *src1, const float *src2, int len, float *dp);
Status dotProd_64f(const double *src1, const double *src2, int len, double *dp);

Status min_32f(const float *src, int len, float *min);
Status min_64f(const double *src, int len, double *min);
Status max_32f(const float *src, int len, float *max);
Status max_64f(const double *src, int len, double *max);
Status minIndx_32f(const float *src, int len, float *min, int *index);
Status minIndx_64f(const double *src, int len, double *min, int *index);
Status maxIndx_32f(const float *src, int len, float *max, int *index);
Status maxIndx_64f(const double *src, int len, double *max, int *index);
Status minMax_32f(const float *src, int len, float *min, float *max);
Status minMax_64f(const double *src, int len, double *min, double *max);
Status minMaxIndx_32f(const float *src, int len, float *min, int *minIndex, float *max, int *maxIndex);
Status minMaxIndx_64f(const double *src, int len, double *min, int *minIndex, double *max, int *maxIndex);

// Mean and standard deviation (variance divided by len - 1; 0 for a single element).
Status meanStdDev_32f(const float *src, int len, float *mean, float *stdDev);
Status meanStdDev_64f(const double *src, int len, double *mean, double *stdDev);

} // namespace qdk
