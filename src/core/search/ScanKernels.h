// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The candidate scan of the term search, in vector code for the widest unit
// the processor has (chosen once at start-up). It runs over every text a
// search looks at, so it pays to use all 32 bytes of AVX2 where present.
#include <cstddef>

namespace qd::scan {

constexpr size_t kNone = static_cast<size_t>(-1);

// The first start position in [from, lastStart] whose byte is first1 or
// first2 and whose byte length - 1 further on is last1 or last2: the
// candidates of a term search, to be compared in full. kNone when none.
size_t nextCandidate(const char* p, size_t from, size_t lastStart, size_t length, char first1, char first2, char last1,
                     char last2);

} // namespace qd::scan
