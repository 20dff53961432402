#pragma once
// Test references for the transforms: a direct DFT in double precision and seeded noise.

#include <complex>
#include <cstddef>
#include <numbers>
#include <random>
#include <vector>

namespace qdtest {

using ComplexD = std::complex<double>;

// sign -1 is the forward transform. Twiddles come from a table indexed by j*k mod n, so every
// angle is exact to double rounding.
inline std::vector<ComplexD> directDft(const std::vector<ComplexD>& x, int sign = -1)
{
    const std::size_t n = x.size();
    std::vector<ComplexD> twiddle(n), out(n);
    for (std::size_t m = 0; m < n; ++m)
        twiddle[m] = std::polar(1.0, sign * 2.0 * std::numbers::pi * static_cast<double>(m) / static_cast<double>(n));
    for (std::size_t k = 0; k < n; ++k) {
        ComplexD s = 0;
        std::size_t jk = 0;
        for (std::size_t j = 0; j < n; ++j) {
            s += x[j] * twiddle[jk];
            jk += k;
            if (jk >= n)
                jk -= n;
        }
        out[k] = s;
    }
    return out;
}

// Uniform noise in [-1, 1) from a fixed seed.
inline std::vector<double> seededNoise(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> v(n);
    for (auto& x : v)
        x = d(gen);
    return v;
}

} // namespace qdtest
