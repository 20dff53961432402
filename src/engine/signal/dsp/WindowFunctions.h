#pragma once
// Window functions of the analysis frames and the process-wide cache that serves them.
//
// Kinds (N = length, M = N - 1, x = 2 pi n / M): 0 rectangle, 1 Hamming, 2 Hann, 3 Blackman
// (optimal alpha), 4 Nuttall, 5 Bartlett, 6 Blackman-Nuttall, 7 Blackman-Harris, 8 Dolph-Chebyshev
// (105 dB side lobes, peak 1), 9 flat-top, 10 Hann-Poisson (alpha 2). Any other kind is the
// rectangle. All windows are symmetric, w[n] = w[N - 1 - n].

#include "kit/AlignedAllocator.h"

#include <QMutex>

#include <complex>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class ComplexFFT_d;

// Number of window kinds (0 .. kWindowKindCount - 1).
inline constexpr int kWindowKindCount = 11;

// Fills values with the window of that kind for the length values.size(). Any thread.
void windowFunction(int kind, FloatVector &values);

// A fixed-capacity set of windows keyed by length, least recently used replaced first.
class LengthCache
{
public:
    explicit LengthCache(int capacity);

    // The slot of that length: found tells whether it already holds the window. A miss takes a
    // free slot or, when full, the least recently used one. The slot becomes the most recent.
    FloatVector &acquire(int length, bool &found);
    // Forgets every length (the slots keep their storage).
    void clear() { count = 0; }
    // Forgets one length (its slot is reused when it comes up as least recent).
    void invalidate(int length);
    int size() const { return count; }
    int capacityOf() const { return capacity; }

private:
    std::vector<FloatVector> windowSlots;
    std::vector<std::pair<std::int32_t, std::int32_t>> order; // (length, slot), least recent first
    std::int32_t count = 0;
    std::int32_t capacity;
};

class WindowCache
{
public:
    // The pitch analysis window kind, whose windows are kept apart from the user's choice.
    static constexpr int kPitchWindowKind = 8;

    explicit WindowCache(int pitchKind = kPitchWindowKind, int pitchCapacity = 20, int generalCapacity = 50);
    ~WindowCache();
    WindowCache(const WindowCache &) = delete;
    WindowCache &operator=(const WindowCache &) = delete;

    // The process-wide cache (made on first use, destroyed at exit).
    static WindowCache &instance();

    // Fills values with the window of that kind for values.size(), computing it only when it is
    // not cached. Any thread; the whole lookup, computation and copy run under the mutex.
    void window(int kind, FloatVector &values);

    // How many windows were computed so far (not served from the cache).
    std::int64_t computations() const;

private:
    void compute(int kind, FloatVector &values);
    void computeCosineSum(FloatVector &values, double a0, double a1, double a2, double a3);
    void computeFlatTop(FloatVector &values);
    void computeHannPoisson(FloatVector &values);
    void computeDolphChebyshev(FloatVector &values, double attenuationDb);

    // Grow-only working storage; a cursor per pool hands out vectors within one computation.
    template <class T>
    struct ScratchPool
    {
        std::vector<AlignedVector<T>> items;
        std::size_t cursor = 0;
        AlignedVector<T> &take(std::size_t length);
    };

    mutable QMutex mutex;
    ScratchPool<float> floatScratch;
    ScratchPool<double> doubleScratch;
    ScratchPool<std::complex<double>> complexScratch;
    std::unique_ptr<ComplexFFT_d> complexFft;
    int complexFftLength = 0;
    std::int32_t pitchKind;
    LengthCache pitchWindows;
    std::int32_t currentKind = 11;
    LengthCache generalWindows;
    std::int64_t computeCount = 0;
};
