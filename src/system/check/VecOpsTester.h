/*
 * Runs matching vector operations from two implementations over identical data and turns their
 * outputs into timing and difference records. A test method fills the source vectors, and timeCase
 * then resets the working vectors of one side from them, applies the operation and accumulates the
 * time, first for the plain side and afterwards for the kit. A compare step hands one pair of
 * outputs to addResult, which appends to the shared result list that printResults formats. Some
 * cases read what the case before them left in the working vectors, so the order inside a test
 * method matters. A stop request is remembered in a flag that the timing loops and the list of
 * tests both look at.
 */
#pragma once
// Checks that the two implementations of the vector layer agree and times both: for one element
// type and one length it runs a fixed list of test methods; each case applies one operation with
// the plain implementation ("C") and with the kit ("Vec") to the same inputs, `repetitions` times
// each, and records both times with the largest and the mean absolute difference of the outputs.
// No verdict: the statistics are reported as they are. Runs on the calling thread.

#include "engine/signal/random/RandomGenerator.h"
#include "kit/AlignedAllocator.h"

#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <numeric>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

// Base and Kit are used as default-constructed operation objects and also through static functions
// named on the type, so both must offer the same calls. V must behave like a vector of T, with
// resize, clear, size, data and value_type.
template <class Base, class Kit, class T, class V>
class VecOpsTester
{
public:
    // One record per completed case. The times are totals over all repetitions, not per call, and
    // include the resetting of the working vectors.
    struct Result {
        std::string name;
        double timeC = 0.0;   // ms
        double timeVec = 0.0; // ms
        double maxErr = 0.0;
        double avgErr = 0.0;
    };
    using Shorts = std::vector<std::int16_t>;

    // The pristine inputs. The timed operations change only the working sets below, so every
    // repetition can start again from these values.
    V srcA, srcB, srcC;
    V cA, cB, cC;
    V vecA, vecB, vecC;
    Shorts cShorts, vecShorts;
    std::int32_t seed = 42;
    std::int32_t length = 0;
    std::int32_t repetitions = 10000;
    // Grows across calls: run appends and does not empty it, so a caller who wants the results of
    // a single run has to clear it first.
    std::vector<Result> results;
    // Where each test method announces itself (standard output unless a caller redirects it).
    std::ostream* trace = &std::cout;
    // Asked between slices of repetitions when set; once it answers false the remaining cases
    // are skipped and `stopped` is set.
    std::function<bool()> keepGoing;
    bool stopped = false;

    // All test methods in their fixed order; `repetitions` becomes 1,000,000 as for the system
    // check unless the caller asks for fewer (tests).
    void run(int length_, int seed_, int repetitions_ = 1000000)
    {
        length = length_;
        seed = seed_;
        repetitions = repetitions_;
        // Without this a run that follows a cancelled one would return before its first test.
        stopped = false;
        // A table of member pointers fixes the order of both the trace and the results. The
        // entries are the same for float and double; the type-specific methods have an empty body
        // for the other type.
        void (VecOpsTester::*const cases[])() = {
            &VecOpsTester::testMove,       &VecOpsTester::testReverse,     &VecOpsTester::testAdd,
            &VecOpsTester::testFloor,      &VecOpsTester::testMultiply,    &VecOpsTester::testSum,
            &VecOpsTester::testMinMax,     &VecOpsTester::testDotProduct,  &VecOpsTester::testAbs,
            &VecOpsTester::testDivide,     &VecOpsTester::testMaxEvery,    &VecOpsTester::testLn,
            &VecOpsTester::testSlope,      &VecOpsTester::testJaehne,      &VecOpsTester::testRealToComplex,
            &VecOpsTester::testPowerSpectrum, &VecOpsTester::testSquare,   &VecOpsTester::testSinCos,
            &VecOpsTester::testExp,        &VecOpsTester::testConvertFloatToShort, &VecOpsTester::testMeanStdDev,
        };
        for (auto test : cases) {
            // This skips whole test methods. Inside a method that is already under way, the
            // remaining cases still get called, but timeCase finds the flag set and returns
            // without timing or recording.
            if (stopped)
                return;
            (this->*test)();
        }
    }

