#pragma once
// 64-byte aligned allocation of the kit: vector code and the transforms rely on it.

#include <cstddef>
#include <cstdint>

namespace qdk {

inline constexpr std::size_t kAlignment = 64;

// Each returns null when the size is not positive or memory is short; free with qdk::free.
std::uint8_t *malloc_8u(int len);
float *malloc_32f(int len);
double *malloc_64f(int len);

// Byte count as size_t, for the allocator of the aligned vectors.
void *mallocBytes(std::size_t bytes);

// Frees what the functions above returned; null is allowed.
void free(void *ptr);

} // namespace qdk
