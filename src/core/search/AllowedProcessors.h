// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The processors this process may run on: the CPUs of its affinity mask,
// fewer where its control group caps its processor time (a container given
// two CPUs' worth on a large machine). A search with more threads than
// that only adds hand-offs and buffers that wait their turn.
namespace qd {

// At least 1; worked out once per process.
unsigned AllowedProcessors();

// The same from the figures themselves: the CPUs of the affinity mask (0
// when unknown) and the quota and period of the control group (quota <= 0
// or period <= 0: no cap).
unsigned AllowedProcessorsFrom(unsigned affinityCpus, long long quota, long long period);

} // namespace qd