    // One line per result, the colons lined up after the longest name.
    static void printResults(const std::vector<Result>& list, QTextStream& out)
    {
        std::size_t w = 0;
        for (const Result& r : list)
            w = std::max(w, r.name.size());
        for (const Result& r : list) {
            // The padding is the longest name's length minus this one's: with "sum" and
            // "dotProduct" the width is 10, so "sum" gets 7 spaces. The factor is plain time over
            // kit time, so 12 ms against 4 ms prints as 3.00x, and a value below 1 means the kit
            // was slower.
            out << QString::fromStdString(r.name) << QString(int(w - r.name.size()), QLatin1Char(' ')) << ": "
                << "C: " << QString::asprintf("%*.*f", 8, 3, r.timeC) << "ms "
                << "Vec: " << QString::asprintf("%*.*f", 8, 3, r.timeVec) << "ms "
                << "(" << QString::asprintf("%*.*f", 5, 2, r.timeC / r.timeVec) << "x ) "
                << "maxErr: " << r.maxErr << " avgErr: " << r.avgErr << "\n";
        }
    }

    // New inputs from a fresh MT19937 seeded with `seed`: the same seed and length always give
    // the same numbers. Each value uses 53 random bits from two outputs.
    void fillRandom(double lo, double hi)
    {
        std::mt19937 engine(static_cast<std::uint32_t>(seed));
        auto fill = [&](V& v) {
            // A negative length is treated as zero, as a direct conversion to size_t would turn it
            // into a huge size.
            v.resize(static_cast<std::size_t>(std::max(length, 0)));
            for (T& x : v) {
                // The two draws are separate statements because the order of evaluation within one
                // expression is not fixed, and swapping them would change the sequence.
                const std::uint32_t x1 = engine();
                const std::uint32_t x2 = engine();
                // x2 supplies the upper 32 bits (times 2^21) and the top 21 bits of x1 the lower
                // ones; dividing by 2^53 gives u from 0 up to but not including 1. With x2 = 2^31
                // and x1 = 0, u is 0.5, which the range -1 to 1 maps to 0.
                const double u = (double(x2) * 2097152.0 + double(x1 >> 11)) * (1.0 / 9007199254740992.0);
                x = static_cast<T>(u * (hi - lo) + lo);
            }
        };
        // One engine serves all three fills in turn, so A, B and C hold different stretches of the
        // same sequence.
        fill(srcA);
        fill(srcB);
        fill(srcC);
        copyInputs();
    }

    // Largest and mean absolute difference over the C output's elements.
    template <class Vec>
    void addResult(const std::string& name, double timeC, double timeVec, const Vec& c, const Vec& v)
    {
        // The length comes from the plain side, so the kit's output must have at least as many
        // elements. Outputs {1, 2} and {1, 2.5} give a maximum of 0.5 and a mean of 0.25.
        const std::size_t n = c.size();
        double maxErr = 0.0;
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            double d;
            if constexpr (std::is_integral_v<typename Vec::value_type>)
                d = std::abs(double(int(c[i]) - int(v[i])));
            else
                d = double(std::abs(c[i] - v[i]));
            sum += d;
            // A NaN difference fails this comparison and leaves the maximum as it was, but it has
            // already entered the sum, so it shows up in the mean.
            if (d > maxErr)
                maxErr = d;
        }
        results.push_back(Result{name, timeC, timeVec, maxErr, sum / double(n)});
    }

    // How a case resets a working vector before each repetition.
    enum : int { Keep = -1, Copy = -2 }; // a value >= 0: emptied and resized to that many elements
    // The default suits an operation that works in place on A. Reset{Copy, 1} gives B a single
    // element for a scalar result, and Keep hands a case whatever the previous one left there.
    struct Reset {
        int a = Copy;
        int b = Keep;
        int c = Keep;
    };

