// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/StripBlocks.h"

#include "core/search/StripBlocksImpl.h"

namespace qd::strip {

// Turns processor feature checks made at run time into a kernel pointer, with null meaning the
// byte-wise path.
BlockRun blockRun(Lane lane)
{
#ifdef QD_STRIP_BLOCKS
    switch (lane) {
    case Lane::Avx512:
        // Both are needed: byte compares for the masks, byte compression for packing.
        if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2")) return &blockRunAvx512;
        break;
    case Lane::Avx2:
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2")) return &blockRunAvx2;
        break;
    case Lane::ByteWise: break;
    }
#else
    (void)lane;
#endif
    return nullptr;
}

BlockRun blockRun()
{
    // Initialized on the first call only, so later calls repeat no checks.
    static const BlockRun chosen = [] {
        const BlockRun widest = blockRun(Lane::Avx512);
        return widest ? widest : blockRun(Lane::Avx2);
    }();
    return chosen;
}

} // namespace qd::strip
