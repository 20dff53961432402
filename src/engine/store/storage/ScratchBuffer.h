// A 64-byte aligned byte buffer that grows on demand and never shrinks, so that steady-state
// reads and writes allocate nothing. Belongs to whoever holds the lock it is used under.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

class ScratchBuffer {
public:
    ScratchBuffer() = default;
    ~ScratchBuffer() { std::free(m_data); }
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;

    // At least bytes bytes; the content is not kept when the buffer grows.
    template <class T>
    T* as(std::size_t count)
    {
        reserve(count * sizeof(T));
        return static_cast<T*>(m_data);
    }

    void reserve(std::size_t bytes)
    {
        if (bytes <= m_size)
            return;
        const std::size_t rounded = (bytes + 63) / 64 * 64;
        void* p = std::aligned_alloc(64, rounded);
        if (!p)
            throw std::bad_alloc();
        std::free(m_data);
        m_data = p;
        m_size = rounded;
    }

    void release()
    {
        std::free(m_data);
        m_data = nullptr;
        m_size = 0;
    }

    std::size_t size() const { return m_size; }

private:
    void* m_data = nullptr;
    std::size_t m_size = 0;
};
