// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fuzz target: one entry point that reads outside bytes, driven by
// arbitrary input. Each target file is built two ways: alone with libFuzzer
// (QD_LIBFUZZER, clang), and together with every other target into the
// replay program, which runs the committed inputs under the test build's
// sanitizers.
//
//     QD_FUZZ_TARGET("name") { ... use data, size ... }
//
// A target returns normally for every input the program handles as it
// should (a clear exception included); anything else - a crash, a sanitizer
// report, a broken invariant (qdfuzz::check) - is a finding.
#include <cstddef>
#include <cstdint>

namespace qdfuzz {

using TargetFunction = void (*)(const uint8_t* data, size_t size);

// Adds a target to the replay program's table.
struct TargetRegistration {
    TargetRegistration(const char* name, TargetFunction run);
};

// Aborts with the message when an invariant of the entry point is broken:
// libFuzzer keeps the input, the replay test fails.
void check(bool condition, const char* what);

} // namespace qdfuzz

#ifdef QD_LIBFUZZER
#define QD_FUZZ_TARGET(name)                                                                                           \
    static void qdFuzzRun(const uint8_t* data, size_t size);                                                           \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)                                            \
    {                                                                                                                  \
        qdFuzzRun(data, size);                                                                                         \
        return 0;                                                                                                      \
    }                                                                                                                  \
    static void qdFuzzRun(const uint8_t* data, size_t size)
#else
#define QD_FUZZ_TARGET(name)                                                                                           \
    static void qdFuzzRun(const uint8_t* data, size_t size);                                                           \
    static const qdfuzz::TargetRegistration qdFuzzRegistration(name, qdFuzzRun);                                       \
    static void qdFuzzRun(const uint8_t* data, size_t size)
#endif
