#include "kit/KitStats.h"

#include <cmath>

namespace qdk {

namespace stats {

template <class... P>
inline Status check(int len, const P *...ptrs)
{
    if (((ptrs == nullptr) || ...))
        return StsNullPtrErr;
    return len < 1 ? StsSizeErr : StsNoErr;
}

// Eight independent partial sums let the loop vectorise without reassociation flags.
template <class Acc, class T>
Acc pairwiseSum(const T *src, int len)
{
    Acc part[8] = {};
    int i = 0;
    for (; i + 8 <= len; i += 8)
        for (int k = 0; k < 8; ++k)
            part[k] += static_cast<Acc>(src[i + k]);
    Acc s = ((part[0] + part[1]) + (part[2] + part[3])) + ((part[4] + part[5]) + (part[6] + part[7]));
    for (; i < len; ++i)
        s += static_cast<Acc>(src[i]);
    return s;
}

template <class Acc, class T>
Acc dot(const T *a, const T *b, int len)
{
    Acc part[8] = {};
    int i = 0;
    for (; i + 8 <= len; i += 8)
        for (int k = 0; k < 8; ++k)
            part[k] += static_cast<Acc>(a[i + k]) * static_cast<Acc>(b[i + k]);
    Acc s = ((part[0] + part[1]) + (part[2] + part[3])) + ((part[4] + part[5]) + (part[6] + part[7]));
    for (; i < len; ++i)
        s += static_cast<Acc>(a[i]) * static_cast<Acc>(b[i]);
    return s;
}

// Extremes in eight independent lanes, like the sums above: each lane keeps the first of equal
// values as a single running extreme would, and the loop becomes vector compares.
template <class T, class Better>
T extreme(const T *src, int len, Better better)
{
    T lane[8];
    for (T &l : lane)
        l = src[0];
    int i = 0;
    for (; i + 8 <= len; i += 8)
        for (int k = 0; k < 8; ++k)
            lane[k] = better(src[i + k], lane[k]) ? src[i + k] : lane[k];
    T m = lane[0];
    for (int k = 1; k < 8; ++k)
        m = better(lane[k], m) ? lane[k] : m;
    for (; i < len; ++i)
        m = better(src[i], m) ? src[i] : m;
    return m;
}

template <class T>
Status minimum(const T *src, int len, T *result)
{
    if (Status s = check(len, src, result))
        return s;
    *result = extreme(src, len, [](T a, T b) { return a < b; });
    return StsNoErr;
}

template <class T>
Status maximum(const T *src, int len, T *result)
{
    if (Status s = check(len, src, result))
        return s;
    *result = extreme(src, len, [](T a, T b) { return a > b; });
    return StsNoErr;
}

template <class T>
Status minIndex(const T *src, int len, T *result, int *index)
{
    if (Status s = check(len, src, result, index))
        return s;
    T m = src[0];
    int at = 0;
    for (int i = 1; i < len; ++i)
        if (src[i] < m) {
            m = src[i];
            at = i;
        }
    *result = m;
    *index = at;
    return StsNoErr;
}

template <class T>
Status maxIndex(const T *src, int len, T *result, int *index)
{
    if (Status s = check(len, src, result, index))
        return s;
    T m = src[0];
    int at = 0;
    for (int i = 1; i < len; ++i)
        if (src[i] > m) {
            m = src[i];
            at = i;
        }
    *result = m;
    *index = at;
    return StsNoErr;
}

template <class T>
Status minMax(const T *src, int len, T *mn, T *mx)
{
    if (Status s = check(len, src, mn, mx))
        return s;
    *mn = extreme(src, len, [](T a, T b) { return a < b; });
    *mx = extreme(src, len, [](T a, T b) { return a > b; });
    return StsNoErr;
}

template <class T>
Status meanStdDev(const T *src, int len, T *mean, T *stdDev)
{
    if (Status s = check(len, src, mean, stdDev))
        return s;
    const double m = pairwiseSum<double>(src, len) / len;
    double q = 0;
    for (int i = 0; i < len; ++i) {
        const double d = static_cast<double>(src[i]) - m;
        q += d * d;
    }
    *mean = static_cast<T>(m);
    *stdDev = static_cast<T>(len > 1 ? std::sqrt(q / (len - 1)) : 0.0);
    return StsNoErr;
}

} // namespace stats

Status sum_32f(const float *src, int len, float *sum, HintAlgorithm hint)
{
    if (Status s = stats::check(len, src, sum))
        return s;
    *sum = hint == AlgHintFast ? stats::pairwiseSum<float>(src, len)
                               : static_cast<float>(stats::pairwiseSum<double>(src, len));
    return StsNoErr;
}

Status sum_64f(const double *src, int len, double *sum)
{
    if (Status s = stats::check(len, src, sum))
        return s;
    *sum = stats::pairwiseSum<double>(src, len);
    return StsNoErr;
}

Status dotProd_32f(const float *a, const float *b, int len, float *dp)
{
    if (Status s = stats::check(len, a, b, dp))
        return s;
    *dp = static_cast<float>(stats::dot<double>(a, b, len));
    return StsNoErr;
}

Status dotProd_64f(const double *a, const double *b, int len, double *dp)
{
    if (Status s = stats::check(len, a, b, dp))
        return s;
    *dp = stats::dot<double>(a, b, len);
    return StsNoErr;
}

Status min_32f(const float *src, int len, float *min) { return stats::minimum(src, len, min); }
Status min_64f(const double *src, int len, double *min) { return stats::minimum(src, len, min); }
Status max_32f(const float *src, int len, float *max) { return stats::maximum(src, len, max); }
Status max_64f(const double *src, int len, double *max) { return stats::maximum(src, len, max); }
Status minIndx_32f(const float *src, int len, float *min, int *index) { return stats::minIndex(src, len, min, index); }
Status minIndx_64f(const double *src, int len, double *min, int *index) { return stats::minIndex(src, len, min, index); }
Status maxIndx_32f(const float *src, int len, float *max, int *index) { return stats::maxIndex(src, len, max, index); }
Status maxIndx_64f(const double *src, int len, double *max, int *index) { return stats::maxIndex(src, len, max, index); }
Status minMax_32f(const float *src, int len, float *min, float *max) { return stats::minMax(src, len, min, max); }
Status minMax_64f(const double *src, int len, double *min, double *max) { return stats::minMax(src, len, min, max); }

Status minMaxIndx_32f(const float *src, int len, float *min, int *minIndex, float *max, int *maxIndex)
{
    if (Status s = stats::minIndex(src, len, min, minIndex))
        return s;
    return stats::maxIndex(src, len, max, maxIndex);
}

Status minMaxIndx_64f(const double *src, int len, double *min, int *minIndex, double *max, int *maxIndex)
{
    if (Status s = stats::minIndex(src, len, min, minIndex))
        return s;
    return stats::maxIndex(src, len, max, maxIndex);
}

Status meanStdDev_32f(const float *src, int len, float *mean, float *stdDev) { return stats::meanStdDev(src, len, mean, stdDev); }
Status meanStdDev_64f(const double *src, int len, double *mean, double *stdDev) { return stats::meanStdDev(src, len, mean, stdDev); }

} // namespace qdk