protected:
    // Refers to the working containers of one side, so a single operation can be written once and
    // run on either. The references are to the vectors themselves and stay valid when a reset
    // reallocates their storage.
    struct Side {
        V& a;
        V& b;
        V& c;
        Shorts& shorts;
    };
    Side cSide() { return Side{cA, cB, cC, cShorts}; }
    Side vecSide() { return Side{vecA, vecB, vecC, vecShorts}; }

    // Vectors marked Keep are not touched by prepare, so this is what gives them defined contents
    // and equal sizes on both sides.
    void copyInputs()
    {
        cA = srcA;
        vecA = srcA;
        cB = srcB;
        vecB = srcB;
        cC = srcC;
        vecC = srcC;
    }

    // Called inside the timed loops, so its copying is part of both measured times and pulls their
    // ratio towards 1. It can't be moved out: an in-place addition of 0.7 would otherwise pile up
    // over the repetitions instead of starting from the same input each time.
    void prepare(const Side& s, const Reset& r)
    {
        auto one = [](V& v, const V& src, int how) {
            if (how == Copy) {
                // Assignment restores the size along with the values, which undoes an earlier case
                // that shrank the vector to one or two elements.
                v = src;
            } else if (how >= 0) {
                // Emptying first makes resize create the elements anew; at an unchanged size it
                // would simply keep the previous repetition's result.
                v.clear();
                v.resize(static_cast<std::size_t>(how));
            }
        };
        one(s.a, srcA, r.a);
        one(s.b, srcB, r.b);
        one(s.c, srcC, r.c);
    }

    // The timed case: both loops reset their vectors and apply their operation `repetitions`
    // times; the clock is read only outside the loops. `compare` picks the compared pair.
    template <class OpC, class OpVec, class Compare>
    void timeCase(const std::string& name, const Reset& reset, OpC opC, OpVec opVec, Compare compare)
    {
        using Clock = std::chrono::steady_clock;
        const Side c = cSide();
        const Side v = vecSide();
        // The loops run in slices between which a cancel is looked for (outside the inner loops,
        // so both sides pay the same).
        constexpr int slice = 4096;
        Clock::duration spentC{};
        Clock::duration spentVec{};
        for (int done = 0; done < repetitions && !stopped; done += slice) {
            // The last slice takes what is left: 10,000 repetitions run as 4096, 4096 and 1808.
            const int n = std::min(slice, repetitions - done);
            const auto t0 = Clock::now();
            for (int i = 0; i < n; ++i) {
                prepare(c, reset);
                opC(c);
            }
            spentC += Clock::now() - t0;
            // Asked after the slice's time has been added, so a slow callback does not count
            // towards the result. It is also asked after the last slice, and a refusal there still
            // discards the case.
            stopped = keepGoing && !keepGoing();
        }
        prepare(v, reset);
        for (int done = 0; done < repetitions && !stopped; done += slice) {
            const int n = std::min(slice, repetitions - done);
            const auto t2 = Clock::now();
            for (int i = 0; i < n; ++i) {
                prepare(v, reset);
                opVec(v);
            }
            spentVec += Clock::now() - t2;
            stopped = keepGoing && !keepGoing();
        }
        // A partial time would cover fewer repetitions than the other results, so a stopped case
        // leaves no record.
        if (stopped)
            return;
        // Going through nanoseconds keeps the fraction of a millisecond: 2,500,000 ns becomes 2.5
        // ms.
        const double timeC = double(std::chrono::duration_cast<std::chrono::nanoseconds>(spentC).count()) / 1e6;
        const double timeVec = double(std::chrono::duration_cast<std::chrono::nanoseconds>(spentVec).count()) / 1e6;
        // The comparison sees the state after the final repetition, which stands for all of them
        // because each started from the same reset.
        compare(name, timeC, timeVec, c, v);
    }

    // The common shape: one operation template applied with each implementation; `compared`
    // names the vector whose two sides are compared.
    template <class Op>
    void timeBoth(const std::string& name, const Reset& reset, char compared, Op op)
    {
        // The operation is a generic lambda called with an object of either type, so the compiler
        // picks the implementation and no run-time dispatch is added to the timed loop.
        timeCase(
            name, reset, [&](const Side& s) { op(Base{}, s); }, [&](const Side& s) { op(Kit{}, s); },
            [&](const std::string& n, double tc, double tv, const Side& c, const Side& v) {
                // Any letter other than A or B selects C.
                const V& x = compared == 'A' ? c.a : compared == 'B' ? c.b : c.c;
                const V& y = compared == 'A' ? v.a : compared == 'B' ? v.b : v.c;
                addResult(n, tc, tv, x, y);
            });
    }

    // The implementation names in the text are fixed and do not follow the template arguments. A
    // null trace silences it, and the flush at the end makes the line visible before a long test
    // begins.
    void announce(const char* method) const
    {
        if (trace)
            *trace << "VecOpsTester<VecOps_Base, VecOps_Ipp, " << typeName() << ", AlignedVector<" << typeName()
                   << ">>::" << method << std::endl;
    }
    static const char* typeName() { return std::is_same_v<T, float> ? "float" : "double"; }
    int n() const { return length; }

    // With length 4 this gives 0, 1, 2, 3, or 3, 2, 1, 0 when reversed. It fills only the given
    // vector; a caller that needs the working copies changed must copy them itself.
    void setRamp(V& v, bool reverse)
    {
        v.resize(static_cast<std::size_t>(std::max(length, 0)));
        for (int i = 0; i < length; ++i)
            v[std::size_t(i)] = static_cast<T>(reverse ? length - 1 - i : i);
    }

    // Uses a ramp because its elements all have different values, so an element that lands in the
    // wrong place shows up as a difference. Lengths below 20 are announced but give no result.
    void testMove()
    {
        announce("testMove");
        if (length < 20)
            return;
        setRamp(srcA, false);
        cA = srcA;
        vecA = srcA;
        // The two ranges start 10 elements apart and the later one ends exactly at the last
        // element: length 100 pairs 0..89 with 10..99. Above length 20 they overlap, which makes
        // the direction of copying matter.
        const int m = length - 10;
        timeBoth("move forward", Reset{}, 'A', [m](auto ops, const Side& s) { ops.move(s.a.data(), s.a.data() + 10, m); });
        setRamp(srcA, false);
        cA = srcA;
        vecA = srcA;
        timeBoth("move backward", Reset{}, 'A', [m](auto ops, const Side& s) { ops.move(s.a.data() + 10, s.a.data(), m); });
    }

    void testReverse()
    {
        announce("testReverse");
        setRamp(srcA, false);
        cA = srcA;
        vecA = srcA;
        const int len = n();
        timeBoth("reverse in-place", Reset{}, 'A', [len](auto ops, const Side& s) { ops.reverse(s.a.data(), len); });
        fillRandom(-1, 1);
        timeBoth("reverse out-of-place", Reset{Copy, Copy}, 'B',
                 [len](auto ops, const Side& s) { ops.reverse(static_cast<const T*>(s.a.data()), s.b.data(), len); });
    }

    void testAdd()
    {
        announce("testAdd");
        fillRandom(-1, 1);
        const int len = n();
        timeBoth("add constant inline", Reset{}, 'A', [len](auto ops, const Side& s) { ops.add(s.a.data(), T(0.7), len); });
        timeBoth("add vectors", Reset{Copy, Copy}, 'B',
                 [len](auto ops, const Side& s) { ops.add(static_cast<const T*>(s.a.data()), s.b.data(), len); });
        timeBoth("add constant non-inline", Reset{Copy, Copy}, 'B', [len](auto ops, const Side& s) {
            ops.add(static_cast<const T*>(s.a.data()), T(0.5), s.b.data(), len);
        });
        timeBoth("add product of vectors", Reset{Copy, Copy, Copy}, 'C',
                 [len](auto ops, const Side& s) { ops.addProduct(s.a.data(), s.b.data(), s.c.data(), len); });
    }

    void testFloor()
    {
        announce("testFloor");
        fillRandom(-1, 1);
        const int len = n();
        // With inputs spread evenly over -1 to 1, about one value in twenty lies below -0.9, so
        // the data has values on both sides of the constant.
        timeBoth("floor constant inline", Reset{}, 'A', [len](auto ops, const Side& s) { ops.floor(s.a.data(), T(-0.9), len); });
    }

    void testMultiply()
    {
        announce("testMultiply");
        fillRandom(-1, 1);
        const int len = n();
        timeBoth("multiply constant inline", Reset{}, 'A',
                 [len](auto ops, const Side& s) { ops.multiply(s.a.data(), T(0.7), len); });
        timeBoth("multiply vectors non-inline", Reset{Copy, Copy, Copy}, 'C', [len](auto ops, const Side& s) {
            ops.multiply(static_cast<const T*>(s.a.data()), static_cast<const T*>(s.b.data()), s.c.data(), len);
        });
        timeBoth("multiply vectors inline", Reset{Copy, Copy}, 'B',
                 [len](auto ops, const Side& s) { ops.multiply(static_cast<const T*>(s.a.data()), s.b.data(), len); });
        timeBoth("multiply constant non-inline", Reset{Copy, Copy}, 'B', [len](auto ops, const Side& s) {
            ops.multiply(static_cast<const T*>(s.a.data()), T(0.5), s.b.data(), len);
        });
    }

    void testSum()
    {
        announce("testSum");
        fillRandom(-1, 1);
        const int len = n();
        // A scalar result goes into a one-element B so that the usual vector comparison can be
        // used; maximum and mean difference are then the same number.
        timeBoth("sum", Reset{Copy, 1}, 'B', [len](auto ops, const Side& s) { s.b[0] = ops.sum(s.a.data(), len); });
    }

    // Runs seven cases on each of three inputs, 21 results in all, told apart by the suffix. The
    // random input puts the extremes anywhere, while the ramps put them at the first and last
    // element, in both orders.
    void testMinMax()
    {
        announce("testMinMax");
        const int len = n();
        const char* suffixes[] = {"-rand", "-linForward", "-linReverse"};
        for (int pass = 0; pass < 3; ++pass) {
            if (pass == 0) {
                fillRandom(-1, 1);
            } else {
                setRamp(srcA, pass == 2);
                cA = srcA;
                vecA = srcA;
            }
            const std::string sfx = suffixes[pass];
            timeBoth("max" + sfx, Reset{Copy, 1}, 'B', [len](auto ops, const Side& s) { s.b[0] = ops.max(s.a.data(), len); });
            timeBoth("maxAbs" + sfx, Reset{Copy, 1}, 'B', [len](auto ops, const Side& s) {
                T mn, mx;
                ops.minMax(s.a.data(), len, mn, mx);
                // The largest magnitude belongs to one of the two extremes: a minimum of -0.9 and
                // a maximum of 0.4 give 0.9.
                s.b[0] = std::max(std::abs(mn), std::abs(mx));
            });
            timeBoth("maxIndex" + sfx, Reset{Copy, 2}, 'B', [len](auto ops, const Side& s) {
                T m;
                int i;
                ops.maxIndex(s.a.data(), len, m, i);
                s.b[0] = m;
                // Storing the index beside the value lets a disagreement about the position count
                // as an error: index 3 against 7 gives a maximum of 4 and, over the two elements,
                // a mean of 2 when the values agree. A float holds whole numbers exactly up to
                // 16,777,216.
                s.b[1] = T(i);
            });
            timeBoth("minIndex" + sfx, Reset{Copy, 2}, 'B', [len](auto ops, const Side& s) {
                T m;
                int i;
                ops.minIndex(s.a.data(), len, m, i);
                s.b[0] = m;
                s.b[1] = T(i);
            });
            timeBoth("min" + sfx, Reset{Copy, 1}, 'B', [len](auto ops, const Side& s) { s.b[0] = ops.min(s.a.data(), len); });
            timeBoth("minMax" + sfx, Reset{Copy, 2}, 'B',
                     [len](auto ops, const Side& s) { ops.minMax(s.a.data(), len, s.b[0], s.b[1]); });
            timeBoth("minMaxIndex" + sfx, Reset{Copy, 4}, 'B', [len](auto ops, const Side& s) {
                T mn, mx;
                int i, j;
                ops.minMaxIndex(s.a.data(), len, mn, i, mx, j);
                s.b[0] = mn;
                s.b[1] = T(i);
                s.b[2] = mx;
                s.b[3] = T(j);
            });
        }
    }

    void testDotProduct()
    {
        announce("testDotProduct");
        fillRandom(-1, 1);
        const int len = n();
        timeBoth("dotProduct", Reset{Copy, Copy, 1}, 'C',
                 [len](auto ops, const Side& s) { s.c[0] = ops.dotProduct(s.a.data(), s.b.data(), len); });
    }

    void testAbs()
    {
        announce("testAbs");
        fillRandom(-1, 1);
        const int len = n();
        timeBoth("abs inline", Reset{}, 'A', [len](auto ops, const Side& s) { ops.abs(s.a.data(), len); });
    }

    void testDivide()
    {
        announce("testDivide");
        fillRandom(-1, 1);
        const int len = n();
        timeBoth("divide constant inline", Reset{}, 'A', [len](auto ops, const Side& s) { ops.divide(s.a.data(), T(0.7), len); });
        // Divisors close to zero make large quotients, and the differences are absolute. Near
        // 10,000 neighbouring floats are about 0.001 apart, so a single rounding step there
        // already outweighs the errors of the other elements.
        timeBoth("divide vectors non-inline", Reset{Copy, Copy, Copy}, 'C', [len](auto ops, const Side& s) {
            ops.divide(static_cast<const T*>(s.a.data()), static_cast<const T*>(s.b.data()), s.c.data(), len);
        });
    }

    void testMaxEvery()
    {
        announce("testMaxEvery");
        fillRandom(-1, 1);
        const int len = n();
        timeBoth("maxEvery", Reset{Copy, Copy}, 'B', [len](auto ops, const Side& s) { ops.maxEvery(s.a.data(), s.b.data(), len); });
    }

    // An element function in place on A, then from A into B.
