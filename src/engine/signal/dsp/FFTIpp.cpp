/*
 * Implements the transform interfaces on the kit's FFT and DFT calls. Real transforms of both
 * precisions share one template: init rounds the length up to a power of two, obtains a setup and
 * its buffers, and the transform calls use them until the next init or destruction. The complex
 * transform keeps the exact length and chooses between a power-of-two FFT and an any-length DFT.
 * In both, a null setup pointer means unusable: size() reports 0 and transform calls leave the
 * output untouched. Each transform call uses the object's work buffer, so calls on one object must
 * not overlap.
 */
#include "engine/signal/dsp/FFTIpp.h"

#include "foundation/Log.h"
#include "kit/KitComplex.h"
#include "kit/KitFFT.h"
#include "kit/KitMemory.h"

#include <cmath>
#include <new>
#include <type_traits>

namespace {

// ceil(log2(n)) in double precision; -1 (an invalid order) for lengths below 1.
int fftOrderOf(int n)
{
    // For example 1000 gives log2 of about 9.97 and order 10, so 1024 points; 1024 itself also
    // gives 10, and 1 gives 0.
    return n > 0 ? static_cast<int>(std::ceil(std::log2(static_cast<double>(n)))) : -1;
}

int fftFlagOf(bool scaleForward)
{
    return scaleForward ? qdk::FFT_DIV_FWD_BY_N : qdk::FFT_NODIV_BY_ANY;
}

// Kit allocation that throws like an allocator when memory is short; a size of 0 needs none.
std::uint8_t *fftAllocateBytes(int size)
{
    if (size <= 0)
        return nullptr;
    std::uint8_t *p = qdk::malloc_8u(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}

// The real transforms of both precisions share their set-up; Traits supply the kit calls.
struct RealFftTraits32
{
    using Spec = qdk::FFTSpec_R_32f;
    using Complex = qdk::Complex32f;
    static void forward(const float *in, float *out, const Spec *s, std::uint8_t *w) { qdk::fftFwd_RToCCS_32f(in, out, s, w); }
    static void inverse(const float *in, float *out, const Spec *s, std::uint8_t *w) { qdk::fftInv_CCSToR_32f(in, out, s, w); }
    static void power(const Complex *in, float *out, int bins) { qdk::powerSpectr_32fc(in, out, bins); }
    // The message sits in the traits so that the shared init logs the name of the call that failed
    // for its precision.
    static constexpr const char *sizeMessage = "ippsFFTGetSize_R_32f returned status code: %i";
    static qdk::Status getSize(int order, int flag, qdk::HintAlgorithm hint, int *a, int *b, int *c)
    {
        return qdk::fftGetSize_R_32f(order, flag, hint, a, b, c);
    }
    static qdk::Status init(Spec **setup, int order, int flag, qdk::HintAlgorithm hint, std::uint8_t *mem,
                            std::uint8_t *buf)
    {
        return qdk::fftInit_R_32f(setup, order, flag, hint, mem, buf);
    }
};

struct RealFftTraits64
{
    using Spec = qdk::FFTSpec_R_64f;
    using Complex = qdk::Complex64f;
    static void forward(const double *in, double *out, const Spec *s, std::uint8_t *w) { qdk::fftFwd_RToCCS_64f(in, out, s, w); }
    static void inverse(const double *in, double *out, const Spec *s, std::uint8_t *w) { qdk::fftInv_CCSToR_64f(in, out, s, w); }
    static void power(const Complex *in, double *out, int bins) { qdk::powerSpectr_64fc(in, out, bins); }
    static constexpr const char *sizeMessage = "ippsFFTGetSize_R_64f returned status code: %i";
    static qdk::Status getSize(int order, int flag, qdk::HintAlgorithm hint, int *a, int *b, int *c)
    {
        return qdk::fftGetSize_R_64f(order, flag, hint, a, b, c);
    }
    static qdk::Status init(Spec **setup, int order, int flag, qdk::HintAlgorithm hint, std::uint8_t *mem,
                            std::uint8_t *buf)
    {
        return qdk::fftInit_R_64f(setup, order, flag, hint, mem, buf);
    }
};

// The shared part of a real transform's init: sizes, allocates and initialises. Returns the
// setup (null on failure, logged) and the transform length; the buffers are handed back to the
// object, which owns them.
template <class Traits>
typename Traits::Spec *initRealFft(int requested, bool scaleForward, int hint, int &n, std::uint8_t *&specBuffer,
                                   std::uint8_t *&workBuffer)
{
    // A length below 1 is not caught here; its order of -1 goes to the size query, whose status
    // ends the init.
    const int order = fftOrderOf(requested);
    const int flag = fftFlagOf(scaleForward);
    const auto kitHint = static_cast<qdk::HintAlgorithm>(hint);
    int specSize = 0, initSize = 0, workSize = 0;
    qdk::Status status = Traits::getSize(order, flag, kitHint, &specSize, &initSize, &workSize);
    if (status != qdk::StsNoErr) {
        logPrintf(LogError, Traits::sizeMessage, status);
        return nullptr;
    }
    // Scratch memory for the kit's init call alone, so this function frees it on every path.
    std::uint8_t *initBuffer = fftAllocateBytes(initSize);
    try {
        // Both references are members of the calling object. If the second allocation throws, the
        // first already belongs to the object and its release() frees it, which leaves just the
        // init buffer to free here.
        specBuffer = fftAllocateBytes(specSize);
        workBuffer = fftAllocateBytes(workSize);
    } catch (...) {
        qdk::free(initBuffer);
        throw;
    }
    typename Traits::Spec *setup = nullptr;
    // The kit places the setup inside specBuffer, so the setup is never freed by itself and is
    // valid only as long as that buffer.
    status = Traits::init(&setup, order, flag, kitHint, specBuffer, initBuffer);
    qdk::free(initBuffer);
    if (status != qdk::StsNoErr) {
        logPrintf(LogError, "Init fft for order %i failed. Status code: %i", order, status);
        // The spec and work buffers stay with the object until its next release(), while n keeps
        // its 0.
        return nullptr;
    }
    // Written on success only: order 10 gives 1024 even when 1000 was requested.
    n = 1 << order;
    return setup;
}

// Picks the kit calls from the element type, so RealFFT_ipp needs no traits parameter of its own.
template <class Real>
struct RealFftTraitsOf;
template <>
struct RealFftTraitsOf<float> : RealFftTraits32
{
};
template <>
struct RealFftTraitsOf<double> : RealFftTraits64
{
};

} // namespace

// ---------------------------------------------------------------------------------------------

template <class Base, class Real>
RealFFT_ipp<Base, Real>::RealFFT_ipp(int hint) : hint(hint)
{
}

template <class Base, class Real>
RealFFT_ipp<Base, Real>::~RealFFT_ipp()
{
    release();
}

// Returns the object to its state after construction, apart from the hint. Pointers are nulled, so
// it may run repeatedly, from init and then from the destructor.
template <class Base, class Real>
void RealFFT_ipp<Base, Real>::release()
{
    qdk::free(workBuffer);
    qdk::free(specBuffer);
    workBuffer = specBuffer = nullptr;
    setup = nullptr;
    n = 0;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    AlignedVector<Real>().swap(temp);
}

template <class Base, class Real>
int RealFFT_ipp<Base, Real>::powerBins() const
{
    // For n = 1024 this is 512 bins in single precision and 513 in double, so the caller's power
    // array must be one longer for double.
    return std::is_same_v<Real, float> ? n / 2 : n / 2 + 1;
}

template <class Base, class Real>
void RealFFT_ipp<Base, Real>::init(int length, bool scaleForward)
{
    // Dropping the old transform first means that a length the kit refuses leaves the object
    // unusable instead of running at its earlier length.
    release();
    setup = initRealFft<RealFftTraitsOf<Real>>(length, scaleForward, hint, n, specBuffer, workBuffer);
    // Sized from the transform's length, not the requested one: a length that is not a power of
    // two is rounded up, and the forward transform writes n + 2 values.
    if (setup)
        temp.resize(static_cast<std::size_t>(n) + 3);
}

template <class Base, class Real>
void RealFFT_ipp<Base, Real>::forward(const Real *in, Real *out)
{
    if (setup)
        RealFftTraitsOf<Real>::forward(in, out, setup, workBuffer);
}

template <class Base, class Real>
void RealFFT_ipp<Base, Real>::inverse(const Real *in, Real *out)
{
    if (setup)
        RealFftTraitsOf<Real>::inverse(in, out, setup, workBuffer);
}

template <class Base, class Real>
void RealFFT_ipp<Base, Real>::powerSpectrum(const Real *in, Real *out)
{
    if (!setup)
        return;
    using Traits = RealFftTraitsOf<Real>;
    // The spectrum goes to temp, so in is preserved and out needs room for powerBins() values, not
    // n + 2.
    Traits::forward(in, temp.data(), setup, workBuffer);
    // CCS output is a row of (re, im) pairs, so n + 2 reals can be read as n/2 + 1 complex values.
    Traits::power(reinterpret_cast<const typename Traits::Complex *>(temp.data()), out, powerBins());
}

template <class Base, class Real>
void RealFFT_ipp<Base, Real>::powerSpectrumInPlace(const Real *in, Real *out)
{
    if (!setup)
        return;
    using Traits = RealFftTraitsOf<Real>;
    Traits::forward(in, out, setup, workBuffer);
    // Power k is stored in element k but comes from elements 2k and 2k + 1, so going up through
    // the bins overwrites only values already used.
    Traits::power(reinterpret_cast<const typename Traits::Complex *>(out), out, powerBins());
}

// The member definitions are visible in this file alone, so other files link against these two
// instantiations. A further precision needs its own line here, plus traits and a spec type.
template class RealFFT_ipp<FFT_s, float>;
template class RealFFT_ipp<FFT_d, double>;

// ---------------------------------------------------------------------------------------------

ComplexFFT_d_ipp::ComplexFFT_d_ipp(int hint) : hint(hint) {}

void ComplexFFT_d_ipp::init(int length, bool scaleForward)
{
    // Cleared before anything can fail: size() and forward test these pointers, not n, so an early
    // return leaves the object unusable.
    fftSpec = nullptr;
    dftSpec = nullptr;
    n = length;
    const int order = fftOrderOf(length);
    // 1024 has order 10 and equals 1 << 10, so it takes the FFT; 1000 also has order 10 but
    // differs from 1024 and takes the DFT. The limit on order keeps the shift within int, as
    // lengths above 2^30 have order 31.
    isPowerOfTwo = order >= 0 && order < 31 && length == (1 << order);
    const int flag = fftFlagOf(scaleForward);
    const auto kitHint = static_cast<qdk::HintAlgorithm>(hint);
    int specSize = 0, initSize = 0, workSize = 0;

    if (isPowerOfTwo) {
        qdk::Status status = qdk::fftGetSize_C_64fc(order, flag, kitHint, &specSize, &initSize, &workSize);
        if (status != qdk::StsNoErr) {
            logPrintf(LogError, "ippsFFTGetSize_C_64fc returned status code: %i", status);
            return;
        }
        std::uint8_t *initBuffer = fftAllocateBytes(initSize);
        try {
            // fftSpec will point into this vector, so it must not be resized or reassigned while
            // the transform is in use.
            fftSpecBuffer.assign(static_cast<std::size_t>(specSize), 0);
            fftWork.assign(static_cast<std::size_t>(workSize), 0);
        } catch (...) {
            qdk::free(initBuffer);
            throw;
        }
        status = qdk::fftInit_C_64fc(&fftSpec, order, flag, kitHint, fftSpecBuffer.data(), initBuffer);
        if (status != qdk::StsNoErr) {
            // Nulled explicitly, so that whatever the failed call left in the pointer cannot make
            // the object look usable.
            fftSpec = nullptr;
            logPrintf(LogError, "Init complex fft for order %i failed. Status code: %i", order, status);
        }
        qdk::free(initBuffer);
        return;
    }

    qdk::Status status = qdk::dftGetSize_C_64fc(length, flag, kitHint, &specSize, &initSize, &workSize);
    if (status != qdk::StsNoErr) {
        logPrintf(LogError, "ippsDFTGetSize_C_64fc returned status code: %i", status);
        return;
    }
    // A vector frees itself on each exit, so this branch needs no try block, unlike the raw buffer
    // above.
    std::vector<std::uint8_t> initBuffer(static_cast<std::size_t>(initSize), 0);
    dftSpecBuffer.assign(static_cast<std::size_t>(specSize), 0);
    dftWork.assign(static_cast<std::size_t>(workSize), 0);
    status = qdk::dftInit_C_64fc(&dftSpec, length, flag, kitHint, dftSpecBuffer.data(), initBuffer.data());
    if (status != qdk::StsNoErr) {
        dftSpec = nullptr;
        logPrintf(LogError, "Init complex dft for size %i failed. Status code: %i", length, status);
    }
}

void ComplexFFT_d_ipp::forward(const complex *in, complex *out)
{
    // The flag, not the pointers, selects the branch: after a failed FFT init there is no fallback
    // to the DFT.
    if (isPowerOfTwo) {
        if (fftSpec)
            qdk::fftFwd_CToC_64fc(in, out, fftSpec, fftWork.data());
    } else if (dftSpec) {
        qdk::dftFwd_CToC_64fc(in, out, dftSpec, dftWork.data());
    }
}
