/*
 * Runs the kit's real and complex Fourier transforms on FFTW, wrapping its plans in setups that
 * live in memory the caller supplies. The size functions turn an order or length into byte counts,
 * and the init functions fetch a forward and an inverse plan from the process-wide store and place
 * a spec in the caller's memory. The transform functions then pick aligned, non-overlapping
 * arrays, run the plan and scale the result. Size, init and work buffer must belong to the same
 * length, because the transforms receive bare pointers and cannot check how large the buffers are.
 */
#include "kit/KitFFT.h"

#include "kit/KitMemory.h"

#include <fftw3.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

namespace qdk {

// ---------------------------------------------------------------------------------------------
// Plan store: one FFTW plan per (kind, length) for the whole process. FFTW's planner is not
// thread-safe, so every plan is made under one mutex; executing a plan with the new-array
// functions is, so execution takes no lock. Plans are never destroyed: specs in callers' memory
// refer to them until exit.
namespace fftplan {

// The kind fixes precision and direction, and with them the real type behind the untyped plan
// pointer: 32F kinds hold an fftwf_plan, 64F kinds an fftw_plan. The transforms cast back without
// a check, so an init function that names a kind of the wrong precision would still compile.
enum class Kind { R2C_32F, C2R_32F, R2C_64F, C2R_64F, C2C_FWD_64F, C2C_INV_64F, C2C_FWD_32F, C2C_INV_32F };

// State shared by all setups. The mutex guards the map and also FFTW's planner, so both are
// reached with it held.
struct Store
{
    std::mutex mutex;
    // Keyed by (kind as int, length). The power-of-two and any-length double complex setups use
    // the same kinds, so order 3 and length 8 share one entry.
    std::map<std::pair<int, int>, void *> plans;
};

Store &store()
{
    static Store *s = new Store; // never destroyed: plans may be executed during static destruction
    return *s;
}

// Arrays used only to plan: FFTW_ESTIMATE does not touch them, but their alignment decides the
// alignment the plan may be executed with (that of kit allocations).
struct PlanArrays
{
    void *in = nullptr;
    void *out = nullptr;
    // Allocates both arrays up front; either may come back null, so ok() has to be checked before
    // planning with them.
    PlanArrays(std::size_t inBytes, std::size_t outBytes) : in(mallocBytes(inBytes)), out(mallocBytes(outBytes)) {}
    ~PlanArrays()
    {
        qdk::free(in);
        qdk::free(out);
    }
    bool ok() const { return in && out; }
};

// Makes an out-of-place plan, as the two arrays are distinct; FFTW requires later executions to be
// out of place and equally aligned too. The arrays are released on return, which is fine because
// each execution names its own arrays. Returns null if an array could not be allocated or FFTW
// makes no plan. The caller must hold the store's mutex.
void *make(Kind kind, int n)
{
    const unsigned flags = FFTW_ESTIMATE;
    const std::size_t un = static_cast<std::size_t>(n);
    switch (kind) {
    case Kind::R2C_32F: {
        // A real input has a conjugate-symmetric spectrum, so only bins 0 to n/2 are stored: n = 8
        // gives 5 complex values, n = 1 gives 1.
        PlanArrays a(un * sizeof(float), (un / 2 + 1) * sizeof(fftwf_complex));
        return a.ok() ? fftwf_plan_dft_r2c_1d(n, static_cast<float *>(a.in), static_cast<fftwf_complex *>(a.out), flags)
                      : nullptr;
    }
    case Kind::C2R_32F: {
        PlanArrays a((un / 2 + 1) * sizeof(fftwf_complex), un * sizeof(float));
        return a.ok() ? fftwf_plan_dft_c2r_1d(n, static_cast<fftwf_complex *>(a.in), static_cast<float *>(a.out), flags)
                      : nullptr;
    }
    case Kind::R2C_64F: {
        PlanArrays a(un * sizeof(double), (un / 2 + 1) * sizeof(fftw_complex));
        return a.ok() ? fftw_plan_dft_r2c_1d(n, static_cast<double *>(a.in), static_cast<fftw_complex *>(a.out), flags)
                      : nullptr;
    }
    case Kind::C2R_64F: {
        PlanArrays a((un / 2 + 1) * sizeof(fftw_complex), un * sizeof(double));
        return a.ok() ? fftw_plan_dft_c2r_1d(n, static_cast<fftw_complex *>(a.in), static_cast<double *>(a.out), flags)
                      : nullptr;
    }
    case Kind::C2C_FWD_32F:
    case Kind::C2C_INV_32F: {
        PlanArrays a(un * sizeof(fftwf_complex), un * sizeof(fftwf_complex));
        // One case serves both directions; only the sign of the exponent differs, and the sign is
        // fixed in the plan, hence two kinds.
        const int sign = kind == Kind::C2C_FWD_32F ? FFTW_FORWARD : FFTW_BACKWARD;
        return a.ok() ? fftwf_plan_dft_1d(n, static_cast<fftwf_complex *>(a.in), static_cast<fftwf_complex *>(a.out),
                                          sign, flags)
                      : nullptr;
    }
    case Kind::C2C_FWD_64F:
    case Kind::C2C_INV_64F: {
        PlanArrays a(un * sizeof(fftw_complex), un * sizeof(fftw_complex));
        const int sign = kind == Kind::C2C_FWD_64F ? FFTW_FORWARD : FFTW_BACKWARD;
        return a.ok() ? fftw_plan_dft_1d(n, static_cast<fftw_complex *>(a.in), static_cast<fftw_complex *>(a.out), sign,
                                         flags)
                      : nullptr;
    }
    }
    return nullptr;
}

// Returns the shared plan for a kind and length, making it on first use. The pointer stays valid
// after the lock is released because entries are not removed.
void *get(Kind kind, int n)
{
    Store &s = store();
    // Held across the lookup, the planning and the insertion, so two threads asking for the same
    // new key cannot both plan it.
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto key = std::make_pair(static_cast<int>(kind), n);
    auto it = s.plans.find(key);
    if (it != s.plans.end())
        return it->second;
    void *plan = make(kind, n);
    // A failed plan is not stored, so a later request for the same key tries again instead of
    // finding a null.
    if (plan)
        s.plans.emplace(key, plan);
    return plan;
}

} // namespace fftplan

// ---------------------------------------------------------------------------------------------
namespace fftspec {

// The common state behind every setup type.
struct Common
{
    // Transform length in elements, not the order; the transforms derive all copy sizes from it.
    int n = 0;
    // Factors applied after the transform, since FFTW itself leaves both directions unscaled.
    double fwdScale = 1.0;
    double invScale = 1.0;
    // Borrowed from the plan store, so a spec owns nothing and its memory can be released without
    // a destructor call.
    void *fwdPlan = nullptr;
    void *invPlan = nullptr;
};

// Works as a mask of the low address bits only because the alignment is a power of two.
constexpr std::uintptr_t kAlignMask = kAlignment - 1;

inline bool aligned64(const void *p)
{
    return (reinterpret_cast<std::uintptr_t>(p) & kAlignMask) == 0;
}

// Whether two arrays share memory (compared as addresses, as they may be unrelated arrays).
inline bool overlapping(const void *a, std::size_t aBytes, const void *b, std::size_t bBytes)
{
    const std::uintptr_t pa = reinterpret_cast<std::uintptr_t>(a);
    const std::uintptr_t pb = reinterpret_cast<std::uintptr_t>(b);
    // Half-open ranges: [100, 140) and [140, 180) touch but do not overlap, as 140 < 140 is false.
    return pa < pb + bBytes && pb < pa + aBytes;
}

// Rounds an address up to a multiple of alignment, which must be a power of two. With alignment
// 64, 70 becomes (70 + 63) & ~63 = 128, and 128 stays 128. The result may lie up to alignment - 1
// bytes further on, which the size functions reserve.
inline std::uint8_t *alignUp(std::uint8_t *p, std::size_t alignment)
{
    const std::uintptr_t v = reinterpret_cast<std::uintptr_t>(p);
    return reinterpret_cast<std::uint8_t *>((v + alignment - 1) & ~(static_cast<std::uintptr_t>(alignment) - 1));
}

// Splits the work buffer into an input and an output area, each 64-byte aligned.
template <class T>
inline void workAreas(std::uint8_t *buffer, std::size_t elementsPerArea, T *&in, T *&out)
{
    std::uint8_t *p = alignUp(buffer, kAlignment);
    in = reinterpret_cast<T *>(p);
    // Rounding the area to whole alignment units keeps the second area aligned as well: 10 floats
    // take 40 bytes, so out starts 64 bytes after in. getSize uses the same rounding, and the two
    // must stay in step.
    const std::size_t areaBytes = (elementsPerArea * sizeof(T) + kAlignment - 1) / kAlignment * kAlignment;
    out = reinterpret_cast<T *>(p + areaBytes);
}

// Translates the flag into one factor per direction. Except for FFT_NODIV_BY_ANY the factors
// multiply to 1/n, cancelling the n that a forward and inverse pair introduces: n = 4 with
// FFT_DIV_BY_SQRTN gives 0.5 and 0.5. Flags are single choices; a combination such as 1 | 2 is
// rejected.
Status scales(int flag, int n, double &fwd, double &inv)
{
    switch (flag) {
    case FFT_DIV_FWD_BY_N: fwd = 1.0 / n; inv = 1.0; return StsNoErr;
    case FFT_DIV_INV_BY_N: fwd = 1.0; inv = 1.0 / n; return StsNoErr;
    case FFT_DIV_BY_SQRTN: fwd = inv = 1.0 / std::sqrt(static_cast<double>(n)); return StsNoErr;
    case FFT_NODIV_BY_ANY: fwd = inv = 1.0; return StsNoErr;
    default: return StsFftFlagErr;
    }
}

template <class T>
inline void scale(T *data, std::size_t count, double factor)
{
    // The exact comparison is sound because unscaled directions get the literal 1.0; it saves a
    // pass over the data.
    if (factor == 1.0)
        return;
    const T f = static_cast<T>(factor);
    for (std::size_t i = 0; i < count; ++i)
        data[i] *= f;
}

// Computes in 64 bits so that large lengths cannot overflow before they are compared with INT_MAX.
// The three outputs are written only on success.
template <class Spec>
Status getSize(std::int64_t n, std::int64_t workElementsPerArea, std::size_t elementSize, int flag, int *specSize,
               int *specBufferSize, int *bufferSize)
{
    if (!specSize || !specBufferSize || !bufferSize)
        return StsNullPtrErr;
    double f, i;
    // Only the validity of the flag matters here; the length 1 is a placeholder and the factors
    // are discarded.
    if (scales(flag, 1, f, i) != StsNoErr)
        return StsFftFlagErr;
    const std::int64_t area = (workElementsPerArea * static_cast<std::int64_t>(elementSize) + kAlignment - 1) /
                              static_cast<std::int64_t>(kAlignment) * static_cast<std::int64_t>(kAlignment);
    // Two areas plus one alignment unit of slack for a buffer that starts unaligned. A real float
    // transform of order 3 has 10 values, 40 bytes, rounded to 64 per area, so 2 * 64 + 64 = 192.
    const std::int64_t work = 2 * area + static_cast<std::int64_t>(kAlignment);
    // The size is reported through an int, so a valid order can still fail here: a double real
    // transform of order 27 needs over 2^30 bytes per area, more than 2^31 in total, and gives
    // StsSizeErr.
    if (n < 1 || work > INT_MAX)
        return StsSizeErr;
    *specSize = static_cast<int>(sizeof(Spec) + alignof(Spec));
    *specBufferSize = 0; // plans live in the shared store, so no init buffer is needed
    *bufferSize = static_cast<int>(work);
    return StsNoErr;
}

// Builds a spec inside specMem. Everything that can fail comes first, so on an error neither
// *setup nor specMem has been written. The length must already be checked, since scales divides by
// it.
template <class Spec>
Status initCommon(Spec **setup, int n, int flag, std::uint8_t *specMem, fftplan::Kind fwdKind, fftplan::Kind invKind)
{
    if (!setup || !specMem)
        return StsNullPtrErr;
    double fwd, inv;
    if (scales(flag, n, fwd, inv) != StsNoErr)
        return StsFftFlagErr;
    // The first setup of a given length pays for planning both directions; later ones only look
    // them up.
    void *fwdPlan = fftplan::get(fwdKind, n);
    void *invPlan = fftplan::get(invKind, n);
    if (!fwdPlan || !invPlan)
        return StsMemAllocErr;
    // The spec may start past specMem, which is why getSize adds alignof(Spec) to the size. The
    // caller must keep specMem alive as long as the setup is used, and free that pointer, not
    // *setup.
    Spec *s = new (alignUp(specMem, alignof(Spec))) Spec;
    s->n = n;
    s->fwdScale = fwd;
    s->invScale = inv;
    s->fwdPlan = fwdPlan;
    s->invPlan = invPlan;
    *setup = s;
    return StsNoErr;
}

} // namespace fftspec

// The five setup types hold identical state but are distinct, so passing a setup to a transform of
// another precision or kind fails to compile.
struct FFTSpec_R_32f : fftspec::Common {};
struct FFTSpec_R_64f : fftspec::Common {};
struct FFTSpec_C_32fc : fftspec::Common {};
struct FFTSpec_C_64fc : fftspec::Common {};
struct DFTSpec_C_64fc : fftspec::Common {};

// ---------------------------------------------------------------------------------------------
namespace fftreal {

// Real forward transform into the CCS layout (n + 2 values).
template <class T, class Spec>
Status forwardCCS(const T *src, T *dst, const Spec *setup, std::uint8_t *buffer)
{
    if (!src || !dst || !setup || !buffer)
        return StsNullPtrErr;
    // The length is a power of two, so it is either 1 or even; the n >= 2 tests below single out
    // length 1, which has one bin and no separate bin n/2.
    const int n = setup->n;
    const std::size_t values = static_cast<std::size_t>(n) + 2;
    T *workIn, *workOut;
    fftspec::workAreas(buffer, values, workIn, workOut);

    // Any shared byte counts, not just src == dst, because the plan was made for separate arrays.
    // The output is measured as n + 2 values, two more than the input.
    const bool overlap = fftspec::overlapping(src, sizeof(T) * static_cast<std::size_t>(n), dst, sizeof(T) * values);
    const T *in = src;
    if (!fftspec::aligned64(src) || overlap) {
        std::memcpy(workIn, src, sizeof(T) * static_cast<std::size_t>(n));
        in = workIn;
    }
    // An unaligned destination receives its result through the second work area, since the plan
    // may rely on the alignment it was made with.
    T *out = fftspec::aligned64(dst) ? dst : workOut;
    // FFTW takes a non-const input, but an out-of-place real-to-complex plan preserves it by
    // default, so dropping const does not alter the caller's data.
    if constexpr (std::is_same_v<T, float>)
        fftwf_execute_dft_r2c(static_cast<fftwf_plan>(setup->fwdPlan), const_cast<float *>(in),
                              reinterpret_cast<fftwf_complex *>(out));
    else
        fftw_execute_dft_r2c(static_cast<fftw_plan>(setup->fwdPlan), const_cast<double *>(in),
                             reinterpret_cast<fftw_complex *>(out));
    // The imaginary parts of bins 0 and n/2 are zero by definition.
    out[1] = 0;
    // For n = 8 the bins take indices 0 to 9 and this clears index 9, the imaginary part of bin 4.
    if (n >= 2)
        out[n + 1] = 0;
    if (out != dst)
        std::memcpy(dst, out, sizeof(T) * (n >= 2 ? values : 2));
    // Scaling follows the copy and works on dst, so it is the same whichever output array was
    // used. Length 1 touches just 2 values.
    fftspec::scale(dst, n >= 2 ? values : 2, setup->fwdScale);
    return StsNoErr;
}

// Inverse real transform from the CCS layout. FFTW's complex-to-real transform overwrites its
// input, so the input always goes through the work buffer.
template <class T, class Spec>
Status inverseCCS(const T *src, T *dst, const Spec *setup, std::uint8_t *buffer, bool packed)
{
    if (!src || !dst || !setup || !buffer)
        return StsNullPtrErr;
    const int n = setup->n;
    const std::size_t values = static_cast<std::size_t>(n) + 2;
    T *workIn, *workOut;
    fftspec::workAreas(buffer, values, workIn, workOut);

    if (packed) {
        // Re X0, Re X(n/2), (Re Xk, Im Xk) for k = 1 .. n/2 - 1
        workIn[0] = src[0];
        // Pack leaves out the two imaginary parts that are zero, so they are put back here. For n
        // = 8, src[2..7] keep their places, src[1] moves to index 8, and indices 1 and 9 become 0.
        workIn[1] = 0;
        if (n >= 2) {
            std::memcpy(workIn + 2, src + 2, sizeof(T) * static_cast<std::size_t>(n - 2));
            workIn[n] = src[1];
            workIn[n + 1] = 0;
        }
    } else {
        // The whole input is copied before dst is written, so src and dst may overlap without a
        // separate test.
        std::memcpy(workIn, src, sizeof(T) * (n >= 2 ? values : 2));
        // Whatever the caller left in the imaginary slots of bins 0 and n/2 is ignored.
        workIn[1] = 0;
        if (n >= 2)
            workIn[n + 1] = 0;
    }
    T *out = fftspec::aligned64(dst) ? dst : workOut;
    if constexpr (std::is_same_v<T, float>)
        fftwf_execute_dft_c2r(static_cast<fftwf_plan>(setup->invPlan), reinterpret_cast<fftwf_complex *>(workIn), out);
    else
        fftw_execute_dft_c2r(static_cast<fftw_plan>(setup->invPlan), reinterpret_cast<fftw_complex *>(workIn), out);
    if (out != dst)
        std::memcpy(dst, out, sizeof(T) * static_cast<std::size_t>(n));
    fftspec::scale(dst, static_cast<std::size_t>(n), setup->invScale);
    return StsNoErr;
}

// StsNoErr is 0, so callers can write if (Status s = checkOrder(order)) and enter the branch only
// on an error. It has to run before the shift, which is undefined for a negative order.
Status checkOrder(int order)
{
    return (order < 0 || order > kMaxFftOrder) ? StsFftOrderErr : StsNoErr;
}

} // namespace fftreal

// ---------------------------------------------------------------------------------------------
namespace fftcomplex {

// Serves both directions and both precisions; forward selects the plan and its matching scale
// together. Input and output both have n complex values, so one element count sizes both work
// areas.
template <class C, class Spec>
Status transform(const C *src, C *dst, const Spec *setup, std::uint8_t *buffer, bool forward)
{
    if (!src || !dst || !setup || !buffer)
        return StsNullPtrErr;
    const int n = setup->n;
    const std::size_t un = static_cast<std::size_t>(n);
    C *workIn, *workOut;
    fftspec::workAreas(buffer, un, workIn, workOut);

    const bool overlap = fftspec::overlapping(src, sizeof(C) * un, dst, sizeof(C) * un);
    const C *in = src;
    // In-place calls land here as well: the input is copied aside first, and the plan can then
    // write straight into an aligned dst.
    if (!fftspec::aligned64(src) || overlap) {
        std::memcpy(static_cast<void *>(workIn), src, sizeof(C) * un);
        in = workIn;
    }
    C *out = fftspec::aligned64(dst) ? dst : workOut;
    using T = typename C::value_type;
    if constexpr (std::is_same_v<T, float>)
        fftwf_execute_dft(static_cast<fftwf_plan>(forward ? setup->fwdPlan : setup->invPlan),
                          reinterpret_cast<fftwf_complex *>(const_cast<C *>(in)),
                          reinterpret_cast<fftwf_complex *>(out));
    else
        fftw_execute_dft(static_cast<fftw_plan>(forward ? setup->fwdPlan : setup->invPlan),
                         reinterpret_cast<fftw_complex *>(const_cast<C *>(in)),
                         reinterpret_cast<fftw_complex *>(out));
    if (out != dst)
        std::memcpy(static_cast<void *>(dst), out, sizeof(C) * un);
    // Treats the n complex values as 2n scalars, so the real factor is applied in one plain loop.
    fftspec::scale(reinterpret_cast<T *>(dst), 2 * un, forward ? setup->fwdScale : setup->invScale);
    return StsNoErr;
}

} // namespace fftcomplex

// ---------------------------------------------------------------------------------------------
// Real, single precision

Status fftGetSize_R_32f(int order, int flag, HintAlgorithm, int *specSize, int *specBufferSize, int *bufferSize)
{
    if (Status s = fftreal::checkOrder(order))
        return s;
    // The hint has no parameter name because it does not affect the result. The area is sized for
    // n + 2 values, the CCS length, as both work areas may have to hold a full spectrum.
    const std::int64_t n = std::int64_t(1) << order;
    return fftspec::getSize<FFTSpec_R_32f>(n, n + 2, sizeof(float), flag, specSize, specBufferSize, bufferSize);
}

// The last parameter, the init buffer, is ignored, in line with the size 0 reported for it, so
// null is acceptable there.
Status fftInit_R_32f(FFTSpec_R_32f **setup, int order, int flag, HintAlgorithm, std::uint8_t *specMem, std::uint8_t *)
{
    if (Status s = fftreal::checkOrder(order))
        return s;
    return fftspec::initCommon(setup, 1 << order, flag, specMem, fftplan::Kind::R2C_32F, fftplan::Kind::C2R_32F);
}

Status fftFwd_RToCCS_32f(const float *src, float *dst, const FFTSpec_R_32f *setup, std::uint8_t *buffer)
{
    return fftreal::forwardCCS(src, dst, setup, buffer);
}

Status fftInv_CCSToR_32f(const float *src, float *dst, const FFTSpec_R_32f *setup, std::uint8_t *buffer)
{
    return fftreal::inverseCCS(src, dst, setup, buffer, false);
}

// Real, double precision

Status fftGetSize_R_64f(int order, int flag, HintAlgorithm, int *specSize, int *specBufferSize, int *bufferSize)
{
    if (Status s = fftreal::checkOrder(order))
        return s;
    const std::int64_t n = std::int64_t(1) << order;
    return fftspec::getSize<FFTSpec_R_64f>(n, n + 2, sizeof(double), flag, specSize, specBufferSize, bufferSize);
}

Status fftInit_R_64f(FFTSpec_R_64f **setup, int order, int flag, HintAlgorithm, std::uint8_t *specMem, std::uint8_t *)
{
    if (Status s = fftreal::checkOrder(order))
        return s;
    return fftspec::initCommon(setup, 1 << order, flag, specMem, fftplan::Kind::R2C_64F, fftplan::Kind::C2R_64F);
}

Status fftFwd_RToCCS_64f(const double *src, double *dst, const FFTSpec_R_64f *setup, std::uint8_t *buffer)
{
    return fftreal::forwardCCS(src, dst, setup, buffer);
}

Status fftInv_CCSToR_64f(const double *src, double *dst, const FFTSpec_R_64f *setup, std::uint8_t *buffer)
{
    return fftreal::inverseCCS(src, dst, setup, buffer, false);
}

Status fftFwd_RToPack_64f(const double *src, double *dst, const FFTSpec_R_64f *setup, std::uint8_t *buffer)
{
    if (!src || !dst || !setup || !buffer)
        return StsNullPtrErr;
    const int n = setup->n;
    double *workIn, *workOut;
    // Must use the same element count as forwardCCS, which splits this buffer again and has to
    // arrive at the same workOut.
    fftspec::workAreas(buffer, static_cast<std::size_t>(n) + 2, workIn, workOut);
    // Through the output area in CCS, then reordered: Re X0, Re X(n/2), (Re Xk, Im Xk)...
    const Status s = fftreal::forwardCCS(src, workOut, setup, buffer);
    // workOut is aligned, so forwardCCS transforms directly into it, using workIn for the input if
    // needed. The result is already scaled, and dst is untouched until now, so it may be the same
    // array as src.
    if (s != StsNoErr)
        return s;
    dst[0] = workOut[0];
    if (n >= 2) {
        // For n = 8, Re X4 moves from index 8 to index 1, and the 6 values of bins 1 to 3 keep
        // indices 2 to 7.
        dst[1] = workOut[n];
        std::memmove(dst + 2, workOut + 2, sizeof(double) * static_cast<std::size_t>(n - 2));
    }
    return StsNoErr;
}

Status fftInv_PackToR_64f(const double *src, double *dst, const FFTSpec_R_64f *setup, std::uint8_t *buffer)
{
    return fftreal::inverseCCS(src, dst, setup, buffer, true);
}

// Complex, power of two

Status fftGetSize_C_32fc(int order, int flag, HintAlgorithm, int *specSize, int *specBufferSize, int *bufferSize)
{
    if (Status s = fftreal::checkOrder(order))
        return s;
    const std::int64_t n = std::int64_t(1) << order;
    // Complex areas need n values with no extra pair: order 3 in single precision is 8 * 8 = 64
    // bytes per area, 192 bytes in all.
    return fftspec::getSize<FFTSpec_C_32fc>(n, n, sizeof(Complex32f), flag, specSize, specBufferSize, bufferSize);
}

Status fftInit_C_32fc(FFTSpec_C_32fc **setup, int order, int flag, HintAlgorithm, std::uint8_t *specMem, std::uint8_t *)
{
    if (Status s = fftreal::checkOrder(order))
        return s;
    return fftspec::initCommon(setup, 1 << order, flag, specMem, fftplan::Kind::C2C_FWD_32F,
                               fftplan::Kind::C2C_INV_32F);
}

Status fftFwd_CToC_32fc(const Complex32f *src, Complex32f *dst, const FFTSpec_C_32fc *setup, std::uint8_t *buffer)
{
    return fftcomplex::transform(src, dst, setup, buffer, true);
}

Status fftInv_CToC_32fc(const Complex32f *src, Complex32f *dst, const FFTSpec_C_32fc *setup, std::uint8_t *buffer)
{
    return fftcomplex::transform(src, dst, setup, buffer, false);
}

Status fftGetSize_C_64fc(int order, int flag, HintAlgorithm, int *specSize, int *specBufferSize, int *bufferSize)
{
    if (Status s = fftreal::checkOrder(order))
        return s;
    const std::int64_t n = std::int64_t(1) << order;
    return fftspec::getSize<FFTSpec_C_64fc>(n, n, sizeof(Complex64f), flag, specSize, specBufferSize, bufferSize);
}

Status fftInit_C_64fc(FFTSpec_C_64fc **setup, int order, int flag, HintAlgorithm, std::uint8_t *specMem, std::uint8_t *)
{
    if (Status s = fftreal::checkOrder(order))
        return s;
    return fftspec::initCommon(setup, 1 << order, flag, specMem, fftplan::Kind::C2C_FWD_64F,
                               fftplan::Kind::C2C_INV_64F);
}

Status fftFwd_CToC_64fc(const Complex64f *src, Complex64f *dst, const FFTSpec_C_64fc *setup, std::uint8_t *buffer)
{
    return fftcomplex::transform(src, dst, setup, buffer, true);
}

Status fftInv_CToC_64fc(const Complex64f *src, Complex64f *dst, const FFTSpec_C_64fc *setup, std::uint8_t *buffer)
{
    return fftcomplex::transform(src, dst, setup, buffer, false);
}

// Complex, any length

Status dftGetSize_C_64fc(int length, int flag, HintAlgorithm, int *specSize, int *specBufferSize, int *bufferSize)
{
    if (length < 1 || length > kMaxDftLength)
        return StsSizeErr;
    // The length need not be a power of two: length 5 takes 80 bytes, rounded to 128 per area, so
    // the work buffer is 2 * 128 + 64 = 320 bytes.
    return fftspec::getSize<DFTSpec_C_64fc>(length, length, sizeof(Complex64f), flag, specSize, specBufferSize,
                                            bufferSize);
}

Status dftInit_C_64fc(DFTSpec_C_64fc **setup, int length, int flag, HintAlgorithm, std::uint8_t *specMem, std::uint8_t *)
{
    if (length < 1 || length > kMaxDftLength)
        return StsSizeErr;
    return fftspec::initCommon(setup, length, flag, specMem, fftplan::Kind::C2C_FWD_64F, fftplan::Kind::C2C_INV_64F);
}

Status dftFwd_CToC_64fc(const Complex64f *src, Complex64f *dst, const DFTSpec_C_64fc *setup, std::uint8_t *buffer)
{
    return fftcomplex::transform(src, dst, setup, buffer, true);
}

Status dftInv_CToC_64fc(const Complex64f *src, Complex64f *dst, const DFTSpec_C_64fc *setup, std::uint8_t *buffer)
{
    return fftcomplex::transform(src, dst, setup, buffer, false);
}

const char *fftBackendVersion()
{
    // Points at FFTW's own static text, so the caller must not free it.
    return fftwf_version;
}

} // namespace qdk
