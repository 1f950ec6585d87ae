#pragma once
// Bytes that are always written before they are read: a run that reads or
// strips block after block into the same memory. It only grows, at least
// doubling, and never zeroes or copies what it held, so that a run's
// buffers are set up (and their pages faulted in) a few times, not once per
// block as a std::string resized to each block's size would be.
//
// Buffers of 64 KB and more are mapped in huge pages where the system
// offers them: a search reads hundreds of megabytes through a few such
// buffers, and faulting them in 4 KB at a time costs more than the reading
// on a virtual machine.
#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace qd {

class ScratchBuffer {
public:
    // At least n bytes; what they held before is lost when they grow.
    char* Reserve(size_t n)
    {
        if (n > capacity_) grow(std::max(n, capacity_ * 2));
        return data_;
    }
    char* data() { return data_; }
    const char* data() const { return data_; }

private:
    static constexpr size_t kHugePage = size_t{2} << 20;
    static constexpr size_t kSmall = size_t{64} << 10;
    struct Unmap {
        size_t length;
        void operator()(char* p) const { ::munmap(p, length); }
    };

    void grow(size_t n)
    {
        heap_.reset();
        mapped_.reset();
        if (n < kSmall) {
            heap_ = std::make_unique_for_overwrite<char[]>(n);
            data_ = heap_.get();
            capacity_ = n;
            return;
        }
        // A whole number of huge pages, on a huge page's boundary.
        capacity_ = (n + kHugePage - 1) / kHugePage * kHugePage;
        const size_t length = capacity_ + kHugePage;
        void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            data_ = nullptr;
            capacity_ = 0;
            throw std::bad_alloc();
        }
        mapped_ = std::unique_ptr<char, Unmap>(static_cast<char*>(p), Unmap{length});
        const auto address = reinterpret_cast<uintptr_t>(p);
        data_ = static_cast<char*>(p) + ((kHugePage - address % kHugePage) % kHugePage);
        ::madvise(data_, capacity_, MADV_HUGEPAGE);
    }

    std::unique_ptr<char[]> heap_;
    std::unique_ptr<char, Unmap> mapped_{nullptr, Unmap{0}};
    char* data_ = nullptr;
    size_t capacity_ = 0;
};

} // namespace qd
