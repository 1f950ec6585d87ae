// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a cleanup when the scope ends, on every path out of it: return,
// exception, break. For one-off cleanups that do not deserve a class of
// their own; a resource that lives on gets its own RAII type instead.
//
//     const ScopeExit removeTemporary([&] { std::remove(temporary.c_str()); });
//
// The cleanup runs from a destructor, possibly while an exception unwinds
// the stack, so it must not throw. release() cancels it, for cleanups that
// only undo a failure.
#include <type_traits>
#include <utility>

namespace qd {

template <class Cleanup>
class ScopeExit {
    static_assert(std::is_invocable_v<Cleanup&>, "the cleanup takes no arguments");

public:
    explicit ScopeExit(Cleanup cleanup) noexcept(std::is_nothrow_move_constructible_v<Cleanup>)
        : cleanup_(std::move(cleanup))
    {
    }
    ~ScopeExit()
    {
        if (active_) cleanup_();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ScopeExit(ScopeExit&&) = delete;
    ScopeExit& operator=(ScopeExit&&) = delete;

    // The scope succeeded: the cleanup does not run.
    void release() noexcept { active_ = false; }

private:
    Cleanup cleanup_;
    bool active_ = true;
};

} // namespace qd
