#pragma once
// Bytes that are always written before they are read: a run that reads or
// strips block after block into the same memory. It only grows, at least
// doubling, and never zeroes or copies what it held, so that a run's
// buffers are set up (and their pages faulted in) a few times, not once per
// block as a std::string resized to each block's size would be.
//
// From 64 KB on it takes at least one huge page's worth, which the pool
// memory maps as huge pages: a search reads hundreds of megabytes through a
// few such buffers, and faulting them in 4 KB at a time costs more than the
// reading on a virtual machine.
#include <algorithm>
#include <cstddef>

#include "core/db/tree/PoolMemory.h"

namespace qd {

class ScratchBuffer {
public:
    ScratchBuffer() = default;
    ~ScratchBuffer() { freePoolBlock(data_, capacity_); }
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;

    // At least n bytes; what they held before is lost when they grow.
    char* Reserve(size_t n)
    {
        if (n > capacity_) grow(std::max(n, capacity_ * 2));
        return data_;
    }
    char* data() { return data_; }
    const char* data() const { return data_; }

private:
    static constexpr size_t kSmall = size_t{64} << 10;

    void grow(size_t n)
    {
        freePoolBlock(data_, capacity_);
        data_ = nullptr;
        capacity_ = 0;
        const size_t bytes = n < kSmall ? n : std::max(n, kPoolHugePage);
        data_ = static_cast<char*>(allocatePoolBlock(bytes));
        capacity_ = bytes;
    }

    char* data_ = nullptr;
    size_t capacity_ = 0;
};

} // namespace qd
