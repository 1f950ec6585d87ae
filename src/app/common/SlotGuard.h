// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Exceptions end at the slot. An exception that leaves a slot would travel
// through Qt's signal machinery, which does not allow it; a slot connected
// through guarded() shows what it throws the way every error of the viewer
// is shown (qd::EAbort silently, any other in the error box captioned with
// the application title) and returns.
//
//     connect(button, &QPushButton::clicked, this, guarded(this, &TForm::buttonClick));
//     connect(action, &QAction::triggered, this, guarded([this] { run(); }));
//
// The guarded slot takes as many of the signal's arguments as the slot
// does, like a plain connection.
#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

// Shows the exception in flight (call from a catch block); never throws.
void showCaughtException() noexcept;

// A slot that ends what it throws.
template <class Slot>
class TGuardedSlot {
public:
    explicit TGuardedSlot(Slot slot) : slot_(std::move(slot)) {}

    template <class... Args>
    requires std::invocable<Slot&, Args...>
    void operator()(Args&&... args)
    {
        try {
            std::invoke(slot_, std::forward<Args>(args)...);
        } catch (...) {
            showCaughtException();
        }
    }

private:
    Slot slot_;
};

template <class Slot>
TGuardedSlot<Slot> guarded(Slot slot)
{
    return TGuardedSlot<Slot>(std::move(slot));
}

// A method of receiver as a guarded slot.
template <class Receiver, class Method>
requires std::is_member_function_pointer_v<Method>
auto guarded(Receiver* receiver, Method method) { return guarded(std::bind_front(method, receiver)); }
