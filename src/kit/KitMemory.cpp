#include "kit/KitMemory.h"

#include <cstdlib>

namespace qdk {

void *mallocBytes(std::size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t rounded = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    if (rounded < bytes)
        return nullptr;
    return std::aligned_alloc(kAlignment, rounded);
}

std::uint8_t *malloc_8u(int len)
{
    return len > 0 ? static_cast<std::uint8_t *>(mallocBytes(static_cast<std::size_t>(len))) : nullptr;
}

float *malloc_32f(int len)
{
    return len > 0 ? static_cast<float *>(mallocBytes(sizeof(float) * static_cast<std::size_t>(len))) : nullptr;
}

double *malloc_64f(int len)
{
    return len > 0 ? static_cast<double *>(mallocBytes(sizeof(double) * static_cast<std::size_t>(len))) : nullptr;
}

void free(void *ptr)
{
    std::free(ptr);
}

} // namespace qdk
