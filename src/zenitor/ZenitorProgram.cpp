// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZenitorProgram.h"

#include "ZenitorForm.h"

// Publishes the windows only once both exist, and clears the references before the members destroy
// the windows.
ZenitorProgram::ZenitorProgram() : m_window1(std::make_unique<TForm1>()), m_window2(std::make_unique<TForm1>())
{
    Form1 = m_window1.get();
    Form2 = m_window2.get();
}

ZenitorProgram::~ZenitorProgram()
{
    Form1 = nullptr;
    Form2 = nullptr;
}
