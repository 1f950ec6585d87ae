// SPDX-License-Identifier: GPL-3.0-or-later
// Runs committed inputs through the fuzz targets, without libFuzzer: the
// regression corpora (every input that ever found a fault) and the seeds,
// under whatever sanitizers the build has.
//
//     quilldex-fuzz-replay TARGET FILE_OR_DIR...
//     quilldex-fuzz-replay --list
//
// Built as quilldex-fuzz-measure (QD_MEASURE, without sanitizers) it also
// measures each input: the most heap it held at once beyond what it found,
// and its time; it prints the largest of each and the worst ratios to the
// input's size.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "FuzzTarget.h"

#ifdef QD_MEASURE
#include <chrono>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

#ifdef QD_MEASURE
namespace {
size_t liveBytes = 0;
size_t peakBytes = 0;

void* counted(void* p)
{
    if (!p) throw std::bad_alloc();
    liveBytes += malloc_usable_size(p);
    if (liveBytes > peakBytes) peakBytes = liveBytes;
    return p;
}
void uncounted(void* p)
{
    if (p) liveBytes -= malloc_usable_size(p);
    std::free(p);
}

// The trees' large pools are mapped from the kernel, not taken from the
// heap: anonymous mappings count as heap too. (The C library's own mappings
// for malloc do not come through here; those blocks are counted above.)
size_t mappedBytes = 0;
} // namespace

extern "C" void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset)
{
    void* mapped = reinterpret_cast<void*>(::syscall(SYS_mmap, address, length, protection, flags, fd, offset));
    if (mapped != MAP_FAILED && (flags & MAP_ANONYMOUS)) {
        mappedBytes += length;
        liveBytes += length;
        if (liveBytes > peakBytes) peakBytes = liveBytes;
    }
    return mapped;
}

extern "C" int munmap(void* address, size_t length)
{
    const int result = static_cast<int>(::syscall(SYS_munmap, address, length));
    if (result == 0) {
        const size_t released = std::min(length, mappedBytes);
        mappedBytes -= released;
        liveBytes -= released;
    }
    return result;
}

void* operator new(size_t size) { return counted(std::malloc(size ? size : 1)); }
void* operator new[](size_t size) { return counted(std::malloc(size ? size : 1)); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, size_t) noexcept { uncounted(p); }
void operator delete[](void* p, size_t) noexcept { uncounted(p); }
#endif

namespace qdfuzz {

std::map<std::string, TargetFunction>& targets()
{
    static std::map<std::string, TargetFunction> table;
    return table;
}

TargetRegistration::TargetRegistration(const char* name, TargetFunction run) { targets()[name] = run; }

} // namespace qdfuzz

namespace {

std::vector<fs::path> inputsOf(const std::vector<std::string>& args)
{
    std::vector<fs::path> files;
    for (const std::string& arg : args) {
        if (fs::is_directory(arg)) {
            for (const auto& entry : fs::recursive_directory_iterator(arg))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else if (fs::is_regular_file(arg)) {
            files.emplace_back(arg);
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    const auto& table = qdfuzz::targets();
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const auto& [name, run] : table) std::printf("%s\n", name.c_str());
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TARGET FILE_OR_DIR... | --list\n", argv[0]);
        return 2;
    }
    const auto target = table.find(argv[1]);
    if (target == table.end()) {
        std::fprintf(stderr, "unknown target: %s\n", argv[1]);
        return 2;
    }
    const std::vector<fs::path> files = inputsOf(std::vector<std::string>(argv + 2, argv + argc));
    if (files.empty()) {
        std::fprintf(stderr, "no inputs for %s\n", argv[1]);
        return 1;
    }
#ifdef QD_MEASURE
    // Small inputs show only the fixed cost of a run (buffers, a file): the
    // ratios are taken over inputs of at least 4 KB, the largest cost over all.
    constexpr size_t kRatioFrom = 4096;
    struct Worst {
        double value = 0;
        std::string input;
        void offer(double v, const fs::path& file, size_t size)
        {
            if (v <= value) return;
            value = v;
            input = file.filename().string() + " (" + std::to_string(size) + " B)";
        }
    } heapRatio, timeRatio, heapMost, timeMost;
#endif
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
#ifdef QD_MEASURE
        const size_t before = liveBytes;
        peakBytes = liveBytes;
        const auto start = std::chrono::steady_clock::now();
#endif
        target->second(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
#ifdef QD_MEASURE
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double held = static_cast<double>(peakBytes - before);
        heapMost.offer(held, file, bytes.size());
        timeMost.offer(seconds, file, bytes.size());
        if (bytes.size() >= kRatioFrom) {
            heapRatio.offer(held / static_cast<double>(bytes.size()), file, bytes.size());
            timeRatio.offer(seconds / (static_cast<double>(bytes.size()) / 1024), file, bytes.size());
        }
#endif
    }
    std::printf("%s: %zu inputs replayed\n", argv[1], files.size());
#ifdef QD_MEASURE
    std::printf("%s: heap at most %.0f B (%s), worst %.1f x input from 4 KB (%s); "
                "time at most %.4f s (%s), worst %.5f s per KB from 4 KB (%s)\n",
                argv[1], heapMost.value, heapMost.input.c_str(), heapRatio.value, heapRatio.input.c_str(),
                timeMost.value, timeMost.input.c_str(), timeRatio.value, timeRatio.input.c_str());
#endif
    return 0;
}
