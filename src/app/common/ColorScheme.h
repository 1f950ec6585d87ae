// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's colours: the desktop's own, or a dark palette. Qt 6.4 does
// not tell the desktop's colour scheme; its palette does: a dark window
// colour at start counts as a desktop set to dark.

// Whether the desktop's palette, as the program found it at start, is dark.
bool desktopPrefersDark();
// The application in a dark palette (Fusion style, which follows the palette
// in every control) or back in the desktop's style and palette.
void applyColorScheme(bool dark);
