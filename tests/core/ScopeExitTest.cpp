// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/ScopeExit.h"

using qd::ScopeExit;

// The counter runs on through all three cases: 1 after a normal end, 2 after an exception, still 2
// after release(). The last guard is not const because it is released.
TEST(ScopeExit, RunsOnEveryWayOutUnlessReleased)
{
    int runs = 0;
    {
        const ScopeExit count([&] { ++runs; });
    }
    EXPECT_EQ(runs, 1) << "normal end of the scope";

    try {
        const ScopeExit count([&] { ++runs; });
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
        EXPECT_EQ(runs, 2) << "the cleanup runs before the handler";
    }

    {
        ScopeExit count([&] { ++runs; });
        count.release();
    }
    EXPECT_EQ(runs, 2) << "a released cleanup does not run";
}
