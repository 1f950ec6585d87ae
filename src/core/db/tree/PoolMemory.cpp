#include "core/db/tree/PoolMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace qd {
namespace {

size_t roundUp(size_t bytes) { return (bytes + kPoolHugePage - 1) / kPoolHugePage * kPoolHugePage; }

} // namespace

void* allocatePoolBlock(size_t bytes)
{
    if (bytes < kPoolHugePage) return ::operator new(bytes);
    // Mapped with a huge page of room on either side, then cut to a
    // huge-page boundary: the kernel backs only aligned 2 MB with one page.
    const size_t size = roundUp(bytes);
    void* mapped = ::mmap(nullptr, size + kPoolHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kPoolHugePage - 1) / kPoolHugePage * kPoolHugePage;
    if (aligned > start) ::munmap(mapped, aligned - start);
    if (const uintptr_t tail = start + size + kPoolHugePage - (aligned + size); tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE); // a hint; without it the pages are small
    return reinterpret_cast<void*>(aligned);
}

void freePoolBlock(void* block, size_t bytes) noexcept
{
    if (!block) return;
    if (bytes < kPoolHugePage) ::operator delete(block);
    else ::munmap(block, roundUp(bytes));
}

} // namespace qd
