// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's version: the number in the project's CMakeLists.txt and, in
// a build from a git checkout, the commit it was built from. Shown by
// "quilldex-tool --version" and the viewer's About dialog.
#include <string>

namespace qd {

// The version alone, the same as the Debian package's: "0.2.0" outside a
// checkout, "0.2.0~git20270102.1a2b3c4" in a build from one.
const char* ProgramVersionNumber();
// git's description of the commit in a build from a checkout, else "".
const char* ProgramCheckoutDescription();
// The number, followed in a build from a checkout by git's description of
// the commit in parentheses: "0.2.0" or "0.2.0~git20270102.6e6a173 (6e6a173-dirty)".
std::string ProgramVersion();
// The count of commits in a build from a checkout, else 0.
int ProgramBuildNumber();
// Four numbers: the project's version and the build number, "0.2.0.412".
std::string ProgramFileVersion();

} // namespace qd