#define QD_VECOPS_UNARY(fn, label)                                                                                    \
    timeBoth(label " inline", Reset{}, 'A', [len](auto ops, const Side& s) { ops.fn(s.a.data(), len); });            \
    timeBoth(label " non-inline", Reset{Copy, Copy}, 'B',                                                            \
             [len](auto ops, const Side& s) { ops.fn(static_cast<const T*>(s.a.data()), s.b.data(), len); })

    void testLn()
    {
        announce("testLn");
        const int len = n();
        // The range starts at 0 because the logarithm of a negative number is undefined.
        fillRandom(0, 10);
        timeBoth("ln inline", Reset{}, 'A', [len](auto ops, const Side& s) { ops.ln(s.a.data(), len); });
        fillRandom(0, 10);
        timeBoth("ln non-inline", Reset{Copy, Copy}, 'B',
                 [len](auto ops, const Side& s) { ops.ln(static_cast<const T*>(s.a.data()), s.b.data(), len); });
    }

    void testSlope()
    {
        announce("testSlope");
        fillRandom(-1, 1);
        const int len = n();
        timeBoth("slope", Reset{}, 'A', [len](auto ops, const Side& s) { ops.slope(s.a.data(), len, T(0.5), T(0.1)); });
    }

    void testJaehne() { announce("testJaehne"); }

    void testRealToComplex()
    {
        announce("testRealToComplex");
        const int len = n();
        setRamp(srcA, false);
        cA = srcA;
        vecA = srcA;
        // Only the working vectors are enlarged, to two reals per complex value, which is why the
        // next two cases keep B. The second one reads the B that the first has written on its own
        // side, so their order must stay.
        cB.resize(std::size_t(2 * len));
        vecB.resize(std::size_t(2 * len));
        timeBoth("realToComplex noImag", Reset{Copy, Keep}, 'B',
                 [len](auto ops, const Side& s) { ops.realToComplex(s.a.data(), nullptr, s.b.data(), len); });
        timeBoth("complexToReal noImag", Reset{Copy, Keep}, 'A',
                 [len](auto ops, const Side& s) { ops.complexToReal(s.b.data(), s.a.data(), nullptr, len); });
        srcA.resize(std::size_t(len));
        srcB.resize(std::size_t(len));
        for (int i = 0; i < len; ++i) {
            // Different fractions keep the parts distinguishable: element 3 is 3.1 in A and 3.2 in
            // B, so swapped parts would show as a difference.
            srcA[std::size_t(i)] = static_cast<T>(double(i) + 0.1);
            srcB[std::size_t(i)] = static_cast<T>(double(i) + 0.2);
        }
        // Only the size matters here, as the first of the two cases writes C and the second reads
        // it back, hence Copy and then Keep.
        srcC.resize(std::size_t(2 * len));
        copyInputs();
        timeBoth("realToComplex with imag", Reset{Copy, Copy, Copy}, 'C',
                 [len](auto ops, const Side& s) { ops.realToComplex(s.a.data(), s.b.data(), s.c.data(), len); });
        timeBoth("complexToReal with imag", Reset{Copy, Copy, Keep}, 'A',
                 [len](auto ops, const Side& s) { ops.complexToReal(s.c.data(), s.a.data(), s.b.data(), len); });
    }

    void testPowerSpectrum()
    {
        announce("testPowerSpectrum");
        fillRandom(-1, 1);
        // Half the length leaves two reals of A for each output value; at an odd length such as
        // 1025, m is 512 and the last real is unused. B is cut to m so that the statistics cover
        // just the m outputs.
        const int m = n() / 2;
        srcB.resize(std::size_t(m));
        timeBoth("powerspectrum", Reset{Copy, Copy}, 'B',
                 [m](auto ops, const Side& s) { ops.powerSpectrum(s.a.data(), s.b.data(), m); });
        timeBoth("magnitude", Reset{Copy, Copy}, 'B', [m](auto ops, const Side& s) { ops.magnitude(s.a.data(), s.b.data(), m); });
    }

    void testSquare()
    {
        announce("testSquare");
        // The macro's lambdas capture a local variable of exactly this name, so each method using
        // the macro has to define it first.
        const int len = n();
        fillRandom(-10, 10);
        QD_VECOPS_UNARY(square, "square");
        fillRandom(0, 10);
        QD_VECOPS_UNARY(squareRoot, "squareRoot");
    }

    // Each function gets inputs from its domain: acos needs -1 to 1 and acosh at least 1. The cosh
    // cases reuse the cos inputs, and since cosh(8) is about 1490, their absolute differences can
    // be far larger than those of sin and cos.
    void testSinCos()
    {
        announce("testSinCos");
        const int len = n();
        fillRandom(-8, 8);
        QD_VECOPS_UNARY(sin, "sin");
        fillRandom(-8, 8);
        QD_VECOPS_UNARY(cos, "cos");
        QD_VECOPS_UNARY(cosh, "cosh");
        fillRandom(-1, 1);
        QD_VECOPS_UNARY(acos, "acos");
        fillRandom(1, 8);
        QD_VECOPS_UNARY(acosh, "acosh");
    }

    void testExp()
    {
        announce("testExp");
        const int len = n();
        fillRandom(-1, 1);
        QD_VECOPS_UNARY(exp, "exp");
    }
