// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The hourglass for the lifetime of a scope, also when it ends by an exception.
#include <QApplication>
#include <QCursor>

class HourglassGuard {
public:
    HourglassGuard() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~HourglassGuard() { QApplication::restoreOverrideCursor(); }
    HourglassGuard(const HourglassGuard&) = delete;
    HourglassGuard& operator=(const HourglassGuard&) = delete;
};
