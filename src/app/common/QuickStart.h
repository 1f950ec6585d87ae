// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The built-in quick-start page "INTRO": a German introduction to the viewer,
// stored with the program as Windows-1252 HTML.
#include <string>

// The whole resource as Windows-1252 text.
std::string QuickStartPage();
