// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/db/read/FileMapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <mutex>

namespace qd {
namespace {

// The live mappings, for the signal handler: lock-free to read. A slot is
// free while its start is null; the length is set before the start.
constexpr int kSlots = 64;
struct Slot {
    std::atomic<const char*> start{nullptr};
    std::atomic<size_t> length{0};
    std::atomic<bool> damaged{false};
};
Slot slots[kSlots];
std::mutex slotsMutex; // taking and giving back slots
struct sigaction previousAction;
uintptr_t pageSize = 4096; // set before the handler is (sysconf is no call for a handler)

void onBusError(int signal, siginfo_t* info, void* context)
{
    const auto* address = static_cast<const char*>(info->si_addr);
    for (Slot& slot : slots) {
        const char* start = slot.start.load(std::memory_order_acquire);
        if (!start || address < start || address >= start + slot.length.load(std::memory_order_relaxed)) continue;
        // A page of zeros over the missing one; the reader sees the mark.
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the page start of a faulting address
        void* at = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) & ~(pageSize - 1));
        if (::mmap(at, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) break;
        slot.damaged.store(true, std::memory_order_release);
        return;
    }
    // Not ours: what would have happened without this handler.
    if (previousAction.sa_flags & SA_SIGINFO) {
        if (previousAction.sa_sigaction) return previousAction.sa_sigaction(signal, info, context);
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        return previousAction.sa_handler(signal);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void installHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (const long size = ::sysconf(_SC_PAGESIZE); size > 0) pageSize = static_cast<uintptr_t>(size);
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previousAction);
    });
}

} // namespace

TFileMapping::TFileMapping(int fd, int64_t size) : size_(size)
{
    if (size <= 0) return;
    installHandler();
    const std::lock_guard lock(slotsMutex);
    int free = -1;
    for (int i = 0; i < kSlots && free < 0; ++i)
        if (!slots[i].start.load()) free = i;
    if (free < 0) return; // too many at once: the caller reads instead
    void* map = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) return;
    // A search reads the file from front to back, every byte once.
    ::madvise(map, static_cast<size_t>(size), MADV_SEQUENTIAL);
    ::madvise(map, static_cast<size_t>(size), MADV_WILLNEED);
    data_ = static_cast<const char*>(map);
    slot_ = free;
    Slot& slot = slots[slot_];
    slot.damaged.store(false);
    slot.length.store(static_cast<size_t>(size));
    slot.start.store(data_, std::memory_order_release);
}

TFileMapping::~TFileMapping()
{
    if (!data_) return;
    {
        const std::lock_guard lock(slotsMutex);
        slots[slot_].start.store(nullptr, std::memory_order_release);
    }
    ::munmap(const_cast<char*>(data_), static_cast<size_t>(size_));
}

bool TFileMapping::Damaged() const { return data_ && slots[slot_].damaged.load(std::memory_order_acquire); }

} // namespace qd