#undef QD_VECOPS_UNARY

    // Only the float tester converts to and from 16-bit integers, only the double tester computes
    // mean and standard deviation.
    void testConvertFloatToShort()
    {
        // For double the body is discarded at compile time, so the implementations need these
        // conversions for float only.
        if constexpr (std::is_same_v<T, float>) {
            announce("testConvertFloatToShort");
            fillRandom(-1, 1);
            const int len = n();
            // The resets do not cover the 16-bit buffers, so they are sized here. They also carry
            // over: the second case converts back what the first wrote on the same side, so any
            // difference between the sides continues into it.
            cShorts.assign(std::size_t(len), 0);
            vecShorts.assign(std::size_t(len), 0);
            // The operations read srcA directly and nothing is reset, so the time is that of the
            // conversion alone. timeBoth can't be used because it compares only A, B or C, not the
            // 16-bit buffers.
            timeCase(
                "floats to short conversion", Reset{Keep},
                [&](const Side& s) { Base::convertFloatToShort(srcA.data(), s.shorts.data(), len); },
                [&](const Side& s) { Kit::convertFloatToShort(srcA.data(), s.shorts.data(), len); },
                [&](const std::string& name, double tc, double tv, const Side& c, const Side& v) {
                    addResult(name, tc, tv, c.shorts, v.shorts);
                });
            timeBoth("short to float conversion", Reset{Keep, Copy}, 'B', [len](auto ops, const Side& s) {
                ops.convertShortToFloat(s.shorts.data(), s.b.data(), len);
            });
        }
    }

    // Two normally distributed inputs, (mean 0, deviation 1) then (1, 0.2); both record the same name.
    void testMeanStdDev()
    {
        if constexpr (std::is_same_v<T, double>) {
            // A is cut to two elements that receive the mean and the deviation; -1 is a starting
            // value restored before each repetition. The mean difference in the result is
            // therefore taken over these two numbers.
            srcA.assign(2, T(-1));
            const double params[2][2] = {{0.0, 1.0}, {1.0, 0.2}};
            const int len = n();
            for (const auto& p : params) {
                {
                    auto source = createRandomGenerator(static_cast<unsigned>(seed), p[0], p[1], 2);
                    // Both sides read this vector directly and do not change it, so the long input
                    // is not copied inside the timed loops.
                    srcB.resize(std::size_t(std::max(len, 0)));
                    source->fill(srcB.data(), len);
                }
                timeCase(
                    "mean std dev", Reset{},
                    [&](const Side& s) { Base::meanStdDev(srcB.data(), len, s.a[0], s.a[1]); },
                    [&](const Side& s) { Kit::meanStdDev(srcB.data(), len, s.a[0], s.a[1]); },
                    [&](const std::string& name, double tc, double tv, const Side& c, const Side& v) {
                        addResult(name, tc, tv, c.a, v.a);
                    });
            }
        }
    }
};

// Fixes the element type, which selects the 16-bit conversion cases and leaves out mean and
// deviation. V must hold float elements.
template <class Base, class Kit, class V>
class VecOpsTesterFloat : public VecOpsTester<Base, Kit, float, V>
{
};

// The double counterpart: it runs the mean and deviation cases instead of the 16-bit conversions,
// and V must hold double elements.
template <class Base, class Kit, class V>
class VecOpsTesterDouble : public VecOpsTester<Base, Kit, double, V>
{
};
