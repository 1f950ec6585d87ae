// SPDX-License-Identifier: GPL-3.0-or-later
// Creates the two windows at start, in order, and sets the program-wide
// references to them for as long as it lives.
#pragma once

#include <memory>

class TForm1;

class ZenitorProgram {
public:
    ZenitorProgram();
    ~ZenitorProgram();
    ZenitorProgram(const ZenitorProgram&) = delete;
    ZenitorProgram& operator=(const ZenitorProgram&) = delete;

    TForm1& window1() const { return *m_window1; }
    TForm1& window2() const { return *m_window2; }

private:
    std::unique_ptr<TForm1> m_window1;
    std::unique_ptr<TForm1> m_window2;
};
