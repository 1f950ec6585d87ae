// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tag stripper's fast lane: whole blocks of 64 bytes at a time, where
// the processor's vector unit finds every '<', '>' and blank of a block at
// once, the tags are worked out on bit masks, and the text bytes are packed
// into the output in one step. Only blocks without '&' and NUL go this way;
// entities and the end of the text stay with the byte-wise stripper.
#include <cstddef>
#include <string>
#include <string_view>

namespace qd::strip {

constexpr size_t kBlock = 64;

// Strips the blocks from pos on while each holds neither '&' nor NUL and a
// whole block remains before end. inTag says whether pos lies inside a tag
// (after its '<') and is updated; the text goes to out + written, and
// written grows by its length. Returns the position where it stopped; when
// it stopped at a block holding '&' or NUL, special is the position of the
// first of them, otherwise special is that position too.
using BlockRun = size_t (*)(const char* src, size_t pos, size_t end, bool& inTag, char* out, size_t& written,
                            size_t& special);

enum class Lane { ByteWise, Avx2, Avx512 };

// The kernel of a lane; null for ByteWise and where the processor lacks
// the lane's instructions.
BlockRun blockRun(Lane lane);
// The widest kernel this processor has (AVX-512 with byte compression, or
// AVX2); null where it has neither and every byte goes the byte-wise way.
BlockRun blockRun();

// TStripHTMLTags::StripInto with a chosen kernel (null: byte-wise only);
// the tests compare the lanes with one another.
void stripWith(BlockRun kernel, std::string_view source, std::string& out);

} // namespace qd::strip
