#pragma once
// Allocator of the analysis buffers: storage comes from the kit's 64-byte aligned allocation.
// std::vector value-initialises new elements, so grown buffers start at zero.

#include "kit/KitMemory.h"

#include <cstddef>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

template <class T>
class aligned_allocator
{
public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using propagate_on_container_move_assignment = std::true_type;
    using is_always_equal = std::true_type;

    aligned_allocator() noexcept = default;
    template <class U>
    aligned_allocator(const aligned_allocator<U> &) noexcept
    {
    }

    size_type max_size() const noexcept { return std::numeric_limits<size_type>::max() / sizeof(T); }

    T *allocate(size_type n)
    {
        if (n > max_size())
            throw std::length_error("aligned_allocator<T>::allocate() - Integer overflow.");
        if (n == 0)
            return nullptr;
        void *p = qdk::mallocBytes(n * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T *>(p);
    }

    void deallocate(T *p, size_type) noexcept { qdk::free(p); }

    template <class U>
    bool operator==(const aligned_allocator<U> &) const noexcept
    {
        return true;
    }
};

// The aligned vectors of the analysis ("float vector" and "double vector" in the analysis code).
template <class T>
using AlignedVector = std::vector<T, aligned_allocator<T>>;
using FloatVector = AlignedVector<float>;
using DoubleVector = AlignedVector<double>;
