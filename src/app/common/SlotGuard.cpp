// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/SlotGuard.h"

#include <QtGlobal>

#include "common/Application.h"

void showCaughtException() noexcept
{
    // The box itself must not throw on; if it does, the message is lost but
    // the program goes on.
    try {
        showCurrentException();
    } catch (...) {
        qWarning("Fehlermeldung konnte nicht angezeigt werden");
    }
}
