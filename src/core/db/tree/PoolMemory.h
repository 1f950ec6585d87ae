#pragma once
// Memory for the large pools of the trees and the scratch buffers of a
// search (ScratchBuffer.h). Opening a database of 100,000 articles fills
// some tens of megabytes of nodes at once; taken in 4 KB pages, each first
// touch of a page is a fault, and faults are dear (on a virtual machine
// especially). Blocks of 2 MB and more therefore come straight from the
// kernel with transparent huge pages asked for, which makes one fault of
// 512; smaller blocks come from the heap.
#include <cstddef>

namespace qd {

// Blocks of this size and more are mapped as huge pages.
constexpr size_t kPoolHugePage = size_t{2} << 20;

// At least bytes of memory aligned for any object; throws std::bad_alloc.
void* allocatePoolBlock(size_t bytes);
// Returns a block; bytes as given to allocatePoolBlock.
void freePoolBlock(void* block, size_t bytes) noexcept;

} // namespace qd
