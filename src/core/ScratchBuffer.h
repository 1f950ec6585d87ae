#pragma once
// Bytes that are always written before they are read: a run that reads or
// strips block after block into the same memory. It only grows, at least
// doubling, and never zeroes or copies what it held, so that a run's
// buffers are set up (and their pages faulted in) a few times, not once per
// block as a std::string resized to each block's size would be.
//
// Large buffers are mapped in huge pages where the system offers them: a
// search reads hundreds of megabytes through a few such buffers, and
// faulting them in 4 KB at a time costs more than the reading on a virtual
// machine.
#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

namespace qd {

class ScratchBuffer {
public:
    // At least n bytes; what they held before is lost when they grow.
    char* Reserve(size_t n)
    {
        if (n > capacity_) grow(std::max(n, capacity_ * 2));
        return bytes_.get();
    }
    char* data() { return bytes_.get(); }
    const char* data() const { return bytes_.get(); }

private:
    static constexpr size_t kHugePage = size_t{2} << 20;
    struct Unmap {
        size_t length;
        void operator()(char* p) const { ::munmap(p, length); }
    };

    void grow(size_t n)
    {
        bytes_.reset();
        const size_t length = (n + kHugePage - 1) / kHugePage * kHugePage;
        void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        ::madvise(p, length, MADV_HUGEPAGE);
        bytes_ = std::unique_ptr<char, Unmap>(static_cast<char*>(p), Unmap{length});
        capacity_ = length;
    }

    std::unique_ptr<char, Unmap> bytes_{nullptr, Unmap{0}};
    size_t capacity_ = 0;
};

} // namespace qd
