#include "core/db/PoolMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace qd {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t roundUp(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

} // namespace

void* allocatePoolBlock(size_t bytes)
{
    if (bytes < kHugePage) return ::operator new(bytes);
    // Mapped with a huge page of room on either side, then cut to a
    // huge-page boundary: the kernel backs only aligned 2 MB with one page.
    const size_t size = roundUp(bytes);
    void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) ::munmap(mapped, aligned - start);
    if (const uintptr_t tail = start + size + kHugePage - (aligned + size); tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE); // a hint; without it the pages are small
    return reinterpret_cast<void*>(aligned);
}

void freePoolBlock(void* block, size_t bytes) noexcept
{
    if (!block) return;
    if (bytes < kHugePage) ::operator delete(block);
    else ::munmap(block, roundUp(bytes));
}

} // namespace qd
